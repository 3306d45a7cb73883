// Spreadsheet automation: scripts write, read and colour the cells of the worksheet
// that the user has open in a running spreadsheet application. The library attaches
// to a running application only; it never starts one and never opens, saves or closes
// a workbook.
#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace tw {

class OpsHost;

// The objects of the spreadsheet application, as the link hands them out. Their
// calls may throw OpError when the application refuses them or has gone away; such
// errors reach the script unchanged.
// What a cell holds as the link reads it. A number stays a number: turning it into
// text is the script engine's conversion, the same as a script's own.
struct CellContent {
    std::optional<double> number;
    QString text;
};

class SpreadsheetSheet {
public:
    virtual ~SpreadsheetSheet() = default;
    // Rows and columns are counted from 1.
    virtual void setCellValue(int row, int col, const QString& value) = 0;
    // The cell's content: a number (also a formula's numeric result) as the number,
    // anything else as the text the application shows ("" for an empty cell).
    virtual CellContent cellValue(int row, int col) = 0;
    // Sets the cell's fill to entry [colorIndex] of the workbook's colour palette.
    virtual void setCellColorIndex(int row, int col, int colorIndex) = 0;
};

class SpreadsheetWorkbook {
public:
    virtual ~SpreadsheetWorkbook() = default;
    // The workbook's active worksheet, or null when it has none.
    virtual std::shared_ptr<SpreadsheetSheet> activeSheet() = 0;
};

class SpreadsheetApplication {
public:
    virtual ~SpreadsheetApplication() = default;
    // The application's active workbook, or null when no workbook is open.
    virtual std::shared_ptr<SpreadsheetWorkbook> activeWorkbook() = 0;
};

// The way to the running spreadsheet application.
class SpreadsheetLink {
public:
    virtual ~SpreadsheetLink() = default;
    // The running application, or null when none can be reached (none running, none
    // installed, or no way to reach one on this system). Never starts one.
    virtual std::shared_ptr<SpreadsheetApplication> findRunningApplication() = 0;
};

// The link this build uses. This is the one place that decides how a spreadsheet is
// reached: through the Calc link plugin (a running LibreOffice Calc over UNO), loaded
// on the first attach. Where the plugin or LibreOffice is missing every attach fails.
std::unique_ptr<SpreadsheetLink> MakeSpreadsheetLink();

// The spreadsheet state of the operations module: the link and the three references
// (application, workbook, sheet). They are empty at start, survive from one script
// run to the next, and are dropped by release_excel or when the state is destroyed.
class Spreadsheet {
public:
    // Uses MakeSpreadsheetLink() when [link] is null.
    explicit Spreadsheet(std::unique_ptr<SpreadsheetLink> link = nullptr);
    ~Spreadsheet();

    // Attaches to the running application's active worksheet and reports on the
    // status text: "Cannot Find Excel", "Excel Workbook Not Found", "No Excel Sheet"
    // or "Excel Start". Returns true when a worksheet is attached.
    bool ConnectExcel(OpsHost& host);

    // The cell operations attach first when no worksheet is attached; a row or column
    // below 1 addresses nothing.
    void ExcelAdd(OpsHost& host, int row, int col, const QString& text);
    // The cell's content; empty text where no worksheet can be attached or the cell
    // is outside the sheet.
    CellContent ExcelGet(OpsHost& host, int row, int col);
    void ExcelColor(OpsHost& host, int row, int col, int color);

    // Drops the three references; the application keeps running as it is.
    void release_excel();

    bool attached() const { return mSheet != nullptr; }

private:
    std::unique_ptr<SpreadsheetLink> mLink;
    std::shared_ptr<SpreadsheetApplication> mApp;
    std::shared_ptr<SpreadsheetWorkbook> mWorkbook;
    std::shared_ptr<SpreadsheetSheet> mSheet;
};

} // namespace tw
