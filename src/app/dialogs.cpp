/*
 * Wraps two file dialogs, made on first use and then reused, for opening and saving files of one
 * kind. openFile and saveFile record the title, a Windows-style filter and the default extension,
 * plus the start folder for opening, convert the filter with QtNameFilters and hand the dialog to
 * run. run asks the mAnswer hook when one is set, otherwise shows the dialog modally, and writes
 * the choice back as an absolute native path.
 */
#include "app/dialogs.h"

#include <QFileDialog>

#include "app/appdata.h"

namespace tw::app {

// Descriptions and patterns alternate between bars: "Text Files (*.txt)|*.txt|All Files (*.*)|*.*"
// gives "Text Files (*.txt) (*.txt)" and, off Windows, "All Files (*.*) (*)". The i + 1 < size
// test drops a last description without patterns.
QStringList QtNameFilters(const QString& windowsFilter)
{
    const QStringList parts = windowsFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // Patterns split on ';' with empty parts skipped, are trimmed, then joined with spaces,
        // the form Qt's name filters take.
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns) {
            p = p.trimmed();
#if !defined(Q_OS_WIN)
            // "*.*" matches every name on Windows, also one without a dot.
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
#endif
        }
        filters.append(parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return filters;
}

FileDialogs::FileDialogs(QWidget* owner, const QString& userFilesFolder)
    : mOwner(owner), mUserFilesFolder(userFilesFolder)
{
}

FileDialogs::~FileDialogs() = default;

static std::unique_ptr<QFileDialog> makeDialog(QWidget* owner, const char* name)
{
    auto dialog = std::make_unique<QFileDialog>(owner);
    dialog->setObjectName(QString::fromLatin1(name));
    // The user sees each entry's description as the routine wrote it; Qt's own
    // pattern list in parentheses stays hidden.
    dialog->setOption(QFileDialog::HideNameFilterDetails, true);
    return dialog;
}

QFileDialog& FileDialogs::OpenDialog1()
{
    if (!mOpenDialog) {
        mOpenDialog = makeDialog(mOwner, "OpenDialog1");
        mOpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
        mOpenDialog->setFileMode(QFileDialog::ExistingFile);
    }
    return *mOpenDialog;
}

QFileDialog& FileDialogs::SaveDialog1()
{
    // saveFile sets no directory, so this reused dialog keeps its own current folder between
    // calls.
    if (!mSaveDialog) {
        mSaveDialog = makeDialog(mOwner, "SaveDialog1");
        mSaveDialog->setAcceptMode(QFileDialog::AcceptSave);
        mSaveDialog->setFileMode(QFileDialog::AnyFile);
    }
    return *mSaveDialog;
}

static QString filterFor(const QString& kind, const QString& ext)
{
    return kind + QStringLiteral(" Files (*.") + ext + QStringLiteral(")|*.") + ext
        + QStringLiteral("|All Files (*.*)|*.*");
}

bool FileDialogs::openFile(const QString& kind, const QString& ext, QString& fileName)
{
    mOpen.title = QStringLiteral("Open ") + kind + QStringLiteral(" File");
    // An empty kind gives only the all-files entry, yet ext still becomes the default suffix.
    mOpen.filter = kind.isEmpty() ? QStringLiteral("All Files (*.*)|*.*") : filterFor(kind, ext);
    mOpen.defaultExt = ext;
    // Without a folder given at construction the shared application data supplies it, which is
    // empty before set-up.
    mOpen.initialDir = mUserFilesFolder.isEmpty() ? applicationData().UserFilesFolder : mUserFilesFolder;

    QFileDialog& dialog = OpenDialog1();
    dialog.setWindowTitle(mOpen.title);
    dialog.setNameFilters(QtNameFilters(mOpen.filter));
    dialog.setDefaultSuffix(mOpen.defaultExt);
    dialog.setDirectory(mOpen.initialDir);
    return run(dialog, fileName);
}

bool FileDialogs::saveFile(const QString& kind, const QString& ext, QString& fileName)
{
    mSave.title = QStringLiteral("Save ") + kind + QStringLiteral(" File");
    mSave.filter = filterFor(kind, ext);
    mSave.defaultExt = ext;

    QFileDialog& dialog = SaveDialog1();
    dialog.setWindowTitle(mSave.title);
    dialog.setNameFilters(QtNameFilters(mSave.filter));
    dialog.setDefaultSuffix(mSave.defaultExt);
    return run(dialog, fileName);
}

bool FileDialogs::run(QFileDialog& dialog, QString& fileName)
{
    std::optional<QString> chosen;
    // With the hook set no dialog is shown; a hook returning nothing counts as cancel.
    if (mAnswer) {
        chosen = mAnswer(dialog);
    } else {
        // The incoming fileName preselects the file in the dialog.
        dialog.selectFile(fileName);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    if (!chosen)
        return false;
    // A relative answer is resolved against the current folder, and separators become native, '\'
    // on Windows.
    fileName = QDir::toNativeSeparators(QFileInfo(*chosen).absoluteFilePath());
    return true;
}

} // namespace tw::app
