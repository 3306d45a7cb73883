/*
 * Colors Basic source in a QScintilla editor. styleLine walks one line from left to right and
 * gives each UTF-16 unit a style: comment, string, number, keyword, operator or default. styleText
 * is called by Scintilla for a changed range; it runs styleLine over each line and hands the
 * styles back as runs measured in bytes. One keyword list feeds both the case-insensitive lookup
 * behind isKeyword and the editor's keyword set 1. styleLine keeps no state between lines, so a
 * string left open at the end of a line simply ends there.
 */
#include "ide/basiclexer.h"

#include <Qsci/qsciscintilla.h>
#include <QColor>
#include <QFont>
#include <QSet>

namespace tw::ide {

namespace {

// The Basic dialect's reserved words, with "step", "stop" and "uses" that the
// dialect treats as words of its statements.
const char kKeywordList[] =
    "and byref byval call case class const dim do each else elseif empty end eqv exit false for function "
    "goto if imp in is let loop mod new next not nothing null on option or preserve private public redim "
    "resume select set step sub then to true until uses wend while with xor explicit error rem";

// Built once, on first use, from the word list and kept for the program's life. The words are
// lower case, so callers lower a word before looking it up.
const QSet<QString>& keywordSet()
{
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (const QString& w : QString::fromLatin1(kKeywordList).split(u' ', Qt::SkipEmptyParts)) s.insert(w);
        return s;
    }();
    return set;
}

bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

} // namespace

BasicLexer::BasicLexer(QObject* parent) : QsciLexerCustom(parent) {}

bool BasicLexer::isKeyword(const QString& word)
{
    return keywordSet().contains(word.toLower());
}

QString BasicLexer::description(int style) const
{
    switch (style) {
    case Default: return QStringLiteral("Default");
    case Comment: return QStringLiteral("Comment");
    case Keyword: return QStringLiteral("Keyword");
    case String: return QStringLiteral("String");
    case Number: return QStringLiteral("Number");
    case Operator: return QStringLiteral("Operator");
    default: return QString();
    }
}

QColor BasicLexer::defaultColor(int style) const
{
    switch (style) {
    case Comment: return QColor(0x00, 0x80, 0x00);
    case Keyword: return QColor(0x00, 0x00, 0x80);
    case String: return QColor(0xA0, 0x20, 0x20);
    case Number: return QColor(0x80, 0x00, 0x80);
    default: return QColor(Qt::black);
    }
}

QFont BasicLexer::defaultFont(int style) const
{
    QFont f = QsciLexerCustom::defaultFont(style);
    if (style == Keyword) f.setBold(true);
    if (style == Comment) f.setItalic(true);
    return f;
}

// Only set 1 carries words; any other set gives null, meaning no list.
const char* BasicLexer::keywords(int set) const
{
    return set == 1 ? kKeywordList : nullptr;
}

QList<int> BasicLexer::styleLine(const QString& line)
{
    // Every unit starts as Default; blanks and characters no branch below claims keep that style.
    QList<int> styles(line.size(), Default);
    const qsizetype n = line.size();
    qsizetype i = 0;
    auto fill = [&](qsizetype from, qsizetype to, int style) {
        for (qsizetype k = from; k < to; ++k) styles[k] = style;
    };
    QChar previous;   // the last character that is not a blank, for obj.Rem
    while (i < n) {
        const QChar c = line.at(i);
        // An apostrophe starts a comment that runs to the end of the line. Strings are consumed
        // whole by the next branch, so an apostrophe inside quotes never reaches this test.
        if (c == u'\'') {
            fill(i, n, Comment);
            break;
        }
        if (c == u'"') {
            qsizetype j = i + 1;
            while (j < n) {
                if (line.at(j) == u'"') {
                    // A doubled quote is an escaped quote and does not end the string; an unclosed
                    // string runs to the end of the line. Example: in "a""b" x the first six units
                    // are String.
                    if (j + 1 < n && line.at(j + 1) == u'"') {   // "" inside a string
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            fill(i, j, String);
            previous = c;
            i = j;
            continue;
        }
        // A number starts with a digit, or with a dot and a digit when the dot does not follow an
        // identifier character. Example: ".5" at the start of a line is a Number, since previous
        // is still the null character; in "a.1" the dot is an Operator and only "1" is a Number.
        if (c.isDigit() || (c == u'.' && i + 1 < n && line.at(i + 1).isDigit() && !isIdentChar(previous))) {
            qsizetype j = i;
            while (j < n && (line.at(j).isDigit() || line.at(j) == u'.')) ++j;
            // An exponent is taken only when digits follow the e and its optional sign. Example:
            // 1.5e+3 is one Number run, while in "2e" the e is left for the identifier branch.
            if (j < n && (line.at(j) == u'e' || line.at(j) == u'E')) {
                qsizetype k = j + 1;
                if (k < n && (line.at(k) == u'+' || line.at(k) == u'-')) ++k;
                if (k < n && line.at(k).isDigit()) {
                    j = k;
                    while (j < n && line.at(j).isDigit()) ++j;
                }
            }
            fill(i, j, Number);
            previous = line.at(j - 1);
            i = j;
            continue;
        }
        // &H and &O literals: the letters and digits after the prefix, plus one optional trailing
        // &, so &HFF& is a single Number run.
        if (c == u'&' && i + 2 < n && (line.at(i + 1) == u'h' || line.at(i + 1) == u'H' || line.at(i + 1) == u'o'
                                       || line.at(i + 1) == u'O')
            && line.at(i + 2).isLetterOrNumber()) {
            qsizetype j = i + 2;
            while (j < n && line.at(j).isLetterOrNumber()) ++j;
            if (j < n && line.at(j) == u'&') ++j;
            fill(i, j, Number);
            previous = line.at(j - 1);
            i = j;
            continue;
        }
        if (isIdentStart(c)) {
            qsizetype j = i;
            while (j < n && isIdentChar(line.at(j))) ++j;
            const QString word = line.mid(i, j - i);
            // A word right after a dot is a member name, so obj.Rem and obj.Next stay plain text.
            const bool member = previous == u'.';
            // Rem compared as a whole word turns the rest of the line into a comment; a word such
            // as Remark does not.
            if (!member && word.compare(u"rem", Qt::CaseInsensitive) == 0) {
                fill(i, n, Comment);
                break;
            }
            if (!member && isKeyword(word)) fill(i, j, Keyword);
            previous = line.at(j - 1);
            i = j;
            continue;
        }
        // Every non-blank character updates previous, operator or not, so the next dot or word is
        // judged by what stands directly before it.
        if (!c.isSpace()) {
            if (QStringLiteral("+-*/\\^&=<>(),.:;").contains(c)) styles[i] = Operator;
            previous = c;
        }
        ++i;
    }
    return styles;
}

void BasicLexer::styleText(int start, int end)
{
    QsciScintilla* ed = editor();
    if (!ed) return;
    // Scintilla positions are byte offsets; the range is widened to whole lines, and each line is
    // restyled from its first byte.
    const int firstLine = int(ed->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, (unsigned long)start));
    const int lastLine = int(ed->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, (unsigned long)end));
    // The line count bounds the loop, in case the end position maps past the last line.
    for (int line = firstLine; line <= lastLine && line < ed->lines(); ++line) {
        const long lineStart = ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, (unsigned long)line);
        const QString text = ed->text(line);
        const QList<int> styles = styleLine(text);
        startStyling(int(lineStart));
        // Scintilla styles UTF-8 bytes: one run per style, measured in bytes.
        qsizetype k = 0;
        // Equal styles are merged into runs. Each run's length is the UTF-8 size of its units: 1
        // byte below 0x80, 2 below 0x800, 3 otherwise, and 4 for a surrogate pair, which counts as
        // two units. Example: "é" then "x" in one style give a run of 3 bytes.
        while (k < text.size()) {
            const int style = styles.at(k);
            int bytes = 0;
            while (k < text.size() && styles.at(k) == style) {
                const char16_t u = text.at(k).unicode();
                if (QChar::isHighSurrogate(u) && k + 1 < text.size()) {
                    bytes += 4;
                    k += 2;
                    continue;
                }
                bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
                ++k;
            }
            setStyling(bytes, style);
        }
    }
}

} // namespace tw::ide
