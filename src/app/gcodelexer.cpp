/*
 * GCodeLexer is a QScintilla custom lexer for NC programs. styleText fetches the requested byte
 * range from the editor, styles computes one style byte per input byte, and the result is written
 * back with SCI_SETSTYLINGEX. Styling works line by line. A line whose first non-blank character
 * is % is Percent from there to its end. Otherwise parenthesised comments, address letters and the
 * value characters after them are marked, and every other byte stays Default.
 */
#include "app/gcodelexer.h"

#include "linetext/linetext.h"

#include <Qsci/qsciscintilla.h>

#include <QColor>
#include <QFont>

namespace tw::app {

GCodeLexer::GCodeLexer(QObject* parent)
    : QsciLexerCustom(parent)
{
}

const char* GCodeLexer::language() const
{
    return "G-code";
}

QString GCodeLexer::description(int style) const
{
    switch (style) {
    case Default:
        return QStringLiteral("Default");
    case Address:
        return QStringLiteral("Address");
    case Value:
        return QStringLiteral("Value");
    case Comment:
        return QStringLiteral("Comment");
    case Percent:
        return QStringLiteral("Tape mark");
    }
    return QString();
}

QColor GCodeLexer::defaultColor(int style) const
{
    switch (style) {
    case Address:
        return QColor(0x00, 0x00, 0xA0);
    case Value:
        return QColor(0x80, 0x00, 0x00);
    case Comment:
        return QColor(0x00, 0x80, 0x00);
    case Percent:
        return QColor(0x80, 0x00, 0x80);
    }
    return QColor(Qt::black);
}

QFont GCodeLexer::defaultFont(int style) const
{
    QFont font(QStringLiteral("Courier New"));
    // Scintilla takes sizes in points: 13 pixels on a 96 dpi screen.
    font.setPointSizeF(13 * 72.0 / 96.0);
    font.setStyleHint(QFont::TypeWriter);
    // The tape mark is the only bold style.
    if (style == Percent)
        font.setBold(true);
    return font;
}

static bool isLetter(char c)
{
    // ASCII letters only; no other byte starts an address.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

QByteArray GCodeLexer::styles(QByteArrayView text)
{
    const qsizetype size = text.size();
    // Every byte starts as Default, so blanks, separators and line ends need no pass of their own.
    QByteArray out(size, char(Default));
    const char* s = text.data();
    char* st = out.data();
    qsizetype i = 0;
    while (i < size) {
        qsizetype end = i;
        while (end < size && s[end] != '\n' && s[end] != '\r')
            ++end;
        // One line: [i, end).
        qsizetype first = i;
        while (first < end && (s[first] == ' ' || s[first] == '\t'))
            ++first;
        // Leading blanks stay Default; only the bytes from the % to the line end become Percent.
        if (first < end && s[first] == '%') {
            std::fill(st + first, st + end, char(Percent));
        } else {
            qsizetype k = i;
            while (k < end) {
                const char c = s[k];
                if (c == '(') {
                    qsizetype close = k;
                    while (close < end && s[close] != ')')
                        ++close;
                    // A comment runs to the first ')' on the line, or to the line end when there
                    // is none; for example, an unclosed "(TOOL 3" is all Comment.
                    const qsizetype stop = close < end ? close + 1 : end;
                    std::fill(st + k, st + stop, char(Comment));
                    k = stop;
                } else if (isLetter(c)) {
                    // The letter is the address, and the run of following bytes that IsValueChar
                    // accepts is its value; each byte is passed as a Latin-1 QChar.
                    st[k++] = char(Address);
                    while (k < end && tw::IsValueChar(QChar(s[k])))
                        st[k++] = char(Value);
                } else {
                    ++k;
                }
            }
        }
        i = end;
        // CR, LF and CRLF all end a line; a run of line ends is skipped at once and stays Default.
        while (i < size && (s[i] == '\n' || s[i] == '\r'))
            ++i;
    }
    return out;
}

void GCodeLexer::styleText(int start, int end)
{
    QsciScintilla* ed = editor();
    // Nothing to do without an attached editor or for an empty range.
    if (!ed || end <= start)
        return;
    const long length = end - start;
    const auto* text = reinterpret_cast<const char*>(
        ed->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), length));
    // The buffer bytes are copied into styles before any styling is written back.
    const QByteArray st = styles(QByteArrayView(text, length));
    // startStyling sets the position from which SCI_SETSTYLINGEX applies one style byte per text
    // byte; styles returns exactly length bytes.
    startStyling(start);
    ed->SendScintilla(QsciScintillaBase::SCI_SETSTYLINGEX, static_cast<uintptr_t>(length), st.constData());
}

} // namespace tw::app
