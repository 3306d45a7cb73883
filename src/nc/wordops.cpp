#include "nc/wordops.h"

#include "nc/bufferops.h"
#include "nc/warninglog.h"
#include "words/address.h"
#include "words/operror.h"
#include "words/rotate.h"

namespace tw {

double GetValue(const NcBuffer& buffer, const QString& address)
{
    return GetValue_S(address, CurrentLine(buffer));
}

bool HasAddress(const NcBuffer& buffer, const QString& address)
{
    return HasAddress_S(address, CurrentLine(buffer));
}

// Each range form sets every field its code reads before the driver runs, so values
// left in the record by a failed pass never reach it.

void ChangeV(NcBuffer& buffer, param_rec& rec, const QString& address, double oldValue,
             double newValue, int32_t numFormat, WarningLog* log)
{
    rec.s1 = address;
    rec.f1 = oldValue;
    rec.f2 = newValue;
    rec.i1 = numFormat;
    rec.proc = OpChangeV;
    ApplyToSelection(buffer, rec, log);
}

void Offset(NcBuffer& buffer, param_rec& rec, const QString& address, double value, WarningLog* log)
{
    rec.s1 = address;
    rec.f1 = value;
    rec.proc = OpOffset;
    ApplyToSelection(buffer, rec, log);
}

void Scale(NcBuffer& buffer, param_rec& rec, const QString& address, double value, WarningLog* log)
{
    rec.s1 = address;
    rec.f1 = value;
    rec.proc = OpScale;
    ApplyToSelection(buffer, rec, log);
}

QString ReplaceValue(NcBuffer& buffer, param_rec& rec, const QString& address, double value,
                     WarningLog* log)
{
    rec.s1 = address;
    rec.f1 = value;
    rec.proc = OpReplaceValue;
    ApplyToSelection(buffer, rec, log);
    return QString();
}

void Rotate(NcBuffer& buffer, param_rec& rec, double angle, WarningLog* log)
{
    rec.f1 = angle;
    rec.proc = OpRotate;
    ApplyToSelection(buffer, rec, log);
}

int SourceLineOf(WarningLog& log, const NcBuffer& buffer, const QString& text)
{
    if (const int line = log.lineOfText(text))
        return line;
    if (buffer.lineCount() > 0 && CurrentLine(buffer) == text)
        return CurrentLineNum(buffer);
    return 0;
}

QString CheckedLineCall(WarningLog& log, const NcBuffer& buffer, QStringView name,
                        QStringView address, WordUse use, const QString& line,
                        const std::function<QString()>& function)
{
    const int source = SourceLineOf(log, buffer, line);
    WordFindings findings;
    CheckWordUse(name, address, use, line, findings);
    log.add(source, findings);
    QString result;
    try {
        result = function();
    } catch (const OpError& e) {
        if (source > 0)
            throw OpError(QStringLiteral("%1 (NC line %2: %3)").arg(e.message()).arg(source).arg(line));
        throw OpError(QStringLiteral("%1 (in the line '%2')").arg(e.message(), line));
    }
    if (source > 0)
        log.noteLineText(source, result);
    return result;
}

QString CheckedRotate_S(WarningLog& log, const NcBuffer& buffer, double angle, const QString& line)
{
    const int source = SourceLineOf(log, buffer, line);
    RotateFacts facts;
    QString result = Rotate_S(angle, line, &facts);
    // A text from no known line is taken to be in absolute mode, as a program starts.
    const bool absolute = source > 0 ? log.absoluteOn(buffer, source, line) : DistanceModeOf(line) >= 0;
    WordFindings findings;
    CheckRotation(u"Rotate_S", line, facts, absolute, findings);
    log.add(source, findings);
    if (source > 0)
        log.noteLineText(source, result);
    return result;
}

} // namespace tw
