#include "scriptlib/tapewrightops.h"

#include "engine/engine.h"
#include "engine/rt/memorybudget.h"
#include "nc/bufferops.h"
#include "nc/execfile.h"
#include "nc/folderlist.h"
#include "linetext/linetext.h"
#include "nc/opshost.h"
#include "nc/outputops.h"
#include "nc/wordops.h"
#include "words/address.h"
#include "words/numfmt.h"
#include "words/replace.h"
#include "words/rotate.h"
#include "words/scaleoffset.h"

#include <QLocale>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

namespace tw {

using script::ResultKind;
using script::Value;
using script::ValueKind;
using VM = script::VirtualMachine;

// {===== The operations module

OpsModule& OpsModule::instance()
{
    static OpsModule module;
    return module;
}

OpsHost& OpsModule::host() const
{
    // Every program that runs scripts sets its host before the first run; reaching an
    // operation without one is a fault of that program, not of the script.
    if (!mHost)
        throw std::logic_error("TapewrightOps: no host is set for the operations");
    return *mHost;
}

Spreadsheet& OpsModule::spreadsheet()
{
    if (!mSpreadsheet)
        mSpreadsheet = std::make_unique<Spreadsheet>();
    return *mSpreadsheet;
}

void OpsModule::resetGlobalsToZero()
{
    for (auto& g : mGlobals)
        g = Value(int32_t(0));
}

void OpsModule::clearForTests()
{
    for (auto& g : mGlobals)
        g = Value();
    if (mScriptFile.state() != ScriptTextFile::State::Closed) {
        try {
            mScriptFile.close();
        } catch (const std::exception&) {
        }
    }
    mRec = param_rec{};
    mWarnings.clear();
    if (mSpreadsheet)
        mSpreadsheet->release_excel();
}

// {===== Argument and result conversion

static script::ScriptError conversionError(const Value& v, const char* target)
{
    return script::ScriptError{QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                                   .arg(Value::kindName(v.kind()), QLatin1String(target)),
                               QStringLiteral("EVariantTypeCastError")};
}

QString ArgString(const Value& v)
{
    return v.toString();
}

// Rounds [d] to the nearest whole number, a half going to the even neighbour, and
// checks that it fits 32 bits.
static int32_t roundToInt32(double d, const Value& original)
{
    const double r = std::nearbyint(d);  // the default rounding mode: halves to even
    if (!(r >= double(std::numeric_limits<int32_t>::min()) && r <= double(std::numeric_limits<int32_t>::max())))
        throw conversionError(original, "Integer");
    return int32_t(r);
}

int32_t ArgInteger(const Value& v)
{
    switch (v.kind()) {
    case ValueKind::Empty:
    case ValueKind::Null:
    case ValueKind::Object:
        return 0;
    case ValueKind::Boolean:
        return v.rawBool() ? 1 : 0;
    case ValueKind::Integer:
        return v.rawInt();
    case ValueKind::Int64:
    case ValueKind::Double:
    case ValueKind::Date:
        return roundToInt32(v.kind() == ValueKind::Int64 ? double(v.rawInt64()) : v.rawDouble(), v);
    case ValueKind::String: {
        // The first comma stands for the decimal point; the text is then read as a
        // plain decimal number whatever the locale.
        QString text = v.rawString().trimmed();
        const qsizetype comma = text.indexOf(u',');
        if (comma >= 0)
            text[comma] = u'.';
        bool ok = false;
        const double d = text.toDouble(&ok);  // QString::toDouble reads the C locale
        if (!ok)
            throw conversionError(v, "Integer");
        return roundToInt32(d, v);
    }
    case ValueKind::Array:
    case ValueKind::Ref:
        break;
    }
    throw conversionError(v, "Integer");
}

double ArgDouble(const Value& v)
{
    if (v.isNull())
        throw conversionError(v, "Double");
    return v.toDouble();
}

// {===== Handlers

namespace {

OpsModule& M() { return OpsModule::instance(); }
OpsHost& H() { return M().host(); }
NcBuffer& B() { return H().ncBuffer(); }
param_rec& R() { return M().rec(); }
WarningLog* W() { return &M().warnings(); }

// The one-character address of the rewriting operations, as they search for it.
QStringView FirstChar(const QString& address) { return QStringView(address).first(std::min<qsizetype>(1, address.size())); }

// A line function of the rewriting kind, checked for the run's warnings.
QString Rewritten(const char16_t* name, const QString& address, const QString& line,
                  const std::function<QString()>& function)
{
    return CheckedLineCall(M().warnings(), B(), name, FirstChar(address), WordUse::Rewrite, line, function);
}

// A reading line function: [line] checked for the run's warnings, as the reader
// looks for the address (upper-cased).
void CheckRead(const char16_t* name, const QString& address, WordUse use, const QString& line)
{
    const QString upper = QLocale::system().toUpper(address);
    CheckedLineCall(M().warnings(), B(), name, upper, use, line, [&] { return line; });
}

// The line text a script read, noted as that line's for the line functions.
QString NoteRead(int line, QString text)
{
    M().warnings().noteLineText(line, text);
    return text;
}

QString S(VM& vm, int i) { return ArgString(vm.GetInputArg(i)); }
// Text that stays in memory after the call (the print buffer), charged to the
// run's memory budget.
QString budgeted(QString text)
{
    tw::rt::memory::chargeItems(size_t(text.size()) + 1, sizeof(QChar));
    return text;
}
int32_t I(VM& vm, int i) { return ArgInteger(vm.GetInputArg(i)); }
double D(VM& vm, int i) { return ArgDouble(vm.GetInputArg(i)); }

void ret(VM& vm, const QString& s) { vm.ReturnOutputArg(Value(s)); }
// A cell's content as ExcelGet returns it: a number as the engine writes a number
// as text (the conversion a script's own string conversion makes), else its text.
QString cellText(const CellContent& cell) { return cell.number ? Value(*cell.number).toString() : cell.text; }
void retReal(VM& vm, double d) { vm.ReturnOutputArg(Value(d)); }
void retBool(VM& vm, bool b) { vm.ReturnOutputArg(Value(b)); }
void retInt(VM& vm, int32_t i) { vm.ReturnOutputArg(Value(i)); }

constexpr auto None = ResultKind::None;
constexpr auto Var = ResultKind::Variant;
constexpr auto Int = ResultKind::Integer;

} // namespace

#define OP(name, hints, kind, body, description) \
    OpsMethod{name, hints, kind, [](VM& vm) { (void)vm; body; }, description}

const std::array<OpsMethod, 80>& OpsMethodTable()
{
    static const std::array<OpsMethod, 80> table = {{
        OP("release_excel", "", None, M().spreadsheet().release_excel(),
           "Lets go of the spreadsheet application, workbook and sheet."),
        OP("GetValue", "Address: string", Var, { const QString a = S(vm, 0); CheckRead(u"GetValue", a, WordUse::Read, CurrentLine(B())); retReal(vm, GetValue(B(), a)); },
           "Value of the address word in the current line, or -9999.9999."),
        OP("GetValue_S", "Address: string; S: string", Var, { const QString a = S(vm, 0); const QString l = S(vm, 1); CheckRead(u"GetValue_S", a, WordUse::Read, l); retReal(vm, GetValue_S(a, l)); },
           "Value of the address word in S, or -9999.9999."),
        OP("GetMachineName", "", Var, ret(vm, GetMachineName()),
           "The machine name: Default."),
        OP("Stop", "S: string", None, Stop(H(), S(vm, 0)),
           "Shows S and asks whether to abort the run."),
        OP("ScriptReset", "", None, ScriptReset(H(), M().scriptFile()),
           "Halts the run and closes the script text file."),
        OP("GetLine", "Index: Integer", Var, { const int n = I(vm, 0); ret(vm, NoteRead(n, GetLine(B(), n))); },
           "Text of line Index."),
        OP("StripComment", "", None, tw::StripComment(B(), R()),
           "Removes the first comment of every selected line."),
        OP("StripComment_S", "Line: string", Var, ret(vm, StripComment_S(S(vm, 0))),
           "Line without its first comment."),
        OP("StripSpaces", "", None, tw::StripSpaces(B(), R()),
           "Removes the spaces of every selected line."),
        OP("StripSpaces_S", "Line: string", Var, ret(vm, StripSpaces_S(S(vm, 0))),
           "Line without spaces, its comment moved to the end."),
        OP("CurrentLine", "", Var, ret(vm, NoteRead(CurrentLineNum(B()), CurrentLine(B()))),
           "Text of the current line."),
        OP("SetCurrentLine", "S: string", None, SetCurrentLine(B(), S(vm, 0)),
           "Replaces the text of the current line."),
        OP("Punch", "", None, tw::Punch(),
           "Machine link: does nothing."),
        OP("ExecuteFile", "Filename: string; Param: string", None, ExecuteFile(H(), S(vm, 0), S(vm, 1)),
           "Starts a program with Param as its one argument, or opens a document."),
        OP("CreateFile", "Filename: string", None, tw::CreateFile(M().scriptFile(), S(vm, 0)),
           "Creates the script text file and opens it for writing."),
        OP("OpenFile", "Filename: string", None, tw::OpenFile(M().scriptFile(), S(vm, 0)),
           "Opens an existing script text file for reading."),
        OP("WriteToFile", "S: string", None, tw::WriteToFile(M().scriptFile(), S(vm, 0)),
           "Writes S and a line break to the script text file."),
        OP("CloseFile", "", None, tw::CloseFile(M().scriptFile()),
           "Closes the script text file."),
        OP("PunchManRead", "S: string", None, tw::PunchManRead(S(vm, 0)),
           "Machine link: does nothing."),
        OP("PunchLeader", "Inches: Integer", None, tw::PunchLeader(I(vm, 0)),
           "Machine link: does nothing."),
        OP("Wait", "Milliseconds: Integer", None, tw::Wait(I(vm, 0)),
           "Waits the given number of milliseconds."),
        OP("Rotate_S", "Angle: Double; Line: string", Var, ret(vm, CheckedRotate_S(M().warnings(), B(), D(vm, 0), S(vm, 1))),
           "Line with its X/Y (and I/J) words rotated by Angle degrees."),
        OP("Rotate", "Angle: Double", None, tw::Rotate(B(), R(), D(vm, 0), W()),
           "Rotates the X/Y words of every selected line by Angle degrees."),
        OP("GetComment_S", "Line: string", Var, ret(vm, GetComment_S(S(vm, 0))),
           "The first comment of Line, with its parentheses."),
        OP("GetComment", "", Var, ret(vm, GetComment_S(CurrentLine(B()))),
           "The first comment of the current line."),
        OP("FormatNumber", "Value: Double", Var, ret(vm, tw::FormatNumber(D(vm, 0))),
           "Value with one to four decimals."),
        OP("ReplaceValue_S", "Address: string; Value: Double; Line: string", Var,
           { const QString a = S(vm, 0); const QString l = S(vm, 2); const double v = D(vm, 1); ret(vm, Rewritten(u"ReplaceValue_S", a, l, [&] { return ReplaceValue_S(a, v, l); })); },
           "Line with the value of the address word replaced."),
        OP("ReplaceValue", "Address: string; Value: Double", Var,
           ret(vm, tw::ReplaceValue(B(), R(), S(vm, 0), D(vm, 1), W())),
           "Replaces the value of the address word in every selected line."),
        OP("SelectStart", "", Int, retInt(vm, SelectStart(B())),
           "Line of the selection's start point."),
        OP("SelectEnd", "", Int, retInt(vm, SelectEnd(B())),
           "Line of the selection's end point."),
        OP("SetLine", "Index: Integer; Line: string", None, SetLine(B(), I(vm, 0), S(vm, 1)),
           "Replaces the text of line Index."),
        OP("Output", "S: string", None, tw::Output(S(vm, 0)),
           "Machine link: does nothing."),
        OP("Cancel", "", None, tw::Cancel(),
           "Machine link: does nothing."),
        OP("CurrentLineNum", "", Int, retInt(vm, CurrentLineNum(B())),
           "Number of the current line."),
        OP("GotoLine", "Index: Integer", None, GotoLine(B(), I(vm, 0)),
           "Makes line Index the current line."),
        OP("LineCount", "", Int, retInt(vm, LineCount(B())),
           "Number of lines of the NC program."),
        OP("SendXon", "", None, tw::SendXon(),
           "Machine link: does nothing."),
        OP("SendXoff", "", None, tw::SendXoff(),
           "Machine link: does nothing."),
        OP("Print", "S: string", None, tw::Print(H(), budgeted(S(vm, 0))),
           "Appends S to the print buffer."),
        OP("SavePrint", "Filename: string", None, tw::SavePrint(H(), S(vm, 0)),
           "Writes the print buffer to a file."),
        OP("ClearPrint", "", None, tw::ClearPrint(H()),
           "Empties the print buffer."),
        OP("IsFirstLine", "", Var, retBool(vm, IsFirstLine(B())),
           "True when the current line is line 1."),
        OP("IsLastLine", "", Var, retBool(vm, IsLastLine(B())),
           "True when the current line is the last line."),
        OP("Scale", "Address: string; Value: Double", None, tw::Scale(B(), R(), S(vm, 0), D(vm, 1), W()),
           "Multiplies the value of the address word in every selected line."),
        OP("Scale_S", "Address: string; Value: Double; Line: string", Var,
           { const QString a = S(vm, 0); const QString l = S(vm, 2); const double v = D(vm, 1); ret(vm, Rewritten(u"Scale_S", a, l, [&] { return Scale_S(a, v, l); })); },
           "Line with the value of the address word multiplied."),
        OP("Offset", "Address: string; Value: Double", None, tw::Offset(B(), R(), S(vm, 0), D(vm, 1), W()),
           "Adds to the value of the address word in every selected line."),
        OP("Offset_S", "Address: string; Value: Double; Line: string", Var,
           { const QString a = S(vm, 0); const QString l = S(vm, 2); const double v = D(vm, 1); ret(vm, Rewritten(u"Offset_S", a, l, [&] { return Offset_S(a, v, l); })); },
           "Line with a value added to the address word."),
        OP("HasAddress_S", "Address: string; Line: string", Var, { const QString a = S(vm, 0); const QString l = S(vm, 1); CheckRead(u"HasAddress_S", a, WordUse::Test, l); retBool(vm, HasAddress_S(a, l)); },
           "True when Line holds the address outside its first comment."),
        OP("HasAddress", "Address: string", Var, { const QString a = S(vm, 0); CheckRead(u"HasAddress", a, WordUse::Test, CurrentLine(B())); retBool(vm, HasAddress(B(), a)); },
           "True when the current line holds the address outside its first comment."),
        OP("ChangeV_S", "Address: string; OldValue: Double; NewValue: Double; NumFormat: Integer; S: string", Var,
           { const QString a = S(vm, 0); const QString l = S(vm, 4); const double o = D(vm, 1); const double n = D(vm, 2); const int32_t f = I(vm, 3); ret(vm, Rewritten(u"ChangeV_S", a, l, [&] { return ChangeV_S(a, o, n, f, l); })); },
           "S with the address word's value changed as NumFormat says."),
        OP("ChangeV", "Address: string; OldValue: Double; NewValue: Double; NumFormat: Integer", None,
           tw::ChangeV(B(), R(), S(vm, 0), D(vm, 1), D(vm, 2), I(vm, 3), W()),
           "Changes the address word's value in every selected line as NumFormat says."),
        OP("InsertLine", "S: string", None, InsertLine(B(), S(vm, 0)),
           "Inserts S in front of the current line."),
        OP("AddSpaces_S", "Line: string", Var, ret(vm, AddSpaces_S(S(vm, 0))),
           "Line with one space between its words."),
        OP("AddSpaces", "", None, tw::AddSpaces(B(), R()),
           "Puts one space between the words of every selected line."),
        OP("Rear_S", "S: string; Line: string", Var, ret(vm, Rear_S(S(vm, 0), S(vm, 1))),
           "Line followed by S."),
        OP("Rear", "r: string", None, tw::Rear(B(), R(), S(vm, 0)),
           "Appends r to every selected line."),
        OP("Front_S", "S: string; Line: string", Var, ret(vm, Front_S(S(vm, 0), S(vm, 1))),
           "S followed by Line."),
        OP("Front", "f: string", None, tw::Front(B(), R(), S(vm, 0)),
           "Puts f in front of every selected line."),
        OP("Remove_S", "Address: string; Line: string", Var, ret(vm, Remove_S(S(vm, 0), S(vm, 1))),
           "Line without the address word."),
        OP("Remove", "Address: string", None, tw::Remove(B(), R(), S(vm, 0)),
           "Removes the address word from every selected line."),
        OP("ExcelAdd", "Row: Integer; Col: Integer; S: string", None,
           M().spreadsheet().ExcelAdd(H(), I(vm, 0), I(vm, 1), S(vm, 2)),
           "Writes S into a cell of the open spreadsheet."),
        OP("ExcelGet", "Row: Integer; Col: Integer", Var,
           ret(vm, cellText(M().spreadsheet().ExcelGet(H(), I(vm, 0), I(vm, 1)))),
           "Text of a cell of the open spreadsheet."),
        OP("ExcelColor", "Row: Integer; Col: Integer; Color: Integer", None,
           M().spreadsheet().ExcelColor(H(), I(vm, 0), I(vm, 1), I(vm, 2)),
           "Fills a cell with a colour of the 56-colour palette."),
        OP("SelectLines", "StartLine: Integer; EndLine: Integer", None, SelectLines(B(), I(vm, 0), I(vm, 1)),
           "Selects from the start of StartLine to the end of EndLine."),
        OP("FirstListFile", "", None, tw::FirstListFile(H()),
           "Selects the first entry of the folder list."),
        OP("NextListFile", "", None, tw::NextListFile(H()),
           "Selects the next entry of the folder list."),
        OP("ListFileCount", "", Int, retInt(vm, tw::ListFileCount(H())),
           "Number of entries in the folder list."),
        OP("SetListFolder", "FolderName: string", Var, retBool(vm, tw::SetListFolder(H(), S(vm, 0))),
           "Lists the folder FolderName."),
        OP("FileNameFromList", "", Var, ret(vm, tw::FileNameFromList(H())),
           "Full name of the selected entry of the folder list."),
        OP("IsLastListFile", "", Var, retBool(vm, tw::IsLastListFile(H())),
           "True when the last entry of the folder list is selected."),
        OP("ListFileFilter", "Filter: string", None, tw::ListFileFilter(H(), S(vm, 0)),
           "Sets the file mask of the folder list."),
        // The label shows the name as the script passed it, once the file is read.
        OP("LoadFile", "Filename: string", None, { const QString name = S(vm, 0); LoadFile(B(), name); H().setFileNameLabel(name); },
           "Loads a file into the NC program and makes it the NC test file."),
        OP("GetIOLine", "", Var, ret(vm, GetIOLine(B())),
           "Text of the current line."),
        OP("SetIOLine", "Line: string", None, SetIOLine(B(), S(vm, 0)),
           "Replaces the text of the current line."),
        OP("TriggerAutoSave", "Filename: string", None, tw::TriggerAutoSave(H(), S(vm, 0)),
           "Shows AutoSave: and the file name on the status bar."),
        OP("Note", "S: string", None, tw::Note(H(), S(vm, 0)),
           "Shows S on the status bar."),
        OP("AddLine", "Line: string", None, AddLine(B(), S(vm, 0)),
           "Appends Line after the last line."),
        OP("SelectAll", "", None, SelectAll(B()),
           "Selects the whole NC program."),
        OP("SendFile", "Filename: string", Var, retBool(vm, tw::SendFile(H(), S(vm, 0))),
           "Shows Sent file: and the file name on the status bar."),
    }};
    return table;
}

#undef OP

// {===== The library

static int hintCount(const char* hints)
{
    if (!*hints)
        return 0;
    return int(QString::fromLatin1(hints).count(u';')) + 1;
}

template <int N>
static void getGlobal(VM& vm) { vm.ReturnOutputArg(OpsModule::instance().global(N)); }
template <int N>
static void setGlobal(VM& vm) { OpsModule::instance().global(N) = vm.GetInputArg(vm.InputArgCount() - 1); }

template <int... N>
static void defineGlobals(script::ClassRecord& cls, std::integer_sequence<int, N...>)
{
    (cls.DefineProp(QStringLiteral("Global%1").arg(N + 1), ResultKind::Variant, &getGlobal<N>, &setGlobal<N>), ...);
}

void TatTapewrightOpsLibrary::Init()
{
    script::ClassRecord& cls = DefineClass();
    for (const OpsMethod& m : OpsMethodTable()) {
        cls.DefineMethod(QString::fromLatin1(m.name), hintCount(m.hints), m.kind, QString(), m.handler,
                         false, 0, QString::fromLatin1(m.hints));
    }
    defineGlobals(cls, std::make_integer_sequence<int, 9>{});
    // The standard file routines of the scripts (TStringList.SaveToFile...)
    // put a bare file name in the user files folder, as SavePrint does.
    Scripter().setFileNameResolver([](const QString& name) {
        const OpsModule& ops = OpsModule::instance();
        return ops.hasHost() ? SavePrintPath(name, ops.host().userFilesFolder()) : name;
    });
}

void RegisterTapewrightOps()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    script::LibraryRegistry::RegisterLibrary<TatTapewrightOpsLibrary>(false);
}

} // namespace tw
