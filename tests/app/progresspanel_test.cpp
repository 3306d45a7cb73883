// The progress panel of the status bar over the NC editor: it appears for a load that
// takes longer than half a second and not for a short one; Cancel, wherever the load
// is, leaves the previous program, its file name, modified flag, undo history and
// caret as they were, and no key reaches the editor meanwhile; the status text makes
// room while the panel shows; a cancelled save writes
// nothing; a range operation shows its progress without a Cancel button and runs to
// its end.
#include "app/nceditor.h"
#include "app/ncfilecommands.h"
#include "app/progresspanel.h"
#include "nc/bufferops.h"
#include "nc/rangeops.h"

#include "qstring_print.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tw::app {
namespace {

constexpr int kBigLines = 200000;

// A program of [lines] lines (some with trailing blanks), as file bytes: 200,000
// lines make about 7 MB, read, split and taken in by the editor in several steps.
QByteArray Program(int lines)
{
    QByteArray bytes;
    bytes.reserve(lines * 42);
    for (int i = 1; i <= lines; ++i)
        bytes += "N" + QByteArray::number(i) + " G01 X" + QByteArray::number(i % 977) + ".125 Y-"
                 + QByteArray::number(i % 313) + ".5 F250." + (i % 7 == 0 ? "  " : "") + "\r\n";
    return bytes;
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The editor in a window with the panel below it, as in the main window.
class ProgressPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&mWindow);
        mEditor = new NcEditor;
        mPanel = new ProgressPanel;
        mStatus = new QLabel(QStringLiteral("status text"));
        layout->addWidget(mEditor);
        layout->addWidget(mPanel);
        layout->addWidget(mStatus);
        mPanel->setStandIn(mStatus);
        mEditor->setProgress(mPanel);
        showSampleNcProgram(*mEditor);
        mWindow.resize(700, 400);
        mWindow.show();
        mBigFile = mDir.filePath(QStringLiteral("big.nc"));
        WriteBytes(mBigFile, Program(kBigLines));
    }

    // A clock that moves 100 ms each time it is read: a load that reports a few
    // times has taken more than half a second.
    void useSteppingClock()
    {
        mPanel->setClock([now = qint64(0)]() mutable { return now += 100; });
    }

    QTemporaryDir mDir;
    QWidget mWindow;
    NcEditor* mEditor = nullptr;
    ProgressPanel* mPanel = nullptr;
    QLabel* mStatus = nullptr;
    QString mBigFile;
};

TEST_F(ProgressPanelTest, ASlowLoadShowsProgressOnceItHasTakenHalfASecond)
{
    useSteppingClock();
    int appeared = 0;
    bool cancelShown = false;
    std::vector<int> values;
    QObject::connect(mPanel, &ProgressPanel::appeared, [&] {
        ++appeared;
        // In the status text's place.
        cancelShown = mPanel->cancelButton()->isVisible() && mPanel->isVisible() && !mStatus->isVisible();
    });
    QObject::connect(mPanel, &ProgressPanel::moved, [&](int permille) { values.push_back(permille); });

    QString error;
    ASSERT_TRUE(loadNcFile(*mEditor, mBigFile, &error)) << error.toStdString();
    EXPECT_EQ(appeared, 1);
    EXPECT_TRUE(cancelShown);
    EXPECT_EQ(mPanel->taskLabel()->text(), QStringLiteral("Loading big.nc"));
    ASSERT_FALSE(values.empty());
    // Not at once: the reports of the first half second (reading the file, the
    // first megabyte split into lines) came and went unshown.
    EXPECT_GT(values.front(), 100);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_GE(values.back(), 900);
    EXPECT_FALSE(mPanel->isVisible());
    EXPECT_TRUE(mStatus->isVisible());
    EXPECT_EQ(mEditor->lineCount(), kBigLines);
    EXPECT_EQ(mEditor->ncTestFileName(), mBigFile);
}

TEST_F(ProgressPanelTest, AShortLoadShowsNothing)
{
    const QString small = mDir.filePath(QStringLiteral("small.nc"));
    WriteBytes(small, Program(200));
    int appeared = 0;
    QObject::connect(mPanel, &ProgressPanel::appeared, [&] { ++appeared; });
    QString error;
    ASSERT_TRUE(loadNcFile(*mEditor, small, &error)) << error.toStdString();
    EXPECT_EQ(appeared, 0);
    EXPECT_EQ(mEditor->lineCount(), 200);
}

TEST_F(ProgressPanelTest, CancelKeepsThePreviousProgram)
{
    // Cancelled while the file is read, while it is split into lines, and while the
    // editor takes the lines in (in permille of the load).
    for (const int stopAt : {30, 150, 500}) {
        SCOPED_TRACE(stopAt);
        showSampleNcProgram(*mEditor);
        const QString previous = mDir.filePath(QStringLiteral("previous.nc"));
        WriteBytes(previous, "N1 G00 X0\r\nN2 G01 X5\r\nN3 M30\r\n");
        QString error;
        ASSERT_TRUE(loadNcFile(*mEditor, previous, &error)) << error.toStdString();
        SetLine(*mEditor, 2, "N2 G01 X7");
        GotoLine(*mEditor, 3);
        const QStringList before = mEditor->lines();
        const TextPoint caret = mEditor->caret();
        ASSERT_TRUE(mEditor->isModified());

        mPanel->setShowDelay(0);
        bool clicked = false;
        int stoppedAt = -1;
        const auto connection = QObject::connect(mPanel, &ProgressPanel::moved, [&](int permille) {
            if (clicked || permille < stopAt)
                return;
            clicked = true;
            stoppedAt = permille;
            // A key typed meanwhile is dropped; the Cancel button is not.
            QTest::keyClick(mEditor, Qt::Key_Z);
            QTest::mouseClick(mPanel->cancelButton(), Qt::LeftButton);
        });
        bool cancelled = false;
        EXPECT_FALSE(loadNcFile(*mEditor, mBigFile, &error, &cancelled));
        QObject::disconnect(connection);
        EXPECT_TRUE(cancelled);
        EXPECT_LT(stoppedAt, 1000);
        EXPECT_EQ(error, QStringLiteral("Loading \"%1\" was cancelled; the NC program is as it was").arg(mBigFile));
        EXPECT_EQ(mEditor->lines(), before);
        EXPECT_EQ(mEditor->ncTestFileName(), previous);
        EXPECT_EQ(mEditor->caret(), caret);
        EXPECT_TRUE(mEditor->isModified());
        EXPECT_FALSE(mPanel->isVisible());
        // The edit before the load is still the one to undo.
        mEditor->undo();
        EXPECT_EQ(mEditor->lines().value(1), QStringLiteral("N2 G01 X5"));
    }
    // Outside the work a key reaches the editor as ever.
    const int length = mEditor->text().size();
    QTest::keyClick(mEditor, Qt::Key_Z);
    EXPECT_EQ(mEditor->text().size(), length + 1);
}

TEST_F(ProgressPanelTest, ACancelledSaveWritesNothing)
{
    QString error;
    ASSERT_TRUE(loadNcFile(*mEditor, mBigFile, &error)) << error.toStdString();
    const QString out = mDir.filePath(QStringLiteral("out.nc"));
    WriteBytes(out, "kept\r\n");
    const QString trailing = mEditor->lineText(6);
    ASSERT_TRUE(trailing.endsWith(QStringLiteral("  ")));

    mPanel->setShowDelay(0);
    const auto connection = QObject::connect(mPanel, &ProgressPanel::moved, [&](int permille) {
        if (permille >= 400)
            mPanel->cancelButton()->click();
    });
    bool cancelled = false;
    EXPECT_FALSE(saveNcFileAs(*mEditor, out, &error, &cancelled));
    QObject::disconnect(connection);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(error, QStringLiteral("Saving \"%1\" was cancelled; the file was not written").arg(out));
    EXPECT_EQ(mEditor->lineText(6), trailing);
    EXPECT_EQ(mEditor->ncTestFileName(), mBigFile);
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("kept\r\n"));
}

TEST_F(ProgressPanelTest, ARangeOperationShowsProgressWithoutCancelAndRunsToItsEnd)
{
    QString error;
    ASSERT_TRUE(loadNcFile(*mEditor, mBigFile, &error)) << error.toStdString();
    mPanel->setShowDelay(0);
    bool cancelHidden = false;
    int appeared = 0;
    QObject::connect(mPanel, &ProgressPanel::appeared, [&] {
        ++appeared;
        cancelHidden = mPanel->cancelButton()->isHidden();
        mPanel->requestStop();  // not heard: the statement finishes
    });
    SelectAll(*mEditor);
    param_rec rec;
    mEditor->beginScriptRun();
    Front(*mEditor, rec, QStringLiteral("/"));
    mEditor->endScriptRun();
    EXPECT_EQ(appeared, 1);
    EXPECT_TRUE(cancelHidden);
    EXPECT_EQ(mPanel->taskLabel()->text(), QStringLiteral("Changing the selected lines"));
    for (const int line : {0, kBigLines / 2, kBigLines - 1})
        EXPECT_TRUE(mEditor->lineText(line).startsWith(u'/')) << line;
    EXPECT_FALSE(mPanel->isVisible());
}

} // namespace
} // namespace tw::app
