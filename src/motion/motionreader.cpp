#include "motion/motionreader.h"

#include "words/address.h"
#include "words/plainnumber.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

namespace tw::motion {

namespace {

// Where the reader knows an axis to be. Unset: not yet named by the program (taken
// as 0, which is right for an axis the program never uses, such as Y on a lathe).
// Unknown: sent to a place the reader cannot know (reference return, machine
// coordinates).
enum class AxisState : uint8_t { Unset, Known, Unknown };

// A G code times ten, so that G54.1 is 541: the codes the reader acts on.
enum GCode : int {
    G00 = 0, G01 = 10, G02 = 20, G03 = 30, G04 = 40, G10 = 100, G17 = 170, G18 = 180, G19 = 190,
    G20 = 200, G21 = 210, G28 = 280, G30 = 300, G50 = 500, G52 = 520, G53 = 530, G65 = 650,
    G73 = 730, G74 = 740, G76 = 760, G80 = 800, G81 = 810, G89 = 890, G90 = 900, G91 = 910,
    G92 = 920, G98 = 980, G99 = 990,
};

// Codes that change nothing the toolpath shows: exact stop, cutter radius and tool
// length compensation, work offsets, cutting modes, feed and spindle modes, and the
// cancels of scaling, rotation and polar coordinates.
bool IsQuietCode(int code)
{
    static constexpr int kQuiet[] = {90,  110, 150, 400, 410, 420, 430, 440, 490, 510, 540, 541, 550, 560,
                                     570, 580, 590, 610, 620, 630, 640, 670, 690, 901, 911, 940, 950, 960, 970};
    return std::find(std::begin(kQuiet), std::end(kQuiet), code) != std::end(kQuiet);
}

bool IsCycle(int code)
{
    return code == G73 || code == G74 || code == G76 || (code >= G81 && code <= G89 && code % 10 == 0);
}

// Cycles that feed back out of the hole (tapping and boring): the rest go out rapid.
bool FeedsOut(int code)
{
    return code == G74 || code == 840 || code == 850 || code == 890;
}

// The most holes one block of a cycle makes with its repeat count: a larger count is
// a typing error, and reading it would only fill memory.
constexpr int kMaxRepeats = 10000;

// The words of one block.
struct Block {
    double value[26] = {};
    bool plain[26] = {};   // written as a whole number without a point
    uint32_t present = 0;
    QVarLengthArray<int, 8> gcodes;
    bool has(char letter) const { return present & (1u << (letter - 'A')); }
    double get(char letter) const { return value[letter - 'A']; }
};

bool IsLetter(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

} // namespace

struct MotionReader::State {
    ReaderOptions options;
    Toolpath path;
    Point3 pos;
    AxisState axis[3] = {AxisState::Unset, AxisState::Unset, AxisState::Unset};
    int motion = G00;
    int cycle = 0;
    Plane plane = Plane::XY;
    bool incremental = false;
    Units units = Units::Unset;   // the unit in force
    bool returnToR = false;       // G99
    double feed = 0;
    double cycleInitial = 0;
    bool cycleHasR = false;
    double cycleR = 0;            // the R level of the cycle
    bool cycleHasZ = false;
    double cycleBottom = 0;       // the Z level of the holes
    std::unordered_map<int, double> variables;
    int line = 0;

    void read(QStringView text);
    bool readMacroValue(QStringView text, double& value);
    bool readWordValue(QStringView buffer, qsizetype& i, double& value, bool& plain);
    void execute(Block& block);
    void endCycle()
    {
        cycle = 0;
        cycleHasR = false;
        cycleHasZ = false;
    }
    double unitFactor() const;
    double dimension(const Block& block, char letter) const;
    void addMove(MoveKind kind, const Point3& target, unsigned changed, unsigned known, uint8_t flags = 0,
                 int32_t arc = -1);
    void arcMove(const Block& block, const Point3& target, unsigned named);
    void drill(const Block& block);
};

MotionReader::MotionReader(ReaderOptions options) : mState(std::make_unique<State>())
{
    mState->options = options;
}

MotionReader::~MotionReader() = default;

void MotionReader::readLine(QStringView line)
{
    mState->line = mState->path.lines++;
    mState->read(line);
}

void MotionReader::reserve(size_t lines)
{
    // Most blocks of a program move once; cycles and arcs add a little.
    mState->path.moves.reserve(lines + lines / 8);
}

Toolpath MotionReader::take()
{
    Toolpath path = std::move(mState->path);
    const ReaderOptions options = mState->options;
    mState = std::make_unique<State>();
    mState->options = options;
    return path;
}

Toolpath readToolpath(const QStringList& lines, ReaderOptions options)
{
    MotionReader reader(options);
    reader.reserve(size_t(lines.size()));
    for (const QString& line : lines)
        reader.readLine(line);
    return reader.take();
}

// {===== Reading a block

void MotionReader::State::read(QStringView text)
{
    // The block without comments and spaces, in capitals: controls read lower-case
    // words as upper-case ones.
    QVarLengthArray<char16_t, 256> buffer;
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c == u'(') {
            while (i < n && s[i] != u')')
                ++i;
            continue;
        }
        if (c == u';')
            break;
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n')
            continue;
        buffer.append(c >= u'a' && c <= u'z' ? char16_t(c - 32) : c);
    }
    if (buffer.isEmpty() || buffer[0] == u'%')
        return;
    qsizetype i = 0;
    if (buffer[0] == u'/') {
        if (!options.readDeletedBlocks)
            return;
        ++i;
        while (i < buffer.size() && IsDigit(buffer[i]))
            ++i;
    }
    const QStringView view(buffer.constData(), buffer.size());
    const char16_t* u = buffer.constData();
    Block block;
    while (i < view.size()) {
        const char16_t c = u[i];
        if (c == u'#') {
            // A variable set: #100=40. or #101=[#100*2].
            qsizetype k = i + 1;
            int number = 0;
            while (k < view.size() && IsDigit(u[k]) && number < 100000)
                number = number * 10 + (u[k++] - u'0');
            double value = 0;
            if (k > i + 1 && k < view.size() && u[k] == u'=' && readMacroValue(view.sliced(k + 1), value))
                variables[number] = value;
            else
                ++path.malformedWords;
            break;
        }
        if (!IsLetter(c)) {
            // A stray character: the rest up to the next letter is no word.
            ++path.malformedWords;
            while (i < view.size() && !IsLetter(u[i]))
                ++i;
            continue;
        }
        ++i;
        double value = 0;
        bool plain = false;
        if (!readWordValue(view, i, value, plain)) {
            ++path.malformedWords;
            continue;
        }
        if (c == u'G') {
            block.gcodes.append(int(std::lround(std::clamp(value, -1e6, 1e6) * 10)));
        } else if (c == u'E') {
            ++path.unknownWords;
        } else if (c != u'M' && c != u'N' && c != u'O') {
            const int k = c - u'A';
            block.value[k] = value;
            block.plain[k] = plain;
            block.present |= 1u << k;
        }
    }
    execute(block);
}

bool MotionReader::State::readWordValue(QStringView buffer, qsizetype& i, double& value, bool& plain)
{
    const qsizetype start = i;
    const char16_t* u = buffer.utf16();
    qsizetype k = i;
    if (k < buffer.size() && (u[k] == u'-' || u[k] == u'+'))
        ++k;
    if (k < buffer.size() && (u[k] == u'#' || u[k] == u'[')) {
        // A macro value: a variable or a bracketed expression.
        if (u[k] == u'#') {
            ++k;
            while (k < buffer.size() && IsDigit(u[k]))
                ++k;
        } else {
            int depth = 0;
            for (; k < buffer.size(); ++k) {
                depth += u[k] == u'[';
                depth -= u[k] == u']';
                if (depth == 0) {
                    ++k;
                    break;
                }
            }
        }
        i = k;
        plain = false;
        return readMacroValue(buffer.sliced(start, k - start), value);
    }
    const qsizetype end = ValueTextEnd(buffer, start);
    i = end;
    const QStringView text = buffer.sliced(start, end - start);
    if (!ReadSignedNumber(text, value) || !std::isfinite(value))
        return false;
    const QStringView digits = text.startsWith(u'+') ? text.sliced(1) : text;
    plain = !digits.contains(u'.') && ReadPlainNumber(digits.utf16(), digits.size(), value) == digits.size();
    return true;
}

bool MotionReader::State::readMacroValue(QStringView text, double& value)
{
    // The variables are put in as numbers in parentheses, the brackets become
    // parentheses, and the expression reader of the words layer does the rest.
    const char16_t* u = text.utf16();
    QString expression;
    expression.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = u[i];
        if (c == u'#') {
            qsizetype k = i + 1;
            int number = 0;
            while (k < text.size() && IsDigit(u[k]) && number < 100000)
                number = number * 10 + (u[k++] - u'0');
            const auto found = variables.find(number);
            if (k == i + 1 || found == variables.end())
                return false;
            expression += u'(' + QString::number(found->second, 'g', 17) + u')';
            i = k - 1;
        } else {
            expression += c == u'[' ? u'(' : c == u']' ? u')' : QChar(c);
        }
    }
    return ReadSignedNumber(expression, value) && std::isfinite(value);
}

// {===== Acting on a block

double MotionReader::State::unitFactor() const
{
    if (path.units == Units::Unset || units == Units::Unset || units == path.units)
        return 1;
    return units == Units::Inch ? 25.4 : 1 / 25.4;
}

double MotionReader::State::dimension(const Block& block, char letter) const
{
    double value = block.get(letter);
    if (block.plain[letter - 'A'] && options.numbersWithoutPoint == NumbersWithoutPoint::ImpliedDecimals)
        value /= units == Units::Inch ? 1e4 : 1e3;
    return value * unitFactor();
}

void MotionReader::State::execute(Block& block)
{
    int special = -1;   // a code that takes the block's axis words for itself
    bool enteredCycle = false;
    for (const int code : block.gcodes) {
        if (code == G00 || code == G01 || code == G02 || code == G03) {
            motion = code;
            endCycle();
        } else if (code == G04 || code == G10 || code == G28 || code == G30 || code == G52 || code == G53 ||
                   code == G65 || code == G92) {
            special = code;
        } else if (code == G17) {
            plane = Plane::XY;
        } else if (code == G18) {
            plane = Plane::ZX;
        } else if (code == G19) {
            plane = Plane::YZ;
        } else if (code == G20 || code == G21) {
            units = code == G20 ? Units::Inch : Units::Millimetre;
            if (path.units == Units::Unset)
                path.units = units;
        } else if (code == G90 || code == G91) {
            incremental = code == G91;
        } else if (code == G98 || code == G99) {
            returnToR = code == G99;
        } else if (code == G80) {
            endCycle();
        } else if (IsCycle(code)) {
            enteredCycle = enteredCycle || cycle == 0;
            cycle = code;
        } else if (code == G50) {
            // On a lathe G50 with X or Z sets the coordinates, as G92 does; with S
            // alone it limits the spindle speed.
            if (block.has('X') || block.has('Z'))
                special = G92;
        } else if (!IsQuietCode(code)) {
            ++path.unknownWords;
        }
    }
    if (block.has('F'))
        feed = block.get('F');

    static constexpr char kAxes[] = {'X', 'Y', 'Z'};
    unsigned named = 0;
    Point3 target = pos;
    for (int a = 0; a < 3; ++a) {
        if (!block.has(kAxes[a]))
            continue;
        named |= 1u << a;
        const double value = dimension(block, kAxes[a]);
        target[a] = incremental && special != G53 && special != G92 ? pos[a] + value : value;
    }

    switch (special) {
    case G92:
        for (int a = 0; a < 3; ++a) {
            if (named & (1u << a)) {
                pos[a] = target[a];
                axis[a] = AxisState::Known;
            }
        }
        return;
    case G28:
    case G30:
        // To the intermediate point, then to a reference point the reader does not
        // know.
        if (named) {
            addMove(MoveKind::Rapid, target, named, incremental ? 0 : named);
            for (int a = 0; a < 3; ++a) {
                if (named & (1u << a))
                    axis[a] = AxisState::Unknown;
            }
        }
        return;
    case G53:
        for (int a = 0; a < 3; ++a) {
            if (named & (1u << a))
                axis[a] = AxisState::Unknown;
        }
        return;
    case G04:
    case G10:
    case G52:
    case G65:
        return;
    default:
        break;
    }

    if (cycle != 0) {
        const bool positions = named || block.has('A') || block.has('B') || block.has('C');
        if (enteredCycle)
            cycleInitial = axis[2] == AxisState::Known || incremental || !block.has('R') ? pos.z : dimension(block, 'R');
        // R and Z are kept as levels: given in G91, R counts from the initial level
        // and Z from R, at the block that gives them; the holes repeated after it
        // (G91 C36. L9) go to the same depth.
        if (block.has('R')) {
            cycleHasR = true;
            cycleR = incremental ? cycleInitial + dimension(block, 'R') : dimension(block, 'R');
        }
        if (block.has('Z')) {
            cycleHasZ = true;
            const double r = cycleHasR ? cycleR : cycleInitial;
            cycleBottom = incremental ? r + dimension(block, 'Z') : dimension(block, 'Z');
        }
        if (positions)
            drill(block);
        return;
    }
    if (motion == G02 || motion == G03) {
        if (named || block.has('I') || block.has('J') || block.has('K') || block.has('R'))
            arcMove(block, target, named);
        return;
    }
    if (named)
        addMove(motion == G00 ? MoveKind::Rapid : MoveKind::Feed, target, named, incremental ? 0 : named);
}

void MotionReader::State::addMove(MoveKind kind, const Point3& target, unsigned changed, unsigned known,
                                  uint8_t flags, int32_t arc)
{
    for (int a = 0; a < 3; ++a) {
        if (axis[a] == AxisState::Unknown || (axis[a] == AxisState::Unset && (changed & (1u << a))))
            flags |= MoveHidden;
    }
    Move move;
    move.end = target;
    move.line = line;
    move.kind = kind;
    move.flags = flags;
    move.arc = arc;
    move.feed = float(feed);
    path.moves.push_back(move);
    if (!(flags & MoveHidden))
        addMoveToBox(path, path.moves.size() - 1, path.extents);
    pos = target;
    for (int a = 0; a < 3; ++a) {
        if (known & (1u << a))
            axis[a] = AxisState::Known;
    }
}

void MotionReader::State::arcMove(const Block& block, const Point3& target, unsigned named)
{
    const PlaneAxes axes = planeAxes(plane);
    const double s1 = pos[axes.first], s2 = pos[axes.second];
    const double e1 = target[axes.first], e2 = target[axes.second];
    const double d1 = e1 - s1, d2 = e2 - s2;
    const double chord = std::hypot(d1, d2);
    const bool ccw = motion == G03;
    const unsigned known = incremental ? 0 : named;
    double c1 = 0, c2 = 0;
    if (block.has('R')) {
        const double radius = dimension(block, 'R');
        if (chord == 0 || radius == 0) {
            // No arc has its ends in one place and a radius alone: a control stops.
            ++path.malformedWords;
            return;
        }
        const double half = chord / 2;
        double h2 = radius * radius - half * half;
        if (h2 < 0) {
            // A radius too short for the chord: a half circle when only rounding is
            // wrong, a fault to count when it is plainly short.
            if (half - std::abs(radius) > 1e-4 * std::max(1.0, half))
                ++path.malformedWords;
            h2 = 0;
        }
        // The centre lies left of the chord for a counter-clockwise arc of at most
        // half a turn, right of it for a clockwise one; a negative R (more than half
        // a turn) puts it on the other side.
        const double side = (ccw ? 1.0 : -1.0) * (radius < 0 ? -1.0 : 1.0);
        const double h = std::sqrt(h2);
        c1 = (s1 + e1) / 2 - side * h * d2 / chord;
        c2 = (s2 + e2) / 2 + side * h * d1 / chord;
    } else {
        static constexpr char kOffsets[] = {'I', 'J', 'K'};
        const char first = kOffsets[axes.first], second = kOffsets[axes.second];
        if (!block.has(first) && !block.has(second)) {
            // An arc without its centre: counted, and followed as a straight feed so
            // that the moves after it start in the right place.
            ++path.malformedWords;
            addMove(MoveKind::Feed, target, named, known);
            return;
        }
        c1 = s1 + (block.has(first) ? dimension(block, first) : 0);
        c2 = s2 + (block.has(second) ? dimension(block, second) : 0);
    }
    const double a0 = std::atan2(s2 - c2, s1 - c1);
    const double a1 = std::atan2(e2 - c2, e1 - c1);
    const double radius = std::hypot(s1 - c1, s2 - c2);
    const double twoPi = 2 * std::numbers::pi;
    double sweep = a1 - a0;
    if (chord <= 1e-9 * (1 + radius)) {
        sweep = ccw ? twoPi : -twoPi;   // a full circle
    } else if (ccw) {
        while (sweep <= 0)
            sweep += twoPi;
    } else {
        while (sweep >= 0)
            sweep -= twoPi;
    }
    Arc arc;
    arc.centreFirst = c1;
    arc.centreSecond = c2;
    arc.sweep = sweep;
    arc.plane = plane;
    path.arcs.push_back(arc);
    addMove(MoveKind::Arc, target, named | (1u << axes.first) | (1u << axes.second), known, 0,
            int32_t(path.arcs.size() - 1));
}

void MotionReader::State::drill(const Block& block)
{
    const bool zKnown = axis[2] == AxisState::Known || (!incremental && cycleHasR);
    const double r = cycleHasR ? cycleR : cycleInitial;
    const double bottom = cycleHasZ ? cycleBottom : r;
    const double level = returnToR ? r : cycleInitial;
    int repeats = 1;
    if (block.has('L')) {
        const double l = block.get('L');
        repeats = l < 0 ? 0 : l > kMaxRepeats ? kMaxRepeats : int(l);
    }
    const unsigned zMask = 1u << 2;
    for (int k = 0; k < repeats; ++k) {
        Point3 target = pos;
        unsigned xy = 0;
        if (block.has('X')) {
            target.x = incremental ? pos.x + dimension(block, 'X') : dimension(block, 'X');
            xy |= 1;
        }
        if (block.has('Y')) {
            target.y = incremental ? pos.y + dimension(block, 'Y') : dimension(block, 'Y');
            xy |= 2;
        }
        if (xy)
            addMove(MoveKind::Rapid, target, xy, incremental ? 0 : xy, MoveCycle);
        Point3 p = pos;
        const unsigned zKnownMask = zKnown ? zMask : 0;
        if (p.z != r) {
            p.z = r;
            addMove(MoveKind::Rapid, p, zMask, zKnownMask, MoveCycle);
        }
        p.z = bottom;
        addMove(MoveKind::Feed, p, zMask, zKnownMask, MoveCycle);
        if (FeedsOut(cycle)) {
            p.z = r;
            addMove(MoveKind::Feed, p, zMask, zKnownMask, MoveCycle);
        }
        if (p.z != level) {
            p.z = level;
            addMove(MoveKind::Rapid, p, zMask, zKnownMask, MoveCycle);
        }
        Hole hole;
        hole.x = pos.x;
        hole.y = pos.y;
        hole.top = r;
        hole.bottom = bottom;
        hole.line = line;
        path.holes.push_back(hole);
        if (!path.moves.back().hidden()) {
            path.extents.add({hole.x, hole.y, hole.top});
            path.extents.add({hole.x, hole.y, hole.bottom});
        }
    }
}

} // namespace tw::motion
