#include "nc/spreadsheet.h"

#include "nc/outputops.h"

namespace tw {

namespace {

// The link of a build that has no way to a spreadsheet application.
class DetachedSpreadsheetLink : public SpreadsheetLink {
public:
    std::shared_ptr<SpreadsheetApplication> findRunningApplication() override { return nullptr; }
};

} // namespace

std::unique_ptr<SpreadsheetLink> MakeSpreadsheetLink()
{
    return std::make_unique<DetachedSpreadsheetLink>();
}

Spreadsheet::Spreadsheet(std::unique_ptr<SpreadsheetLink> link)
    : mLink(link ? std::move(link) : MakeSpreadsheetLink())
{
}

Spreadsheet::~Spreadsheet()
{
    release_excel();
}

bool Spreadsheet::ConnectExcel(OpsHost& host)
{
    std::shared_ptr<SpreadsheetApplication> app = mLink->findRunningApplication();
    if (!app) {
        // The application reference keeps what it held.
        Note(host, QStringLiteral("Cannot Find Excel"));
        return false;
    }
    mApp = std::move(app);
    mWorkbook = mApp->activeWorkbook();
    if (!mWorkbook) {
        Note(host, QStringLiteral("Excel Workbook Not Found"));
        return false;
    }
    mSheet = mWorkbook->activeSheet();
    if (!mSheet) {
        Note(host, QStringLiteral("No Excel Sheet"));
        return false;
    }
    Note(host, QStringLiteral("Excel Start"));
    return true;
}

void Spreadsheet::ExcelAdd(OpsHost& host, int row, int col, const QString& text)
{
    if (!mSheet && !ConnectExcel(host))
        return;
    if (row > 0 && col > 0)
        mSheet->setCellValue(row, col, text);
}

QString Spreadsheet::ExcelGet(OpsHost& host, int row, int col)
{
    if (!mSheet && !ConnectExcel(host))
        return QString();
    if (row > 0 && col > 0)
        return mSheet->cellValue(row, col);
    return QString();
}

void Spreadsheet::ExcelColor(OpsHost& host, int row, int col, int color)
{
    if (!mSheet && !ConnectExcel(host))
        return;
    if (row > 0 && col > 0)
        mSheet->setCellColorIndex(row, col, color);
}

void Spreadsheet::release_excel()
{
    if (!mApp)
        return;
    mSheet.reset();
    mWorkbook.reset();
    mApp.reset();
}

} // namespace tw
