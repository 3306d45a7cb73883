// The TapewrightOps library: the binding that makes the NC operations callable from
// every script under fixed names, parameter hints and result kinds. Its handlers only
// convert arguments, call the operation and convert the result; the operations and
// their state live in the operations module (OpsModule).
#pragma once

#include "engine/library.h"
#include "engine/value.h"
#include "nc/rangeops.h"
#include "nc/scriptfile.h"
#include "nc/spreadsheet.h"
#include "nc/warninglog.h"

#include <QString>
#include <array>
#include <memory>

namespace tw {

class OpsHost;

// The state of the operations module: the range-operation record, the script text
// file, the spreadsheet references and the nine global values. There is one for the
// whole program; it lives across script runs and is shared by every engine.
class OpsModule {
public:
    static OpsModule& instance();

    // The window (or the headless runner) the operations act on. Not owned.
    void setHost(OpsHost* host) { mHost = host; }
    OpsHost& host() const;
    bool hasHost() const { return mHost != nullptr; }

    param_rec& rec() { return mRec; }
    // The warnings of the current run; whoever starts a run clears them.
    WarningLog& warnings() { return mWarnings; }
    ScriptTextFile& scriptFile() { return mScriptFile; }
    Spreadsheet& spreadsheet();
    // Replaces the spreadsheet state (tests, or a link chosen by the program).
    void setSpreadsheet(std::unique_ptr<Spreadsheet> sheet) { mSpreadsheet = std::move(sheet); }

    // Global1 .. Global9, by index 0 .. 8. Empty when the program starts.
    script::Value& global(int index) { return mGlobals.at(index); }
    // What Stop Script does to them: every global becomes the number 0.
    void resetGlobalsToZero();
    // Back to the state of a fresh program (tests): globals Empty, file closed,
    // record and warnings cleared, spreadsheet released.
    void clearForTests();

private:
    OpsModule() = default;
    OpsHost* mHost = nullptr;
    param_rec mRec;
    WarningLog mWarnings;
    ScriptTextFile mScriptFile;
    std::unique_ptr<Spreadsheet> mSpreadsheet;
    std::array<script::Value, 9> mGlobals;
};

// One row of the method table.
struct OpsMethod {
    const char* name;
    const char* hints;          // parameter hints exactly as registered ("" for none)
    script::ResultKind kind;
    void (*handler)(script::VirtualMachine&);
    const char* description;    // one line for the built-in reference
};

// The 80 methods in registration order.
const std::array<OpsMethod, 80>& OpsMethodTable();

class TatTapewrightOpsLibrary : public script::ScriptLibrary {
public:
    explicit TatTapewrightOpsLibrary(script::Engine& scripter) : ScriptLibrary(scripter) {}
    QString LibraryName() const override { return QStringLiteral("TapewrightOps"); }
    void Init() override;
};

// Registers the library with explicit load off, once; call before any engine exists.
void RegisterTapewrightOps();

// The argument conversions of the binding, by the type name of the hint.
QString ArgString(const script::Value& v);
int32_t ArgInteger(const script::Value& v);
double ArgDouble(const script::Value& v);

} // namespace tw
