// A generated NC part program for the benchmarks: milling blocks as a CAM system
// writes them (numbered blocks, rapid and feed moves, arcs with I and J, tool changes,
// canned cycles, comments), the same text on every run for a given size and seed.
// Header-only, so every benchmark folder includes the one generator.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace tw::bench {

class NcProgramGenerator {
public:
    explicit NcProgramGenerator(uint64_t seed = 0x5eed) : mState(seed) {}

    // [count] lines: a program header, then blocks until [count] is reached.
    QStringList lines(int count)
    {
        QStringList out;
        out.reserve(count);
        out << QStringLiteral("%") << QStringLiteral("O1000 (BENCH PART)")
            << QStringLiteral("(GENERATED PROGRAM - DO NOT MACHINE)");
        int block = 10;
        while (out.size() < count) {
            out << nextBlock(block);
            block += 10;
        }
        while (out.size() > count)
            out.removeLast();
        return out;
    }

    // Writes [lines] to [fileName], one line each ended by LF, for programs run
    // side by side with the benchmark. Returns false when the file cannot be written.
    static bool write(const QStringList& lines, const QString& fileName)
    {
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        QByteArray text;
        text.reserve(qsizetype(lines.size()) * 32);
        for (const QString& line : lines) {
            text += line.toUtf8();
            text += '\n';
        }
        return file.write(text) == text.size();
    }

private:
    uint32_t next()
    {
        // xorshift64*: fast, and the same sequence everywhere.
        mState ^= mState >> 12;
        mState ^= mState << 25;
        mState ^= mState >> 27;
        return uint32_t((mState * 0x2545F4914F6CDD1DULL) >> 32);
    }
    int below(int n) { return int(next() % uint32_t(n)); }

    // A coordinate as CAM output writes it: up to four decimals, trailing zeros
    // dropped, a whole value with a point, sometimes with a leading point only.
    QString coordinate(int range)
    {
        const int tenThousandths = below(2 * range * 10000 + 1) - range * 10000;
        QString text = QString::number(tenThousandths / 10000.0, 'f', 4);
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.startsWith(QStringLiteral("0.")))
            text.remove(0, 1);
        else if (text.startsWith(QStringLiteral("-0.")))
            text.remove(1, 1);
        return text;
    }

    QString nextBlock(int block)
    {
        const QString n = QStringLiteral("N%1 ").arg(block);
        const int kind = below(100);
        if (kind < 45)
            return n + QStringLiteral("G01 X%1 Y%2").arg(coordinate(250), coordinate(250))
                + (below(4) == 0 ? QStringLiteral(" F%1.").arg(100 + below(30) * 50) : QString());
        if (kind < 55)
            return n + QStringLiteral("G01 X%1 Y%2 Z%3 F%4.")
                .arg(coordinate(250), coordinate(250), coordinate(20)).arg(100 + below(30) * 50);
        if (kind < 70)
            return n + QStringLiteral("G0%1 X%2 Y%3 I%4 J%5")
                .arg(2 + below(2)).arg(coordinate(250), coordinate(250), coordinate(40), coordinate(40));
        if (kind < 78)
            return n + QStringLiteral("G00 X%1 Y%2 Z%3").arg(coordinate(250), coordinate(250), coordinate(50));
        if (kind < 84)
            return n + QStringLiteral("G01 Z%1 F%2. (PLUNGE)").arg(coordinate(20)).arg(50 + below(10) * 25);
        if (kind < 89)
            return n + QStringLiteral("G81 X%1 Y%2 Z%3 R.1 F%4. (DRILL %5)")
                .arg(coordinate(250), coordinate(250), coordinate(30)).arg(50 + below(10) * 25).arg(below(99) + 1);
        if (kind < 93)
            return n + QStringLiteral("(CONTOUR %1 - FINISH PASS)").arg(below(999) + 1);
        if (kind < 96)
            return n + QStringLiteral("T%1 M06 (TOOL %1 - %2MM END MILL)").arg(below(20) + 1).arg(2 + below(24));
        if (kind < 98)
            return n + QStringLiteral("S%1 M03").arg(1000 + below(40) * 250);
        return n + QStringLiteral("M09");
    }

    uint64_t mState;
};

} // namespace tw::bench
