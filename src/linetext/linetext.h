// Text functions on one NC line: comments, spaces, front/rear text, removing a word.
// Pure functions: text in, text out.
#pragma once

#include <QString>

namespace tw {

extern const QString CommentOpen;   // "("
extern const QString CommentClose;  // ")"

bool HasComment(const QString& line);
QString GetComment_S(const QString& line);
QString StripComment_S(const QString& line);
QString StripSpaces_S(const QString& line);
QString AddSpaces_S(const QString& line);
QString Front_S(const QString& s, const QString& line);
QString Rear_S(const QString& s, const QString& line);
QString Remove_S(const QString& address, const QString& line);

// The value characters of an address word: TAB * + - . / and the digits.
inline bool IsValueChar(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\t' || u == u'*' || u == u'+' || u == u'-' || u == u'.' || u == u'/'
        || (u >= u'0' && u <= u'9');
}

} // namespace tw
