/*
 * Adapts the main window to the OpsHost interface that the script operations call. Each accessor
 * forwards to one part of the window: its editor, print buffer, file list, status bar or IDE
 * engine. Only askStop keeps state of its own, a replaceable question that tests set in place of
 * the modal box.
 */
#include "app/windowopshost.h"

#include "app/appdata.h"
#include "app/filelist.h"
#include "app/mainform.h"
#include "app/nceditor.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace tw::app {

WindowOpsHost::WindowOpsHost(TMainForm& window)
    : mWindow(window)
{
}

// Memo1 and FileList hand back pointers that are dereferenced here, so the window must have
// created them before any operation runs.
tw::NcBuffer& WindowOpsHost::ncBuffer() { return *mWindow.Memo1(); }
tw::PrintBuffer& WindowOpsHost::printBuffer() { return mWindow.printBuffer(); }
tw::FolderList& WindowOpsHost::folderList() { return *mWindow.FileList(); }

void WindowOpsHost::setStatusText(const QString& text) { mWindow.display_status(text); }
QString WindowOpsHost::statusText() const { return mWindow.statusText(); }
void WindowOpsHost::setFileNameLabel(const QString& text) { mWindow.display_filename(text); }

tw::StopAnswer WindowOpsHost::askStop(const QString& message)
{
    // A question that has been set answers alone and no box is built; otherwise exec blocks until
    // the user closes the modal box.
    if (mStopQuestion)
        return mStopQuestion(message);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tapewright"), message, QMessageBox::NoButton, &mWindow);
    box.setObjectName(QStringLiteral("StopQuestion"));
    QPushButton* abort = box.addButton(QMessageBox::Abort);
    box.addButton(QMessageBox::Ignore);
    // Abort is the default button, so pressing Enter stops the script.
    box.setDefaultButton(abort);
    box.exec();
    // Closing the box any other way than with Abort lets the script go on.
    return box.clickedButton() == abort ? tw::StopAnswer::Abort : tw::StopAnswer::Ignore;
}

void WindowOpsHost::requestDebugReset() { mWindow.IDEEngine1().DebugReset(); }

QString WindowOpsHost::userFilesFolder() const { return applicationData().UserFilesFolder; }

void WindowOpsHost::openDocument(const QString& path)
{
    // The path becomes a file URL, so the desktop opens it with the application registered for its
    // type.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace tw::app
