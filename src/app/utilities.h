// The utilities list "DNC Utilities": up to nine compiled scripts, each with a display
// name and a free-text selection, kept in DNCUtilities.ini where the DNC station's own
// program reads them. The workbench only reads, edits and saves the list.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QTableWidget>

#include <array>
#include <functional>
#include <optional>

class QPushButton;

namespace tw::app {

class FileDialogs;

inline constexpr int kUtilityCount = 9;
inline constexpr char kUtilitiesSection[] = "Utilities";
inline constexpr char kUtilitiesFileName[] = "DNCUtilities.ini";

// One row of the list.
struct UtilityEntry {
    QString name;
    QString pathAndFile;
    QString selection;

    bool isEmpty() const { return name.isEmpty() && pathAndFile.isEmpty() && selection.isEmpty(); }
    bool operator==(const UtilityEntry&) const = default;
};
using UtilityRows = std::array<UtilityEntry, kUtilityCount>;

// "Utility1" .. "Utility9".
QString utilityKey(int number);

// The folder of the list: [installationUserFilesPath] followed by "/Norvane/Tapewright/"
// (the separator of the platform). An empty path gives a folder at the root.
QString utilitiesFolder(const QString& installationUserFilesPath);

// A stored value as a row. There is no quoting: the first comma ends the name, the
// next one ends the path and file, the rest (commas and all) is the selection. A
// value without a comma is no row.
std::optional<UtilityEntry> parseUtilityValue(const QString& value);
// The stored form: name, comma, path and file, and a comma and the selection when
// there is one.
QString utilityValue(const UtilityEntry& entry);

// The rows of the list file text [text]; missing keys give empty rows.
UtilityRows readUtilities(const QByteArray& text);
// [text] with the nine rows stored: a row with content sets its key; an empty row
// removes a key that would read back as a row, and leaves a value without a comma.
// Every other line and section is kept byte for byte.
QByteArray writeUtilities(const QByteArray& text, const UtilityRows& rows);

// The grid of the dialog. Cells are addressed as (column, row) with the title row 0
// and the "Number" column 0 fixed: they are the grid's headers, so they stay in view
// whatever way the grid scrolls. The editor of the current cell is always open.
class UtilitiesGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit UtilitiesGrid(QWidget* parent = nullptr);

    // The text of cell (col, row), fixed cells included.
    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);
    // The row of the current cell (1 to 9); 1 when there is none.
    int currentRow() const;
    // The column width as the user sees it, the fixed column included.
    int columnWidthAt(int col) const;
    void setColumnWidthAt(int col, int width);
    // Hands the open editor's text to its cell and closes the editor.
    void finishEditing();
    // Opens the editor of the current cell again.
    void reopenEditor() { showEditor(currentIndex()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showEditor(const QModelIndex& current);
};

class TUtilitiesForm : public QDialog {
    Q_OBJECT
public:
    // Creation reads [folder]'s DNCUtilities.ini into the grid (FormCreate); the folder
    // ends with a separator and is kept for every later Save. Browse runs the open-file
    // routine of [dialogs].
    TUtilitiesForm(const QString& folder, FileDialogs& dialogs, QWidget* parent = nullptr);

    QString folder() const { return mFolder; }
    QString iniPath() const;

    // The rows as the grid holds them now.
    UtilityRows rows() const;

    // A Save that cannot write the file shows [message] through this; by default in
    // the program's message box. The dialog stays open.
    using ErrorReporter = std::function<void(const QString& message)>;
    void setErrorReporter(ErrorReporter reporter) { mReportError = std::move(reporter); }

    UtilitiesGrid* StringGrid1 = nullptr;
    QPushButton* BrowseButton = nullptr;
    QPushButton* BitBtn1 = nullptr;   // Save
    QPushButton* BitBtn2 = nullptr;   // Cancel

public slots:
    void BrowseButtonClick();
    // Writes the list; closes with the OK result only when the file was written.
    void BitBtn1Click();
    // Cancel, Escape and the close box: nothing is written, but what was typed stays
    // in the grid for the next opening.
    void reject() override;

private:
    void FormCreate();
    // The whole list written through a temporary file; false with [reason] set when
    // nothing was written.
    bool saveRows(QString* reason);

    QString mFolder;
    FileDialogs& mDialogs;
    ErrorReporter mReportError;
};

} // namespace tw::app
