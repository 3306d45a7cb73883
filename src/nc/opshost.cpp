#include "nc/opshost.h"

#include <QProcess>

#include <cstdio>
#include <stdexcept>

namespace tw {

static void WriteToStderr(const char* prefix, const QString& text)
{
    const QByteArray line = prefix + text.toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

HeadlessHost::HeadlessHost(NcBuffer* buffer)
    : mBuffer(buffer), mFolderList(std::make_unique<DirFolderList>())
{
}

HeadlessHost::~HeadlessHost() = default;

NcBuffer& HeadlessHost::ncBuffer()
{
    if (!mBuffer)
        throw std::logic_error("HeadlessHost: no NC program buffer was given");
    return *mBuffer;
}

void HeadlessHost::setFolderList(std::unique_ptr<FolderList> list)
{
    mFolderList = list ? std::move(list) : std::make_unique<DirFolderList>();
}

void HeadlessHost::setStatusText(const QString& text)
{
    mStatus = text;
    if (mStatusSink)
        mStatusSink(text);
    else
        WriteToStderr("status: ", text);
}

StopAnswer HeadlessHost::askStop(const QString& message)
{
    if (mStopSink)
        mStopSink(message);
    else
        WriteToStderr("stop: ", message);
    return mStopAnswer;
}

void HeadlessHost::requestDebugReset()
{
    if (mDebugReset)
        mDebugReset();
}

void HeadlessHost::setUserFilesFolder(const QString& folder)
{
    mUserFiles = folder;
    if (!mUserFiles.isEmpty() && !mUserFiles.endsWith(QLatin1Char('/'))
        && !mUserFiles.endsWith(QLatin1Char('\\')))
        mUserFiles += QLatin1Char('/');
}

void HeadlessHost::openDocument(const QString& path)
{
    if (mOpener) {
        mOpener(path);
        return;
    }
    // The path goes to the opener as one argument; no shell sees it.
#if defined(Q_OS_WIN)
    QProcess::startDetached(QStringLiteral("explorer.exe"), {path});
#elif defined(Q_OS_MACOS)
    QProcess::startDetached(QStringLiteral("open"), {path});
#else
    QProcess::startDetached(QStringLiteral("xdg-open"), {path});
#endif
}

} // namespace tw
