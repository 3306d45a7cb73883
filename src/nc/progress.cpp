#include "nc/progress.h"

#include <algorithm>

namespace tw {

void Progress::begin(const QString& task, bool stoppable)
{
    if (mDepth++ > 0)
        return;
    mStoppable = stoppable;
    mFrom = 0;
    mTo = 1;
    started(task, stoppable);
}

void Progress::end()
{
    if (mDepth == 0 || --mDepth > 0)
        return;
    mStoppable = false;
    finished();
}

bool Progress::advance(qint64 done, qint64 total)
{
    if (mDepth == 0)
        return true;
    const double part = total > 0 ? std::clamp(double(done) / double(total), 0.0, 1.0) : 1.0;
    const bool goOn = reached(mFrom + (mTo - mFrom) * part);
    return goOn || !mStoppable;
}

ProgressPart::ProgressPart(Progress* progress, double from, double to)
    : mProgress(progress)
{
    if (!mProgress)
        return;
    mOuterFrom = mProgress->mFrom;
    mOuterTo = mProgress->mTo;
    const double width = mOuterTo - mOuterFrom;
    mProgress->mFrom = mOuterFrom + width * from;
    mProgress->mTo = mOuterFrom + width * to;
}

ProgressPart::~ProgressPart()
{
    if (!mProgress)
        return;
    mProgress->mFrom = mOuterFrom;
    mProgress->mTo = mOuterTo;
}

} // namespace tw
