#include "nc/spreadsheet.h"

#include "nc/calclink/calclink.h"
#include "nc/outputops.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace tw {

namespace {

// The plugin's create function, found once per process: the plugin is looked for in
// the program's folder, in the library folders beside it, and last in the build
// tree's plugin folder. A plugin that does not load (LibreOffice not installed) or was
// built against other interfaces counts as absent. A loaded plugin stays loaded until
// the process ends, since the objects it hands out run its code.
calclink::CreateFunction CalcLinkFactory()
{
    static const calclink::CreateFunction factory = []() -> calclink::CreateFunction {
        QStringList folders;
        QString programFolder;
        if (QCoreApplication::instance())
            programFolder = QCoreApplication::applicationDirPath();
#ifdef Q_OS_LINUX
        else
            programFolder = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
#endif
        if (!programFolder.isEmpty())
            folders << programFolder << programFolder + QStringLiteral("/../lib/tapewright")
                    << programFolder + QStringLiteral("/../lib");
#ifdef TW_CALCLINK_BUILD_DIR
        folders << QStringLiteral(TW_CALCLINK_BUILD_DIR);
#endif
        for (const QString& folder : folders) {
            // A library that was loaded and not unloaded stays loaded after its
            // QLibrary object is gone.
            QLibrary library(folder + u'/' + QLatin1String(calclink::kPluginBaseName));
            if (!library.load()) continue;
            auto version = reinterpret_cast<calclink::VersionFunction>(library.resolve(calclink::kVersionSymbol));
            auto create = reinterpret_cast<calclink::CreateFunction>(library.resolve(calclink::kCreateSymbol));
            if (version && create && version() == calclink::kInterfaceVersion) return create;
            library.unload();
        }
        return nullptr;
    }();
    return factory;
}

// Loads the Calc link plugin on the first attach, so that a program whose scripts
// never touch a cell never loads it. Without the plugin every attach fails.
class PluginSpreadsheetLink : public SpreadsheetLink {
public:
    std::shared_ptr<SpreadsheetApplication> findRunningApplication() override
    {
        // A link that is turned off does not even load the plugin.
        if (qEnvironmentVariable(calclink::kConnectionVariable).trimmed().compare(
                QLatin1String(calclink::kNoConnection), Qt::CaseInsensitive) == 0)
            return nullptr;
        if (!mLink) {
            const calclink::CreateFunction create = CalcLinkFactory();
            if (!create)
                return nullptr;
            mLink.reset(create());
        }
        return mLink->findRunningApplication();
    }

private:
    std::unique_ptr<SpreadsheetLink> mLink;
};

} // namespace

std::unique_ptr<SpreadsheetLink> MakeSpreadsheetLink()
{
    return std::make_unique<PluginSpreadsheetLink>();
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

CellContent Spreadsheet::ExcelGet(OpsHost& host, int row, int col)
{
    if (!mSheet && !ConnectExcel(host))
        return {};
    if (row > 0 && col > 0)
        return mSheet->cellValue(row, col);
    return {};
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
