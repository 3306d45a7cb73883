// The one interface through which the operations reach the objects of the main window:
// the NC program buffer, the print buffer, the status text, the file-name label, the
// folder list, the stop question, the debug reset and the user files folder. The
// workbench window implements it with its widgets; HeadlessHost implements it with
// plain objects for the headless runner and the tests. The operations never know which.
#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "nc/folderlist.h"
#include "nc/printbuffer.h"

namespace tw {

class NcBuffer;

// The user's answer to the question that Stop asks.
enum class StopAnswer { Abort, Ignore };

class OpsHost {
public:
    virtual ~OpsHost() = default;

    virtual NcBuffer& ncBuffer() = 0;
    virtual PrintBuffer& printBuffer() = 0;
    virtual FolderList& folderList() = 0;

    // The text of the status bar's first panel; each new text replaces the last.
    virtual void setStatusText(const QString& text) = 0;
    virtual QString statusText() const = 0;

    // The label that shows the NC test file name.
    virtual void setFileNameLabel(const QString& text) = 0;

    // Shows [message] with the choices Abort and Ignore and waits for the answer.
    // Closing the question any other way counts as Ignore.
    virtual StopAnswer askStop(const QString& message) = 0;

    // Asks the script engine to halt the running script: no statement after the
    // current one runs, and the debugger's active-line marking is cleared. The
    // request returns at once; the engine acts on it before the next statement.
    virtual void requestDebugReset() = 0;

    // The user files folder, ending with a path separator.
    virtual QString userFilesFolder() const = 0;

    // Opens a document (or any name that is not a program) with the desktop's
    // handler for its type. Failures are not reported.
    virtual void openDocument(const QString& path) = 0;
};

// OpsHost for the headless runner and the tests. Status texts and stop questions go
// to callbacks (by default standard error as "status: TEXT" and "stop: TEXT"), the
// stop question is answered by a configured answer, and documents are opened with the
// desktop's command-line opener (xdg-open on Linux).
class HeadlessHost : public OpsHost {
public:
    using TextSink = std::function<void(const QString&)>;

    // [buffer] is the NC program buffer the operations work on; the host does not own
    // it. It may be set later with setNcBuffer.
    explicit HeadlessHost(NcBuffer* buffer = nullptr);
    ~HeadlessHost() override;

    void setNcBuffer(NcBuffer* buffer) { mBuffer = buffer; }
    // Throws std::logic_error when no buffer was given: that is a fault of the caller.
    NcBuffer& ncBuffer() override;
    PrintBuffer& printBuffer() override { return mPrint; }
    FolderList& folderList() override { return *mFolderList; }
    void setFolderList(std::unique_ptr<FolderList> list);

    void setStatusText(const QString& text) override;
    QString statusText() const override { return mStatus; }
    void setStatusSink(TextSink sink) { mStatusSink = std::move(sink); }

    void setFileNameLabel(const QString& text) override { mFileNameLabel = text; }
    QString fileNameLabel() const { return mFileNameLabel; }

    StopAnswer askStop(const QString& message) override;
    void setStopAnswer(StopAnswer answer) { mStopAnswer = answer; }
    void setStopSink(TextSink sink) { mStopSink = std::move(sink); }

    void requestDebugReset() override;
    // The engine side installs what a debug reset does.
    void setDebugResetHandler(std::function<void()> handler) { mDebugReset = std::move(handler); }

    QString userFilesFolder() const override { return mUserFiles; }
    // A separator is appended when [folder] does not end with one.
    void setUserFilesFolder(const QString& folder);

    void openDocument(const QString& path) override;
    // Replaces the desktop opener, for example in tests.
    void setDocumentOpener(TextSink opener) { mOpener = std::move(opener); }

private:
    NcBuffer* mBuffer = nullptr;
    PrintBuffer mPrint;
    std::unique_ptr<FolderList> mFolderList;
    QString mStatus;
    QString mFileNameLabel;
    QString mUserFiles;
    StopAnswer mStopAnswer = StopAnswer::Abort;
    TextSink mStatusSink;
    TextSink mStopSink;
    TextSink mOpener;
    std::function<void()> mDebugReset;
};

} // namespace tw
