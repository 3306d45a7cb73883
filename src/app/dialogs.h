// The main window's file dialogs OpenDialog1 and SaveDialog1 and the routines that set
// them up from a kind word and an extension. Also brings in the message box, help and
// the operations reference.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "app/messagebox.h"
#include "app/opsreference.h"

class QFileDialog;
class QWidget;

namespace tw::app {

// "Desc|pattern|Desc|pattern" as the Windows file dialog takes it, in Qt's form: one
// "Desc (patterns)" entry a pair. Patterns separated by ";" become space-separated, and
// off Windows "*.*" also matches names without a dot. The Windows description stays
// what the user sees (the dialogs hide Qt's pattern part).
QStringList QtNameFilters(const QString& windowsFilter);

class FileDialogs {
public:
    // [owner] parents the dialogs. The open dialog starts in [userFilesFolder]; when
    // it is empty, in the application data's user files folder.
    explicit FileDialogs(QWidget* owner = nullptr, const QString& userFilesFolder = {});
    ~FileDialogs();

    // Open-file routine: title "Open K File", filter "K Files (*.E)|*.E|All Files
    // (*.*)|*.*" (only "All Files (*.*)|*.*" when K is empty), default extension E,
    // initial folder the user files folder. Confirmed: [fileName] gets the full path
    // and true is returned; cancelled: [fileName] is left as passed.
    bool openFile(const QString& kind, const QString& ext, QString& fileName);
    // Save-file routine: title "Save K File", filter "K Files (*.E)|*.E|All Files
    // (*.*)|*.*" also when K is empty, default extension E, initial folder not set
    // (the dialog stays where it was last used).
    bool saveFile(const QString& kind, const QString& ext, QString& fileName);

    // The settings each dialog keeps after its routine.
    QString openTitle() const { return mOpen.title; }
    QString openFilter() const { return mOpen.filter; }
    QString openDefaultExt() const { return mOpen.defaultExt; }
    QString openInitialDir() const { return mOpen.initialDir; }
    QString saveTitle() const { return mSave.title; }
    QString saveFilter() const { return mSave.filter; }
    QString saveDefaultExt() const { return mSave.defaultExt; }

    QFileDialog& OpenDialog1();
    QFileDialog& SaveDialog1();

    void setUserFilesFolder(const QString& folder) { mUserFilesFolder = folder; }

    // Answers the dialogs without showing them: called with the set-up dialog, returns
    // the chosen path, or nothing for a cancelled dialog. Empty: the dialog is shown.
    using Answer = std::function<std::optional<QString>(QFileDialog& dialog)>;
    void setAnswerForTesting(Answer answer) { mAnswer = std::move(answer); }

private:
    struct Settings {
        QString title, filter, defaultExt, initialDir;
    };
    bool run(QFileDialog& dialog, QString& fileName);

    QWidget* mOwner;
    QString mUserFilesFolder;
    Settings mOpen, mSave;
    std::unique_ptr<QFileDialog> mOpenDialog, mSaveDialog;
    Answer mAnswer;
};

} // namespace tw::app
