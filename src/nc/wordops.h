// The address-word operations on the NC program buffer: GetValue and HasAddress on
// the current line, and the range forms of the value rewriting operations, each of
// which fills the parameter record and runs ApplyToSelection.
#pragma once

#include "nc/ncbuffer.h"
#include "nc/rangeops.h"

#include "words/wordwarnings.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace tw {

class WarningLog;

// GetValue_S and HasAddress_S of the current line (an empty text on an empty buffer).
double GetValue(const NcBuffer& buffer, const QString& address);
bool HasAddress(const NcBuffer& buffer, const QString& address);

// ChangeV_S, Offset_S, Scale_S, ReplaceValue_S and Rotate_S on every selected line;
// with [log], what they probably did otherwise than a control is noted there.
void ChangeV(NcBuffer& buffer, param_rec& rec, const QString& address, double oldValue,
             double newValue, int32_t numFormat, WarningLog* log = nullptr);
void Offset(NcBuffer& buffer, param_rec& rec, const QString& address, double value,
            WarningLog* log = nullptr);
void Scale(NcBuffer& buffer, param_rec& rec, const QString& address, double value,
           WarningLog* log = nullptr);
// Registered with a result for scripts; the result is always an empty text.
QString ReplaceValue(NcBuffer& buffer, param_rec& rec, const QString& address, double value,
                     WarningLog* log = nullptr);
void Rotate(NcBuffer& buffer, param_rec& rec, double angle, WarningLog* log = nullptr);

// {===== The line functions as scripts call them, with the run's warnings

// The NC line of [buffer] that a text passed to a line function came from: the line
// it was last read from or produced for (WarningLog::noteLineText), else the current
// line when the text is that line's; 0 when neither.
int SourceLineOf(WarningLog& log, const NcBuffer& buffer, const QString& text);

// Runs [function], the line function [name] that looks for [address] as [use] says,
// on [line]: notes in [log] what it probably does otherwise than a control, for the
// NC line the text came from; a conversion error names that line (or the text);
// the result is noted as that line's text for the next call.
QString CheckedLineCall(WarningLog& log, const NcBuffer& buffer, QStringView name,
                        QStringView address, WordUse use, const QString& line,
                        const std::function<QString()>& function);

// Rotate_S checked in the same way; the distance mode is that of the source line.
QString CheckedRotate_S(WarningLog& log, const NcBuffer& buffer, double angle, const QString& line);

} // namespace tw
