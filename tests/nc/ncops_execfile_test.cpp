// ExecuteFile: programs start with the parameter as one argument and no shell;
// anything else goes to the host's document opener.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "nc/execfile.h"
#include "nc/opshost.h"

using namespace tw;

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : mName(name), mHad(qEnvironmentVariableIsSet(name)), mOld(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (mHad)
            qputenv(mName, mOld);
        else
            qunsetenv(mName);
    }

private:
    const char* mName;
    bool mHad;
    QByteArray mOld;
};

// The arguments the probe program recorded in [path], waiting up to 20 s for it.
std::optional<QStringList> WaitForProbeRecord(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(path)) {
        if (timer.elapsed() > 20000)
            return std::nullopt;
        QThread::msleep(10);
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QList<QByteArray> items = f.readAll().split('\0');
    items.removeLast(); // after the last NUL
    QStringList args;
    for (qsizetype i = 1; i < items.size(); ++i)
        args << QString::fromUtf8(items[i]);
    EXPECT_EQ(items.value(0).toInt(), args.size());
    return args;
}

struct ExecuteFileTest : ::testing::Test {
    QTemporaryDir dir;
    QString toolsDir;
    QString probe; // a copy of the probe program in a folder whose name has a space
    HeadlessHost host;
    QStringList opened;

    void SetUp() override
    {
        toolsDir = dir.filePath("my tools");
        ASSERT_TRUE(QDir().mkpath(toolsDir));
        probe = toolsDir + "/probe";
        ASSERT_TRUE(QFile::copy(TW_ARGV_PROBE, probe));
        host.setDocumentOpener([this](const QString& p) { opened << p; });
    }
};

} // namespace

#ifndef Q_OS_WIN
TEST_F(ExecuteFileTest, ParamArrivesAsOneArgumentUnchanged)
{
    const QString pwned = dir.filePath("pwned");
    const QString params[] = {
        "C:\\a b.txt",
        "",
        "\"already quoted\"",
        "a \"b\" c; touch " + pwned + " & echo $HOME | cat > " + pwned + " `touch " + pwned + "`",
        "$(touch " + pwned + ") *.nc ' \\ \t end",
        QString::fromUtf8("Ø10 µm"),
    };
    int n = 0;
    for (const QString& param : params) {
        const QString out = dir.filePath(QString("record%1").arg(n++));
        ScopedEnv env("TW_ARGV_PROBE_OUT", QFile::encodeName(out));
        ExecuteFile(host, probe, param);
        const std::optional<QStringList> args = WaitForProbeRecord(out);
        ASSERT_TRUE(args.has_value()) << "the program did not run for " << param.toStdString();
        EXPECT_EQ(*args, QStringList{param});
    }
    EXPECT_FALSE(QFile::exists(pwned)) << "a shell interpreted the parameter";
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ExecuteFileTest, BareNameIsFoundOnTheSearchPath)
{
    const QString out = dir.filePath("record");
    ScopedEnv env("TW_ARGV_PROBE_OUT", QFile::encodeName(out));
    ScopedEnv path("PATH", QFile::encodeName(toolsDir) + ":" + qgetenv("PATH"));
    EXPECT_EQ(ProgramPath("probe"), QFileInfo(probe).absoluteFilePath());
    ExecuteFile(host, "probe", "job 1.nc");
    const std::optional<QStringList> args = WaitForProbeRecord(out);
    ASSERT_TRUE(args.has_value());
    EXPECT_EQ(*args, QStringList{"job 1.nc"});
}

TEST_F(ExecuteFileTest, WhatCountsAsAProgram)
{
    const QString text = dir.filePath("notes.txt");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
    }
    struct Case {
        QString name;
        QString program;
    };
    const Case cases[] = {
        {probe, QFileInfo(probe).absoluteFilePath()},
        {text, ""},                    // no executable permission
        {toolsDir, ""},                // a folder
        {dir.filePath("missing"), ""}, // nothing there
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgramPath(c.name), c.program) << c.name.toStdString();
}
#endif

TEST_F(ExecuteFileTest, OtherNamesGoToTheDocumentOpener)
{
    const QString doc = dir.filePath("setup sheet.txt");
    {
        QFile f(doc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("text");
    }
    ExecuteFile(host, doc, "ignored");
    ExecuteFile(host, "https://example.com/manual", "");
    ExecuteFile(host, "--help", ""); // would be read as an option by the opener
    ExecuteFile(host, "", "");
    EXPECT_EQ(opened, (QStringList{QFileInfo(doc).absoluteFilePath(), "https://example.com/manual"}));
}
