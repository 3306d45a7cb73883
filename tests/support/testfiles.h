// Whole files in tests: the bytes a command wrote, and fixtures written before it runs.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tw::test {

// The bytes of [path]; empty when it cannot be read.
inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces [path] (and makes its folder) with [bytes]; a file that cannot be written
// fails the test.
inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
}

// A test with a folder of its own, removed afterwards, for the files it reads.
class TempFilesTest : public ::testing::Test {
protected:
    // Writes [bytes] as [name] in the folder and returns its path.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = mDir.filePath(name);
        writeBytes(path, bytes);
        return path;
    }
    QTemporaryDir mDir;
};

} // namespace tw::test
