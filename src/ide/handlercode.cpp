/*
 * Finds routine declarations line by line with one case-insensitive pattern per language, and
 * inserts a routine skeleton into unit text. Both functions split the text with linesOf, so CRLF
 * and LF text give the same lines.
 */
#include "ide/handlercode.h"

#include <QRegularExpression>

using tw::script::Language;

namespace tw::ide {

namespace {

const QRegularExpression& declaration(Language language)
{
    static const QRegularExpression pascal(QStringLiteral(R"(^\s*(?:class\s+)?(?:procedure|function)\s+([A-Za-z_]\w*))"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression basic(
        QStringLiteral(R"(^\s*(?:(?:public|private)\s+)?(?:sub|function)\s+([A-Za-z_]\w*))"),
        QRegularExpression::CaseInsensitiveOption);
    return language == Language::Basic ? basic : pascal;
}

QStringList linesOf(const QString& text)
{
    QString t = text;
    // Without this, lines from CRLF text would keep a trailing carriage return.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t.split(u'\n');
}

} // namespace

QStringList routineNames(const QString& text, Language language)
{
    QStringList out;
    for (const QString& line : linesOf(text)) {
        const auto m = declaration(language).match(line);
        if (m.hasMatch()) out << m.captured(1);
    }
    return out;
}

int routineLine(const QString& text, Language language, const QString& name)
{
    const QStringList lines = linesOf(text);
    for (int i = 0; i < lines.size(); ++i) {
        const auto m = declaration(language).match(lines[i]);
        if (m.hasMatch() && m.captured(1).compare(name, Qt::CaseInsensitive) == 0) return i + 1;
    }
    return 0;
}

InsertedRoutine insertRoutine(const QString& text, Language language, const QString& routine)
{
    QStringList lines = linesOf(text);
    // Text ending in a newline splits with a final empty element; it is dropped so the routine
    // goes before it, and the join adds the newline back.
    const bool endsWithNewline = !lines.isEmpty() && lines.last().isEmpty();
    if (endsWithNewline) lines.removeLast();
    QStringList add = linesOf(routine);
    if (!add.isEmpty() && add.last().isEmpty()) add.removeLast();
    // The body line: the first empty line of the skeleton.
    const int bodyOffset = int(add.indexOf(QString()));

    qsizetype at = lines.size();
    if (language == Language::Pascal) {
        qsizetype end = -1;
        for (qsizetype i = lines.size() - 1; i >= 0; --i)
            if (lines[i].trimmed().compare(QLatin1String("end."), Qt::CaseInsensitive) == 0) {
                end = i;
                break;
            }
        // With no "end." found, end is -1 and this loop doesn't run. "begin" is compared
        // untrimmed, so an indented one isn't taken.
        for (qsizetype i = end - 1; i >= 0; --i)
            if (lines[i].compare(QLatin1String("begin"), Qt::CaseInsensitive) == 0) {
                at = i;
                break;
            }
    }
    // A blank line before the routine unless the text before ends in one, and one
    // after it when code follows.
    QStringList block;
    if (at > 0 && !lines[at - 1].trimmed().isEmpty()) block << QString();
    // The 0-based index of the routine's first line.
    const int first = int(at + block.size());
    block += add;
    if (at < lines.size()) block << QString();
    for (qsizetype i = 0; i < block.size(); ++i) lines.insert(at + i, block[i]);
    InsertedRoutine r;
    r.text = lines.join(u'\n') + u'\n';
    // For "program P;\nbegin\nend.\n" and the skeleton "procedure X;\nbegin\n\nend;\n", at is 1,
    // first is 2, the body offset is 2, and bodyLine is 5.
    r.bodyLine = first + (bodyOffset >= 0 ? bodyOffset : 0) + 1;
    return r;
}

} // namespace tw::ide
