// Source text quoted in a message. A message quotes what the source holds (a name, a
// number, a stray character), and the source may hold anything: a token a megabyte
// long, a NUL, an escape sequence that would drive the terminal the message lands on.
// Both front ends and the compiler quote through here.
#pragma once

#include <QString>
#include <QStringView>

namespace tw::script {

// At most this many characters of a quoted text are shown: enough to tell one name
// from another, short enough that a message stays one line.
inline constexpr qsizetype kQuoteLimit = 60;

// [text] as a message shows it: cut after kQuoteLimit characters with "…", control
// characters as \xNN, other invisible or unpaired UTF-16 units as \uNNNN.
inline QString quoteText(QStringView text)
{
    const bool cut = text.size() > kQuoteLimit;
    qsizetype shown = cut ? kQuoteLimit : text.size();
    // A surrogate pair is not split by the cut.
    if (cut && text[shown - 1].isHighSurrogate())
        --shown;
    QString out;
    out.reserve(shown + 8);
    for (qsizetype i = 0; i < shown; ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0)) {
            out += QStringLiteral("\\x%1").arg(unsigned(u), 2, 16, QLatin1Char('0'));
        } else if (c.isSurrogate() || c.category() == QChar::Other_Format || c.category() == QChar::Separator_Line
                   || c.category() == QChar::Separator_Paragraph || c.isNonCharacter()) {
            out += QStringLiteral("\\u%1").arg(unsigned(u), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    if (cut)
        out += QChar(0x2026);
    return out;
}

inline QString quoteText(QChar c) { return quoteText(QStringView(&c, 1)); }

} // namespace tw::script
