// Address words in an NC line: finding an address and reading the value written
// after it. Pure functions: text in, value out.
#pragma once

#include <QString>
#include <QStringView>
#include <QVarLengthArray>

namespace tw {

// The result of a value reader when the address, or the value text after it, is
// missing. Scripts compare against this number to tell an absent word apart.
inline constexpr double NoValue = -9999.9999;

// The value of the first [address] word in [s], outside the first comment, with the
// spaces of the line removed. The address is upper-cased by the user's locale, the
// line is not: only upper-case letters in the line are found. The value text is
// evaluated as an expression; one that does not evaluate reads as 0.
double GetValue_S(const QString& address, const QString& s);

// True when [line] holds [address] (upper-cased by the user's locale) outside its
// first comment, as a plain case-sensitive substring. Spaces are not removed.
bool HasAddress_S(const QString& address, const QString& line);

// {===== Building blocks shared by the value rewriting operations

// The first position at or after [from] that does not hold a value character: the
// end of the value text that starts at [from].
qsizetype ValueTextEnd(QStringView line, qsizetype from);

// The position of the first occurrence of [address] in [line] (case-sensitive), or
// -1. The usual one-letter address is sought by a plain loop.
qsizetype FindAddress(QStringView line, QStringView address);

// [text] evaluated as an expression, whatever the status: an empty or invalid text
// reads as 0.
double EvaluateValueText(QStringView text);

// [line] with its characters from [from] up to [end] replaced by [text], then [tail]
// appended, built in one allocation: the rewriting operations produce a new line for
// every line of a program, so the copies they make matter.
QString Spliced(QStringView line, qsizetype from, qsizetype end, QStringView text,
                QStringView tail = {});

// A line with its first comment set aside, split as GetComment_S and StripComment_S
// split it, without making a string: the rest is the line itself when the line has
// no comment, and otherwise a copy on the stack (on the heap for a very long line).
// The comment is a view of the line, which must outlive this object.
class CommentSetAside {
public:
    explicit CommentSetAside(QStringView line);
    CommentSetAside(const CommentSetAside&) = delete;  // the views may point into this object
    CommentSetAside& operator=(const CommentSetAside&) = delete;
    // The line without its first comment.
    QStringView rest() const { return mRest; }
    // The first comment, from its "(" through its ")", or empty.
    QStringView comment() const { return mComment; }
    // Whether the rest still holds a "(": a second comment, or a "(" that follows a
    // ")" and so starts no comment that is handled.
    bool restHasOpen() const { return mRestHasOpen; }

private:
    QVarLengthArray<char16_t, 256> mBuffer;
    QStringView mRest;
    QStringView mComment;
    bool mRestHasOpen = false;
};

// A line without its first comment, with every space removed, as the value readers
// search it. [commentFree] is the line after StripComment_S. Lines that still hold a
// "(" go through StripSpaces_S, which puts that comment last; every other line is
// copied without its spaces into a buffer on the stack, so reading the values of
// several words of one line costs no allocation.
class SpacelessLine {
public:
    explicit SpacelessLine(QStringView commentFree);
    SpacelessLine(const SpacelessLine&) = delete;  // the view points into this object
    SpacelessLine& operator=(const SpacelessLine&) = delete;
    QStringView view() const { return mView; }

private:
    QVarLengthArray<char16_t, 256> mBuffer;
    QString mStripped;
    QStringView mView;
};

// The value of the first [upperAddress] word in a spaceless line, or NoValue.
double ReadValue(QStringView spaceless, QStringView upperAddress);

// The value that ReadValue gives for a one-letter address on the spaceless form of
// [commentFree] (a line without "("), where [letterAt] is the position of the
// letter's first occurrence in [commentFree]: the spaces need not be removed first.
double ReadValueAfter(QStringView commentFree, qsizetype letterAt);

// The value text that the spaceless form of [commentFree] holds from [from] on: the
// value characters there, spaces skipped, appended to [text]. Returns the position
// of the character that ended it, or the size of the line.
using ValueTextBuffer = QVarLengthArray<char16_t, 64>;
qsizetype GatherValueText(QStringView commentFree, qsizetype from, ValueTextBuffer& text);

// Reads [text] into [value] as rotation reads a value text: a leading "+" dropped,
// then a plain number or a valid expression. Returns false, leaving [value] alone,
// when nothing is left or it does not evaluate.
bool ReadSignedNumber(QStringView text, double& value);

// The value of the one-letter word at [letterAt] in [commentFree] (a line without
// "(") as rotation reads it: the spaceless value text as ReadValueAfter takes it, a
// leading "+" dropped first. Returns false, leaving [value] alone, when that text is
// empty (the letter ends the line or is followed by "#", "[", another letter) or is
// not a valid expression, or its evaluation fails: no number stands there.
bool ReadNumberAfter(QStringView commentFree, qsizetype letterAt, double& value);

} // namespace tw
