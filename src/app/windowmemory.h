// What the main window remembers from one start to the next: the last eight
// projects, units and NC files opened or saved, the window's size and place, and the
// places of its splitters. Kept in TapewrightWindow.ini in the user files folder,
// apart from the settings file, whose layout is fixed.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tw::app {

class WindowMemory {
public:
    enum class Kind { Project, Unit, NcFile };
    // How many files each recent list keeps.
    static constexpr int kRecentCount = 8;

    // [iniPath]: the file the memory is kept in; empty keeps it for this run only.
    explicit WindowMemory(QString iniPath);

    // Newest first, at most kRecentCount.
    QStringList recent(Kind kind) const;
    // Puts [path] (made absolute) at the head of its list, once.
    void noteUsed(Kind kind, const QString& path);
    void forget(Kind kind, const QString& path);

    // Empty when nothing was kept yet (the first start keeps the design layout).
    QByteArray geometry() const { return mGeometry; }
    void setGeometry(const QByteArray& geometry);
    QList<int> splitterSizes(const QString& name) const;
    void setSplitterSizes(const QString& name, const QList<int>& sizes);

    QString iniPath() const { return mIniPath; }

private:
    void load();
    void save() const;

    QString mIniPath;
    QStringList mRecent[3];
    QByteArray mGeometry;
    QStringList mSplitterNames;
    QList<QList<int>> mSplitterSizes;
};

// The memory file in [userFilesFolder] (which ends with a separator).
QString windowMemoryFilePath(const QString& userFilesFolder);

} // namespace tw::app
