#include "app/windowmemory.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace tw::app {

namespace {

const char* const kRecentKeys[] = {"RecentProjects", "RecentUnits", "RecentNcFiles"};

} // namespace

QString windowMemoryFilePath(const QString& userFilesFolder)
{
    return userFilesFolder + QStringLiteral("TapewrightWindow.ini");
}

WindowMemory::WindowMemory(QString iniPath) : mIniPath(std::move(iniPath))
{
    load();
}

void WindowMemory::load()
{
    if (mIniPath.isEmpty())
        return;
    QSettings ini(mIniPath, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Recent"));
    for (int k = 0; k < 3; ++k) {
        const QStringList list = ini.value(QLatin1String(kRecentKeys[k])).toStringList();
        mRecent[k] = list.mid(0, kRecentCount);
    }
    ini.endGroup();
    ini.beginGroup(QStringLiteral("Window"));
    mGeometry = ini.value(QStringLiteral("Geometry")).toByteArray();
    ini.beginGroup(QStringLiteral("Splitters"));
    for (const QString& name : ini.childKeys()) {
        QList<int> sizes;
        bool ok = true;
        for (const QString& part : ini.value(name).toString().split(u',', Qt::SkipEmptyParts)) {
            const int v = part.trimmed().toInt(&ok);
            if (!ok || v < 0)
                break;
            sizes << v;
        }
        // A hand-edited or damaged entry is ignored: the design layout stays.
        if (ok && !sizes.isEmpty()) {
            mSplitterNames << name;
            mSplitterSizes << sizes;
        }
    }
}

void WindowMemory::save() const
{
    if (mIniPath.isEmpty())
        return;
    QSettings ini(mIniPath, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Recent"));
    for (int k = 0; k < 3; ++k)
        ini.setValue(QLatin1String(kRecentKeys[k]), mRecent[k]);
    ini.endGroup();
    ini.beginGroup(QStringLiteral("Window"));
    if (!mGeometry.isEmpty())
        ini.setValue(QStringLiteral("Geometry"), mGeometry);
    ini.beginGroup(QStringLiteral("Splitters"));
    for (qsizetype i = 0; i < mSplitterNames.size(); ++i) {
        QStringList parts;
        for (int v : mSplitterSizes.at(i))
            parts << QString::number(v);
        ini.setValue(mSplitterNames.at(i), parts.join(u','));
    }
    // The memory is a convenience: a file that cannot be written costs the user the
    // recent lists of the next start, nothing more.
    ini.sync();
}

QStringList WindowMemory::recent(Kind kind) const
{
    return mRecent[int(kind)];
}

void WindowMemory::noteUsed(Kind kind, const QString& path)
{
    if (path.isEmpty())
        return;
    const QString full = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList& list = mRecent[int(kind)];
    list.removeAll(full);
    list.prepend(full);
    while (list.size() > kRecentCount)
        list.removeLast();
    save();
}

void WindowMemory::forget(Kind kind, const QString& path)
{
    if (mRecent[int(kind)].removeAll(QDir::cleanPath(QFileInfo(path).absoluteFilePath())) > 0)
        save();
}

void WindowMemory::setGeometry(const QByteArray& geometry)
{
    mGeometry = geometry;
    save();
}

QList<int> WindowMemory::splitterSizes(const QString& name) const
{
    const qsizetype i = mSplitterNames.indexOf(name);
    return i < 0 ? QList<int>() : mSplitterSizes.at(i);
}

void WindowMemory::setSplitterSizes(const QString& name, const QList<int>& sizes)
{
    const qsizetype i = mSplitterNames.indexOf(name);
    if (i < 0) {
        mSplitterNames << name;
        mSplitterSizes << sizes;
    } else {
        mSplitterSizes[i] = sizes;
    }
    save();
}

} // namespace tw::app
