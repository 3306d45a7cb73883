// Progress of long work on the NC program buffer: what loading, saving and a range
// operation report, and what a request to stop does to each.
#include "nc/bufferops.h"
#include "nc/linestore.h"
#include "nc/ncfile.h"
#include "nc/progress.h"
#include "nc/rangeops.h"

#include "qstring_print.h"
#include "testfiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace tw {
namespace {

// Records what it is told; asks to stop once the task has reached [stopAt].
class RecordingProgress : public Progress {
public:
    double stopAt = 2;  // never
    std::vector<QString> tasks;
    std::vector<bool> stoppables;
    std::vector<double> fractions;
    int finishedCount = 0;

protected:
    void started(const QString& task, bool stoppable) override
    {
        tasks.push_back(task);
        stoppables.push_back(stoppable);
    }
    bool reached(double fraction) override
    {
        fractions.push_back(fraction);
        return fraction < stopAt;
    }
    void finished() override { ++finishedCount; }
};

// A program of [lines] lines, some with trailing blanks, as file bytes.
QByteArray Program(int lines)
{
    QByteArray bytes;
    for (int i = 1; i <= lines; ++i)
        bytes += "N" + QByteArray::number(i) + " G01 X" + QByteArray::number(i % 977) + ".125 Y-"
                 + QByteArray::number(i % 313) + ".5 F250." + (i % 7 == 0 ? "   " : "") + "\r\n";
    return bytes;
}

bool Ascending(const std::vector<double>& values)
{
    for (size_t i = 1; i < values.size(); ++i) {
        if (values[i] < values[i - 1])
            return false;
    }
    return true;
}

class ProgressTest : public tw::test::TempFilesTest {};

TEST_F(ProgressTest, PartsAndNestedTasksMakeOneRisingTask)
{
    RecordingProgress progress;
    {
        const ProgressTask outer(&progress, QStringLiteral("Outer"), true);
        {
            const ProgressPart first(&progress, 0, 0.25);
            progress.advance(1, 2);
            const ProgressTask inner(&progress, QStringLiteral("Inner"));
            progress.advance(2, 2);
        }
        const ProgressPart second(&progress, 0.25, 1);
        {
            const ProgressPart half(&progress, 0.5, 1);
            progress.advance(0, 4);
            progress.advance(4, 4);
        }
        EXPECT_TRUE(progress.stoppable());
    }
    EXPECT_EQ(progress.tasks, std::vector<QString>{QStringLiteral("Outer")});
    EXPECT_EQ(progress.stoppables, std::vector<bool>{true});
    EXPECT_EQ(progress.finishedCount, 1);
    EXPECT_EQ(progress.fractions, (std::vector<double>{0.125, 0.25, 0.625, 1.0}));
    EXPECT_FALSE(progress.active());
    // Outside a task nothing is reported.
    EXPECT_TRUE(progress.advance(1, 2));
    EXPECT_EQ(progress.fractions.size(), 4u);
}

TEST_F(ProgressTest, LoadingReportsRisingFractionsUpToTheEnd)
{
    const QString path = write(QStringLiteral("big.nc"), Program(120000));
    RecordingProgress progress;
    LineStore buffer;
    buffer.setProgress(&progress);
    LoadFile(buffer, path);
    EXPECT_EQ(buffer.lineCount(), 120000);
    EXPECT_EQ(progress.tasks, std::vector<QString>{QStringLiteral("Loading big.nc")});
    EXPECT_EQ(progress.finishedCount, 1);
    // Reading and splitting several megabytes report several times on the way.
    EXPECT_GT(progress.fractions.size(), 4u);
    EXPECT_TRUE(Ascending(progress.fractions));
    EXPECT_LE(progress.fractions.back(), 1.0);
}

TEST_F(ProgressTest, ReadingStoppedOnTheWayThrowsCancelled)
{
    const QString path = write(QStringLiteral("big.nc"), Program(120000));
    // Stopped while reading, and while splitting into lines.
    for (const double stopAt : {0.05, 0.5}) {
        RecordingProgress progress;
        progress.stopAt = stopAt;
        const ProgressTask task(&progress, QStringLiteral("Loading"), true);
        EXPECT_THROW(ReadNcFileLines(path, &progress), Cancelled) << stopAt;
        EXPECT_GE(progress.fractions.back(), stopAt);
        EXPECT_LT(progress.fractions.back(), 1.0);
    }
}

TEST_F(ProgressTest, WorkThatMayNotStopGoesOnToTheEnd)
{
    const QString path = write(QStringLiteral("big.nc"), Program(50000));
    RecordingProgress progress;
    progress.stopAt = 0;  // asks to stop at once
    LineStore buffer;
    buffer.setProgress(&progress);
    LoadFile(buffer, path);  // a script's load: not stoppable
    EXPECT_EQ(buffer.lineCount(), 50000);

    SelectAll(buffer);
    param_rec rec;
    Front(buffer, rec, QStringLiteral("/"));
    for (const int line : {0, 25000, 49999})
        EXPECT_TRUE(buffer.lineText(line).startsWith(u'/')) << line;
    EXPECT_EQ(progress.tasks.back(), QStringLiteral("Changing the selected lines"));
    EXPECT_FALSE(progress.stoppables.back());
    EXPECT_EQ(progress.finishedCount, 2);
}

TEST_F(ProgressTest, SavingStoppedWritesNothingAndKeepsTheLines)
{
    const QString in = write(QStringLiteral("part.nc"), Program(40000));
    const QString out = write(QStringLiteral("out.nc"), QByteArray("old file\r\n"));
    LineStore buffer;
    LoadFile(buffer, in);
    const QStringList before = buffer.lines();
    ASSERT_TRUE(before[6].endsWith(QStringLiteral("   ")));

    RecordingProgress progress;
    progress.stopAt = 0.5;
    buffer.setProgress(&progress);
    {
        const ProgressTask task(&progress, QStringLiteral("Saving"), true);
        EXPECT_THROW(SaveNcFile(buffer, out), Cancelled);
    }
    EXPECT_EQ(buffer.lines(), before);
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old file\r\n"));
    file.close();

    // Not stopped, the same save trims and writes.
    progress.stopAt = 2;
    SaveNcFile(buffer, out);
    EXPECT_EQ(buffer.lineText(6), before[6].trimmed());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), Program(40000).replace("   \r\n", "\r\n"));
    EXPECT_EQ(progress.tasks.back(), QStringLiteral("Saving out.nc"));
}

} // namespace
} // namespace tw
