// Where the address-word operations probably do not do what a control would do with
// a line: lower-case words they pass over, values that are parameters or
// expressions, words behind a ";" comment, a space inside a word, a second comment,
// and for rotation a missing coordinate in absolute mode or a lone arc-centre word.
// The operations themselves keep their rules; these checks only say where those
// rules probably hurt. Pure functions: text in, findings out.
#pragma once

#include "words/rotate.h"

#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <cstdint>

namespace tw {

// ORDER: the kinds index kWarningTitles in wordwarnings.cpp; lists show them in this
// order.
enum class WarningKind : uint8_t {
    LowerCase,        // a word in the other case than the operation looks for
    NotANumber,       // a parameter, an expression or nothing after the address
    MissingAxis,      // a rotated line without X or Y in absolute mode
    LoneArcCentre,    // a rotated line with I but no J, or J but no I
    SemicolonComment, // the operation's word found in, or a word appended after, a ";" comment
    SpaceInWord,      // a space between an address and its number
    SecondComment,    // a line with a second comment, which the operation leaves alone
};
inline constexpr int kWarningKindCount = 7;

// A short title of [kind] for lists and messages, such as "lower-case address".
QString WarningTitle(WarningKind kind);

// One thing found on a line: its kind and what exactly, such as "x (Scale)".
struct WordFinding {
    WarningKind kind;
    QString detail;
};
using WordFindings = QVarLengthArray<WordFinding, 4>;

// Joins to [details] (details separated by "; ") those of [more] it lacks.
void JoinDetail(QString& details, const QString& more);

// What an operation does with the word it looks for.
enum class WordUse : uint8_t {
    Rewrite,  // Scale, Offset, ChangeV, ReplaceValue: the value text is rewritten where it stands
    Read,     // GetValue: the value is read, spaces removed
    Test,     // HasAddress: only whether the address is there
};

// Adds to [out] the findings on [line] for the operation [operation] that looks for
// [address] exactly as written (the case it searches in): the other case of it used
// as a word, a value that is no number, the address found only in a ";" comment, and
// for rewriting operations a space after the address and a second comment on a line
// that holds the address.
void CheckWordUse(QStringView operation, QStringView address, WordUse use, QStringView line,
                  WordFindings& out);

// Adds to [out] the findings on [line] that Rotate_S reported in [facts]; [absolute]
// tells whether the program is in absolute mode (G90) on this line.
void CheckRotation(QStringView operation, QStringView line, const RotateFacts& facts,
                   bool absolute, WordFindings& out);

// The distance mode a line sets: +1 for a G90 word (absolute), -1 for G91
// (incremental), 0 for neither; with both, the last one counts. Words in comments are
// not read; the letter may be of either case, and G90.1 or G91.1 (arc-centre modes)
// set nothing.
int DistanceModeOf(QStringView line);

} // namespace tw
