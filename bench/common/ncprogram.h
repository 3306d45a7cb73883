// The generated NC part program of the benchmarks: a drilling and milling program as
// a CAM system writes it (numbered blocks, rapid and feed moves, arcs, canned cycles,
// tool changes, comment lines and comments at the end of blocks, some blocks packed
// without spaces, a few empty lines). Deterministic: the same text on every run.
// Header-only, so every benchmark folder includes the one generator.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace tw::bench {

class NcProgramGenerator {
public:
    // [count] lines: a program header, then blocks until [count] is reached.
    QStringList lines(int count)
    {
        QStringList out;
        out.reserve(count);
        out << "%" << "O0245 (BENCH PART)" << "(GENERATED - DO NOT MACHINE)" << "G90G80G00G40G98G17";
        for (int n = 10; out.size() < count; n += 10)
            out << block(n);
        out.resize(count);
        return out;
    }

    // Writes [lines] to [fileName] as UTF-8, each ended by LF, for the programs run
    // side by side with a benchmark. Returns false when the file cannot be written.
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
        mState = mState * 6364136223846793005ULL + 1442695040888963407ULL;
        return uint32_t(mState >> 33);
    }
    int below(int n) { return int(next() % uint32_t(n)); }

    // A coordinate as CAM output writes it: up to three decimals, trailing zeros
    // dropped, no zero before the point; zero itself is "0.", never a bare ".".
    QString coordinate(int range)
    {
        const int value = below(2 * range * 1000 + 1) - range * 1000;
        if (value == 0)
            return QStringLiteral("0.");
        QString text = QString::number(value / 1000.0, 'f', 3);
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.startsWith(QLatin1String("0.")))
            text.remove(0, 1);
        else if (text.startsWith(QLatin1String("-0.")))
            text.remove(1, 1);
        return text;
    }

    QString block(int n)
    {
        const QString N = QStringLiteral("N%1").arg(n);
        const int kind = below(100);
        if (kind < 40)
            return N + " G01 X" + coordinate(250) + " Y" + coordinate(250)
                + (below(3) == 0 ? " F" + QString::number(10 + below(90)) + "." : QString());
        if (kind < 55)  // packed, as older posts write it
            return N + "G01X" + coordinate(250) + "Y" + coordinate(250) + "Z" + coordinate(5);
        if (kind < 67)
            return N + " G0" + QString::number(2 + below(2)) + " X" + coordinate(250) + " Y"
                + coordinate(250) + " I" + coordinate(40) + " J" + coordinate(40);
        if (kind < 75)
            return N + " G00 X" + coordinate(250) + " Y" + coordinate(250) + " Z.1";
        if (kind < 83)
            return N + " G81 X" + coordinate(10) + " Y0 Z-.1 R.05 F1.2 (DRILL " + QString::number(below(10) + 1) + ")";
        if (kind < 88)
            return N + " G91 C36.0 L9 (INDEX) M08";
        if (kind < 93)
            return "(CONTOUR " + QString::number(below(999) + 1) + " - FINISH PASS)";
        if (kind < 96)
            return N + " T" + QString::number(below(20) + 1) + " M06 (TM ." + QString::number(below(6) + 1) + ")";
        if (kind < 98)
            return N + " S800 M03";
        return QString();
    }

    uint64_t mState = 0x5eed;
};

} // namespace tw::bench
