#include "nc/rangeops.h"

#include "nc/bufferops.h"
#include "linetext/linetext.h"
#include "nc/progress.h"
#include "nc/warninglog.h"
#include "words/operror.h"
#include "words/wordwarnings.h"
#include "words/replace.h"
#include "words/rotate.h"
#include "words/scaleoffset.h"

#include <algorithm>
#include <iterator>

namespace tw {

namespace {

// A line function as the driver calls it: the record's fields and the line in, the
// new text of the line out.
using LineFunction = QString (*)(const param_rec& rec, const QString& line);

QString ApplyFront(const param_rec& rec, const QString& line) { return Front_S(rec.s1, line); }
QString ApplyRemove(const param_rec& rec, const QString& line) { return Remove_S(rec.s1, line); }
QString ApplyRear(const param_rec& rec, const QString& line) { return Rear_S(rec.s1, line); }
QString ApplyStripSpaces(const param_rec&, const QString& line) { return StripSpaces_S(line); }
QString ApplyAddSpaces(const param_rec&, const QString& line) { return AddSpaces_S(line); }
QString ApplyStripComment(const param_rec&, const QString& line) { return StripComment_S(line); }
QString ApplyChangeV(const param_rec& rec, const QString& line) { return ChangeV_S(rec.s1, rec.f1, rec.f2, rec.i1, line); }
QString ApplyOffset(const param_rec& rec, const QString& line) { return Offset_S(rec.s1, rec.f1, line); }
QString ApplyScale(const param_rec& rec, const QString& line) { return Scale_S(rec.s1, rec.f1, line); }
QString ApplyReplaceValue(const param_rec& rec, const QString& line) { return ReplaceValue_S(rec.s1, rec.f1, line); }
QString ApplyRotate(const param_rec& rec, const QString& line) { return Rotate_S(rec.f1, line); }

// The line function of each code, indexed by the code (ORDER OpCode). A null entry
// writes the line back unchanged.
constexpr LineFunction kLineFunctions[] = {
    nullptr,            // OpNone
    ApplyFront,         // OpFront
    ApplyRemove,        // OpRemove
    ApplyRear,          // OpRear
    ApplyStripSpaces,   // OpStripSpaces
    ApplyAddSpaces,     // OpAddSpaces
    ApplyStripComment,  // OpStripComment
    ApplyChangeV,       // OpChangeV
    ApplyOffset,        // OpOffset
    ApplyScale,         // OpScale
    ApplyReplaceValue,  // OpReplaceValue
    ApplyRotate,        // OpRotate
};
static_assert(std::size(kLineFunctions) == OpRotate + 1, "one entry per operation code");

// The name of the range operation of each code that works on address words, for
// warnings; null for the others (ORDER OpCode).
constexpr const char16_t* kWordOperationNames[] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    u"ChangeV", u"Offset", u"Scale", u"ReplaceValue", u"Rotate",
};
static_assert(std::size(kWordOperationNames) == OpRotate + 1, "one entry per operation code");

// The new text of line [n] by the line function of [rec], with what it probably did
// otherwise than a control noted in [log].
QString CheckedLine(NcBuffer& buffer, const param_rec& rec, LineFunction function, int n,
                    const QString& line, WarningLog& log)
{
    const QStringView name = kWordOperationNames[rec.proc];
    WordFindings findings;
    QString text;
    if (rec.proc == OpRotate) {
        RotateFacts facts;
        text = Rotate_S(rec.f1, line, &facts);
        CheckRotation(name, line, facts, log.absoluteOn(buffer, n, line), findings);
    } else {
        // Only the first character of the address counts, as written.
        CheckWordUse(name, QStringView(rec.s1).first(std::min<qsizetype>(1, rec.s1.size())),
                     WordUse::Rewrite, line, findings);
        log.add(n, findings);  // noted before a conversion error can end the pass
        findings.clear();
        text = function(rec, line);
    }
    log.add(n, findings);
    return text;
}

LineFunction LineFunctionOf(int32_t proc)
{
    if (proc < 0 || proc >= static_cast<int32_t>(std::size(kLineFunctions)))
        return nullptr;
    return kLineFunctions[proc];
}

void Run(NcBuffer& buffer, param_rec& rec, OpCode code)
{
    rec.proc = code;
    ApplyToSelection(buffer, rec);
}

void Run(NcBuffer& buffer, param_rec& rec, OpCode code, const QString& text)
{
    rec.s1 = text;
    Run(buffer, rec, code);
}

} // namespace

// The selection's two points come in the order they were made, so after an upward
// selection SelectStart is greater than SelectEnd. Such a range is processed like the
// same range selected downward: from its smaller to its greater line number, each
// line once. It is then selected again with SelectLines(first, last) in the order the
// user made it, so SelectStart and SelectEnd read the same numbers after the pass as
// before it, and a second range operation covers the same lines.
//
// An error of the line function (a value that scale or offset cannot read) names the
// NC line and its text, so that the user finds the line that stopped the pass.
void ApplyToSelection(NcBuffer& buffer, param_rec& rec, WarningLog* log)
{
    const int first = SelectStart(buffer);
    const int last = SelectEnd(buffer);
    const LineFunction function = LineFunctionOf(rec.proc);
    const int low = std::min(first, last);
    const int high = std::max(first, last);
    const bool checked = log && function && kWordOperationNames[rec.proc];
    const auto rewrite = [&](int n, const QString& line) -> QString {
        try {
            return checked ? CheckedLine(buffer, rec, function, n, line, *log) : function(rec, line);
        } catch (const OpError& e) {
            throw OpError(QStringLiteral("%1 (NC line %2: %3)").arg(e.message()).arg(n).arg(line));
        }
    };
    // A long range shows its progress (it cannot be stopped: the statement that
    // started it finishes).
    constexpr int kLinesPerReport = 1024;
    Progress* const progress = buffer.progress();
    const ProgressTask task(progress, QStringLiteral("Changing the selected lines"));
    for (int n = low; n <= high; ++n) {
        if (progress && (n - low) % kLinesPerReport == 0)
            progress->advance(n - low, high - low + 1);
        QString text = GetLine(buffer, n);
        if (function)
            text = rewrite(n, text);
        SetLine(buffer, n, std::move(text));
    }
    if (first != last)
        SelectLines(buffer, first, last);
    rec = param_rec{};
}

void Front(NcBuffer& buffer, param_rec& rec, const QString& f) { Run(buffer, rec, OpFront, f); }
void Remove(NcBuffer& buffer, param_rec& rec, const QString& address) { Run(buffer, rec, OpRemove, address); }
void Rear(NcBuffer& buffer, param_rec& rec, const QString& r) { Run(buffer, rec, OpRear, r); }
void StripSpaces(NcBuffer& buffer, param_rec& rec) { Run(buffer, rec, OpStripSpaces); }
void AddSpaces(NcBuffer& buffer, param_rec& rec) { Run(buffer, rec, OpAddSpaces); }
void StripComment(NcBuffer& buffer, param_rec& rec) { Run(buffer, rec, OpStripComment); }

} // namespace tw
