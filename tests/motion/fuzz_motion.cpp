// Fuzz target for the motion reader: arbitrary text, read line by line with each
// number rule. Besides crashes and sanitizer reports it checks what the toolpath
// view relies on: moves in line order with lines that exist, arc indices that
// exist, sweeps of at most a full turn, holes no more than the repeat limit allows.
#include "motion/motionreader.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = text.split(u'\n');
    for (const auto rule : {tw::motion::NumbersWithoutPoint::WholeUnits, tw::motion::NumbersWithoutPoint::ImpliedDecimals}) {
        const tw::motion::Toolpath path = tw::motion::readToolpath(lines, {rule, size % 2 == 1});
        if (path.lines != lines.size())
            std::abort();
        int previous = 0;
        for (size_t i = 0; i < path.moves.size(); ++i) {
            const tw::motion::Move& move = path.moves[i];
            if (move.line < previous || move.line >= path.lines)
                std::abort();
            previous = move.line;
            if ((move.kind == tw::motion::MoveKind::Arc) != (move.arc >= 0) || move.arc >= int32_t(path.arcs.size()))
                std::abort();
            if (move.arc >= 0 && !(std::abs(path.arcs[size_t(move.arc)].sweep) <= 2 * std::numbers::pi + 1e-12))
                std::abort();
            (void)tw::motion::pointOnArc(path, i, 0.5);
        }
        if (path.holes.size() > size_t(lines.size()) * 10000)
            std::abort();
    }
    return 0;
}
