// Spreadsheet automation: the detached state of this build, and the attach rules and
// cached worksheet against a stand-in spreadsheet application.
#include <gtest/gtest.h>

#include <QMap>
#include <QPair>

#include "nc/opshost.h"
#include "nc/spreadsheet.h"
#include "words/operror.h"

using namespace tw;

namespace {

using Cell = QPair<int, int>;

struct FakeSheet : SpreadsheetSheet {
    QMap<Cell, QString> values;
    QMap<Cell, int> colors;
    bool refuse = false;

    void setCellValue(int row, int col, const QString& value) override
    {
        if (refuse)
            throw OpError("The spreadsheet refused the call");
        values[{row, col}] = value;
    }
    CellContent cellValue(int row, int col) override { return {std::nullopt, values.value({row, col})}; }
    void setCellColorIndex(int row, int col, int colorIndex) override { colors[{row, col}] = colorIndex; }
};

struct FakeWorkbook : SpreadsheetWorkbook {
    std::shared_ptr<FakeSheet> active;
    std::shared_ptr<SpreadsheetSheet> activeSheet() override { return active; }
};

struct FakeApplication : SpreadsheetApplication {
    std::shared_ptr<FakeWorkbook> active;
    std::shared_ptr<SpreadsheetWorkbook> activeWorkbook() override { return active; }
};

struct FakeLink : SpreadsheetLink {
    std::shared_ptr<FakeApplication> running;
    int lookups = 0;
    std::shared_ptr<SpreadsheetApplication> findRunningApplication() override
    {
        ++lookups;
        return running;
    }
};

struct QuietHost : HeadlessHost {
    QStringList statusLog;
    QuietHost() { setStatusSink([this](const QString& s) { statusLog << s; }); }
};

// A running application with one workbook whose active sheet is sheet1.
struct SpreadsheetTest : ::testing::Test {
    QuietHost host;
    FakeLink* link = new FakeLink;
    Spreadsheet sheetOps{std::unique_ptr<SpreadsheetLink>(link)};
    std::shared_ptr<FakeSheet> sheet1 = std::make_shared<FakeSheet>();
    std::shared_ptr<FakeSheet> sheet2 = std::make_shared<FakeSheet>();
    std::shared_ptr<FakeWorkbook> book = std::make_shared<FakeWorkbook>();

    void SetUp() override
    {
        book->active = sheet1;
        link->running = std::make_shared<FakeApplication>();
        link->running->active = book;
    }
};

} // namespace

TEST(SpreadsheetDetached, EveryCallReportsCannotFindExcelAndDoesNothing)
{
    QuietHost host;
    Spreadsheet ops; // the link of this build
    ops.release_excel(); // before any attach: nothing happens
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(ops.ExcelGet(host, 1, 1).text, "");
        ops.ExcelAdd(host, 1, 1, "X10");
        ops.ExcelColor(host, 1, 1, 6);
        ops.ExcelGet(host, 0, 0);
        EXPECT_FALSE(ops.attached());
    }
    EXPECT_EQ(host.statusLog, QStringList(8, "Cannot Find Excel"));
}

TEST_F(SpreadsheetTest, FirstCellOperationAttachesOnceAndReportsExcelStart)
{
    sheetOps.ExcelAdd(host, 1, 1, "X10");
    sheetOps.ExcelAdd(host, 1, 2, "Y5");
    EXPECT_EQ(sheet1->values, (QMap<Cell, QString>{{{1, 1}, "X10"}, {{1, 2}, "Y5"}}));
    EXPECT_EQ(host.statusLog, QStringList{"Excel Start"});
    EXPECT_EQ(link->lookups, 1);
    EXPECT_EQ(sheetOps.ExcelGet(host, 1, 1).text, "X10");
    EXPECT_EQ(sheetOps.ExcelGet(host, 2, 3).text, "") << "an empty cell";
    sheetOps.ExcelColor(host, 1, 1, 6);
    EXPECT_EQ(sheet1->colors, (QMap<Cell, int>{{{1, 1}, 6}}));
}

TEST_F(SpreadsheetTest, RowOrColumnBelowOneAddressesNothing)
{
    const Cell cells[] = {{0, 5}, {5, 0}, {-1, 1}, {1, -7}};
    for (const Cell& c : cells) {
        sheetOps.ExcelAdd(host, c.first, c.second, "A");
        sheetOps.ExcelColor(host, c.first, c.second, 6);
        EXPECT_EQ(sheetOps.ExcelGet(host, c.first, c.second).text, "");
    }
    EXPECT_TRUE(sheet1->values.isEmpty());
    EXPECT_TRUE(sheet1->colors.isEmpty());
    EXPECT_EQ(host.statusLog, QStringList{"Excel Start"}) << "the attach still happens, once";
}

TEST_F(SpreadsheetTest, CachedSheetIsKeptUntilRelease)
{
    sheetOps.ExcelAdd(host, 1, 1, "one");
    book->active = sheet2; // the user switches sheets
    sheetOps.ExcelAdd(host, 1, 1, "still one");
    EXPECT_EQ(sheet1->values.value({1, 1}), "still one");
    EXPECT_TRUE(sheet2->values.isEmpty());

    sheetOps.release_excel();
    EXPECT_FALSE(sheetOps.attached());
    sheetOps.ExcelAdd(host, 1, 1, "two");
    EXPECT_EQ(sheet2->values.value({1, 1}), "two");
    EXPECT_EQ(host.statusLog, (QStringList{"Excel Start", "Excel Start"}));
}

TEST_F(SpreadsheetTest, AttachFailuresReportTheirCauseAndRetryOnEveryCall)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString status;
    };
    const Case cases[] = {
        {"not running", [&] { link->running.reset(); }, "Cannot Find Excel"},
        {"no workbook", [&] { link->running->active.reset(); }, "Excel Workbook Not Found"},
        {"no sheet", [&] { book->active.reset(); }, "No Excel Sheet"},
    };
    for (const Case& c : cases) {
        SetUp();
        host.statusLog.clear();
        link->lookups = 0;
        c.arrange();
        EXPECT_EQ(sheetOps.ExcelGet(host, 1, 1).text, "") << c.what;
        sheetOps.ExcelAdd(host, 1, 1, "X");
        sheetOps.ExcelColor(host, 1, 1, 3);
        EXPECT_EQ(host.statusLog, QStringList(3, c.status)) << c.what;
        EXPECT_EQ(link->lookups, 3) << c.what;
        EXPECT_FALSE(sheetOps.attached()) << c.what;
    }
    EXPECT_TRUE(sheet1->values.isEmpty());
}

TEST_F(SpreadsheetTest, AutomationErrorReachesTheScriptAndKeepsTheAttachment)
{
    sheetOps.ExcelAdd(host, 1, 1, "ok");
    sheet1->refuse = true;
    EXPECT_THROW(sheetOps.ExcelAdd(host, 1, 2, "refused"), OpError);
    EXPECT_TRUE(sheetOps.attached());
    sheet1->refuse = false;
    sheetOps.ExcelAdd(host, 1, 2, "again");
    EXPECT_EQ(sheet1->values.value({1, 2}), "again");
    EXPECT_EQ(link->lookups, 1);
}
