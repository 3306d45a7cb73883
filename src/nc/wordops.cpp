#include "nc/wordops.h"

#include "nc/bufferops.h"
#include "words/address.h"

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
             double newValue, int32_t numFormat)
{
    rec.s1 = address;
    rec.f1 = oldValue;
    rec.f2 = newValue;
    rec.i1 = numFormat;
    rec.proc = OpChangeV;
    ApplyToSelection(buffer, rec);
}

void Offset(NcBuffer& buffer, param_rec& rec, const QString& address, double value)
{
    rec.s1 = address;
    rec.f1 = value;
    rec.proc = OpOffset;
    ApplyToSelection(buffer, rec);
}

void Scale(NcBuffer& buffer, param_rec& rec, const QString& address, double value)
{
    rec.s1 = address;
    rec.f1 = value;
    rec.proc = OpScale;
    ApplyToSelection(buffer, rec);
}

QString ReplaceValue(NcBuffer& buffer, param_rec& rec, const QString& address, double value)
{
    rec.s1 = address;
    rec.f1 = value;
    rec.proc = OpReplaceValue;
    ApplyToSelection(buffer, rec);
    return QString();
}

void Rotate(NcBuffer& buffer, param_rec& rec, double angle)
{
    rec.f1 = angle;
    rec.proc = OpRotate;
    ApplyToSelection(buffer, rec);
}

} // namespace tw
