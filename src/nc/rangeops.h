// The range operations: one parameter record, the operation codes, and the driver
// ApplyToSelection that applies the line function of a code to every line of the
// selected range of an NC program buffer.
#pragma once

#include "nc/ncbuffer.h"

#include <QString>
#include <cstdint>

namespace tw {

class WarningLog;

// The parameter record of a range operation. Each range operation fills the fields
// its code reads, sets proc and calls ApplyToSelection; a completed pass resets it.
struct param_rec {
    int32_t proc = 0;  // operation code; 0 is no operation
    int32_t i1 = 0;    // NumFormat of ChangeV
    int32_t i2 = 0;    // spare
    int32_t i3 = 0;    // spare
    int32_t i4 = 0;    // spare
    QString s1;        // f of Front, r of Rear, Address of Remove, ChangeV, Offset, Scale, ReplaceValue
    QString s2;        // spare
    QString s3;        // spare
    double f1 = 0;     // Value of Offset, Scale, ReplaceValue; OldValue of ChangeV; Angle of Rotate
    double f2 = 0;     // NewValue of ChangeV
};

// The operation codes. ORDER: the values index the line-function table in
// rangeops.cpp; scripts and stored records rely on the numbers.
enum OpCode : int32_t {
    OpNone = 0,
    OpFront = 1,
    OpRemove = 2,
    OpRear = 3,
    OpStripSpaces = 4,
    OpAddSpaces = 5,
    OpStripComment = 6,
    OpChangeV = 7,
    OpOffset = 8,
    OpScale = 9,
    OpReplaceValue = 10,
    OpRotate = 11,
};

// Rewrites every line of the selected range with the line function of [rec.proc]
// (any code without one writes the line back unchanged), selects the range again and
// resets [rec]. The buffer is reached only through SelectStart, SelectEnd, GetLine,
// SetLine and SelectLines. An error of a line function or of the buffer propagates
// at once: the lines before the failing one keep their new text, the range is not
// selected again, and [rec] keeps its values.
//
// With [log], the lines of the operations on address words (ChangeV, Offset, Scale,
// ReplaceValue, Rotate) are checked for what the operation probably did otherwise
// than a control, and the findings noted there by line. An error of a line function
// names the NC line and its text. The pass reports its progress to the buffer's
// Progress.
void ApplyToSelection(NcBuffer& buffer, param_rec& rec, WarningLog* log = nullptr);

// The range forms of the line text functions: each fills [rec] and runs the driver.
void Front(NcBuffer& buffer, param_rec& rec, const QString& f);
void Remove(NcBuffer& buffer, param_rec& rec, const QString& address);
void Rear(NcBuffer& buffer, param_rec& rec, const QString& r);
void StripSpaces(NcBuffer& buffer, param_rec& rec);
void AddSpaces(NcBuffer& buffer, param_rec& rec);
void StripComment(NcBuffer& buffer, param_rec& rec);

} // namespace tw
