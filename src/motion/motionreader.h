// The motion reader: from the lines of an NC program (G-code as milling and turning
// controls read it) it finds the toolpath, the moves with their line numbers. Pure:
// text in, toolpath out; nothing here draws.
//
// What it follows: the motion codes G00 G01 G02 G03 (arcs by I/J/K centre or by R,
// negative R for more than half a turn, full circles), the planes G17 G18 G19, G90 and
// G91, G20 and G21, the feed F, the drilling cycles G73 G74 G76 G81-G89 with G98/G99
// return levels, L repeats and G80, G28/G30 (a rapid to the intermediate point, after
// which the named axes are at an unknown place), G53 (the named axes go to an unknown
// place: the work offsets are not known), G92 (the named axes are set without a move),
// and simple macro variables (#100=40. and X#100, X[#100*COS[60]]).
//
// What it skips: comments in parentheses and after ";", the "%" lines, O and N words,
// blocks marked for deletion with "/" (unless told to read them), and the codes that
// do not move the tool (G04 with its X or P, G10, G40-G49, G54-G59, M codes, ...).
// Words it does not know are counted in Toolpath::unknownWords and words whose value
// does not read in Toolpath::malformedWords; neither stops the reading.
//
// Numbers are read as the value readers of the words layer read them ("X10." is 10,
// "X.5" one half, "X1.5+0.25" 1.75). A dimension without a point (X10) depends on the
// control: as a whole number of units (10 mm), the default, or with implied decimals
// (0.010 mm, three in millimetres and four in inches).
#pragma once

#include "motion/toolpath.h"

#include <QStringList>
#include <QStringView>

#include <memory>

namespace tw::motion {

enum class NumbersWithoutPoint : uint8_t {
    WholeUnits,       // X10 is 10 mm (or 10 in)
    ImpliedDecimals,  // X10 is 0.010 mm, or 0.0010 in
};

struct ReaderOptions {
    NumbersWithoutPoint numbersWithoutPoint = NumbersWithoutPoint::WholeUnits;
    // Read the blocks marked "/" as well (the block-delete switch off).
    bool readDeletedBlocks = false;
};

class MotionReader {
public:
    explicit MotionReader(ReaderOptions options = {});
    ~MotionReader();
    MotionReader(const MotionReader&) = delete;
    MotionReader& operator=(const MotionReader&) = delete;

    // Makes room for the moves of a program of [lines] lines.
    void reserve(size_t lines);
    // Reads the next line of the program.
    void readLine(QStringView line);
    // The toolpath of the lines read so far; the reader is left empty.
    Toolpath take();

private:
    struct State;
    std::unique_ptr<State> mState;
};

// The toolpath of [lines].
Toolpath readToolpath(const QStringList& lines, ReaderOptions options = {});

} // namespace tw::motion
