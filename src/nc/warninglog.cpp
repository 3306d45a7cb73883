#include "nc/warninglog.h"

#include "nc/bufferops.h"
#include "nc/ncbuffer.h"

namespace tw {

QString NcWarning::text() const
{
    return WarningTitle(kind) + QStringLiteral(": ") + detail;
}

void WarningLog::clear()
{
    *this = WarningLog();
}

void WarningLog::add(int line, const WordFindings& findings)
{
    for (const WordFinding& f : findings) {
        const qint64 key = (qint64(line) << 8) | qint64(f.kind);
        const auto found = mIndex.constFind(key);
        if (found == mIndex.cend()) {
            mIndex.insert(key, mEntries.size());
            mEntries.append({line, f.kind, f.detail});
            ++mCounts[size_t(f.kind)];
            continue;
        }
        JoinDetail(mEntries[*found].detail, f.detail);
    }
}

bool WarningLog::absoluteOn(const NcBuffer& buffer, int line, QStringView text)
{
    if (line < mModeLine) {
        mModeLine = 1;
        mModeAbsolute = true;
    }
    const int last = std::min(line, buffer.lineCount() + 1);
    for (; mModeLine < last; ++mModeLine) {
        if (const int mode = DistanceModeOf(buffer.lineText(mModeLine - 1)))
            mModeAbsolute = mode > 0;
    }
    const int own = DistanceModeOf(text);
    return own != 0 ? own > 0 : mModeAbsolute;
}

void WarningLog::noteLineText(int line, const QString& text)
{
    mTextLine = line;
    mText = text;
}

int WarningLog::lineOfText(const QString& text) const
{
    return mTextLine > 0 && text == mText ? mTextLine : 0;
}

} // namespace tw
