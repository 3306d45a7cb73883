// Progress of long work on an NC program: loading and saving a file, a range
// operation over many selected lines. The work reports how far it has come, often and
// cheaply; a Progress decides what to show and when (the window's status bar once the
// work has taken half a second, the headless runner's standard error with
// --progress).
//
// The user may ask to stop. Work started as stoppable (a load from the menu: the
// previous program stays) gives up then by throwing Cancelled and leaves everything
// as it was before it began; other work (a range operation inside a script
// statement) carries on to its end.
#pragma once

#include "words/operror.h"

#include <QString>

namespace tw {

class Progress {
public:
    virtual ~Progress() = default;

    // A piece of work, named for the user ("Loading part.nc"), begins or ends. Work
    // begun inside another is a part of it: only the outermost is shown, and only
    // the outermost says whether the work may be stopped.
    void begin(const QString& task, bool stoppable);
    void end();
    bool active() const { return mDepth > 0; }
    bool stoppable() const { return mDepth > 0 && mStoppable; }

    // [done] of [total] units of the current part are done (see ProgressPart).
    // Returns false when the user asked to stop and the work may stop.
    bool advance(qint64 done, qint64 total);

protected:
    virtual void started(const QString& task, bool stoppable) = 0;
    // [fraction] (0 to 1) of the whole task is done; false: the user asked to stop.
    virtual bool reached(double fraction) = 0;
    virtual void finished() = 0;

private:
    friend class ProgressPart;
    int mDepth = 0;
    bool mStoppable = false;
    // The share of the whole task that the current part fills.
    double mFrom = 0;
    double mTo = 1;
};

// A task from construction to destruction; [progress] may be null.
class ProgressTask {
public:
    ProgressTask(Progress* progress, const QString& task, bool stoppable = false)
        : mProgress(progress)
    {
        if (mProgress)
            mProgress->begin(task, stoppable);
    }
    ~ProgressTask()
    {
        if (mProgress)
            mProgress->end();
    }
    ProgressTask(const ProgressTask&) = delete;
    ProgressTask& operator=(const ProgressTask&) = delete;

private:
    Progress* mProgress;
};

// While it lives, the reports of the work fill the share [from, to] (fractions) of
// the part around it; [progress] may be null.
class ProgressPart {
public:
    ProgressPart(Progress* progress, double from, double to);
    ~ProgressPart();
    ProgressPart(const ProgressPart&) = delete;
    ProgressPart& operator=(const ProgressPart&) = delete;

    // Progress::advance; true without a Progress.
    bool advance(qint64 done, qint64 total) const { return !mProgress || mProgress->advance(done, total); }

private:
    Progress* mProgress;
    double mOuterFrom = 0;
    double mOuterTo = 1;
};

// Thrown by stoppable work that stopped because the user asked it to. The work has
// left everything as it was; the caller says what was not done.
class Cancelled : public OpError {
public:
    Cancelled()
        : OpError(QStringLiteral("Stopped by the user")) {}
};

} // namespace tw
