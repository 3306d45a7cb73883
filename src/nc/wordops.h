// The address-word operations on the NC program buffer: GetValue and HasAddress on
// the current line, and the range forms of the value rewriting operations, each of
// which fills the parameter record and runs ApplyToSelection.
#pragma once

#include "nc/ncbuffer.h"
#include "nc/rangeops.h"

#include <QString>
#include <cstdint>

namespace tw {

// GetValue_S and HasAddress_S of the current line (an empty text on an empty buffer).
double GetValue(const NcBuffer& buffer, const QString& address);
bool HasAddress(const NcBuffer& buffer, const QString& address);

// ChangeV_S, Offset_S, Scale_S, ReplaceValue_S and Rotate_S on every selected line.
void ChangeV(NcBuffer& buffer, param_rec& rec, const QString& address, double oldValue,
             double newValue, int32_t numFormat);
void Offset(NcBuffer& buffer, param_rec& rec, const QString& address, double value);
void Scale(NcBuffer& buffer, param_rec& rec, const QString& address, double value);
// Registered with a result for scripts; the result is always an empty text.
QString ReplaceValue(NcBuffer& buffer, param_rec& rec, const QString& address, double value);
void Rotate(NcBuffer& buffer, param_rec& rec, double angle);

} // namespace tw
