// The script operations' way to the main window: the NC editor Memo1 as the NC
// program buffer, the hidden print buffer, the file list, the status bar, the NC test
// file label, the question that Stop asks, the debug reset of the IDE engine and the
// user files folder.
#pragma once

#include "nc/opshost.h"

#include <functional>

namespace tw::app {

class TMainForm;

class WindowOpsHost : public tw::OpsHost {
public:
    explicit WindowOpsHost(TMainForm& window);

    tw::NcBuffer& ncBuffer() override;
    tw::PrintBuffer& printBuffer() override;
    tw::FolderList& folderList() override;

    void setStatusText(const QString& text) override;
    QString statusText() const override;
    void setFileNameLabel(const QString& text) override;

    // A message box with the buttons Abort and Ignore over the main window.
    tw::StopAnswer askStop(const QString& message) override;
    // Tests answer the question without a window; empty restores the box.
    using StopQuestion = std::function<tw::StopAnswer(const QString& message)>;
    void setStopQuestion(StopQuestion question) { mStopQuestion = std::move(question); }

    // The IDE engine's DebugReset: the script halts before its next statement and the
    // execution line is no longer marked.
    void requestDebugReset() override;

    QString userFilesFolder() const override;
    void openDocument(const QString& path) override;

private:
    TMainForm& mWindow;
    StopQuestion mStopQuestion;
};

} // namespace tw::app
