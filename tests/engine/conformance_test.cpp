// Runs every program of tests/engine/pascal through the engine and compares its
// output with the expected file next to it, which Free Pascal produced from the
// same source (regen_expected.sh). The Basic programs have their own test in basic/.
#include "outputhost.h"
#include "qstring_print.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tw::script;

namespace {

struct Case {
    QString source;
    Language language;
};

std::vector<Case> cases()
{
    std::vector<Case> out;
    const QString root = QStringLiteral(TW_ENGINE_TEST_DIR);
    QDir d(root + QStringLiteral("/pascal"));
    for (const QString& f : d.entryList({QStringLiteral("*.psc")}, QDir::Files, QDir::Name))
        out.push_back(Case{d.filePath(f), Language::Pascal});
    return out;
}

QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}

TEST(EngineConformance, EveryProgramPrintsItsExpectedOutput)
{
    const auto all = cases();
    ASSERT_FALSE(all.empty());
    for (const Case& c : all) {
        SCOPED_TRACE(c.source.toStdString());
        QFileInfo fi(c.source);
        const QString expectedPath = fi.path() + u'/' + fi.completeBaseName() + QStringLiteral(".out");
        ASSERT_TRUE(QFileInfo::exists(expectedPath)) << "missing expected output";
        tw::test::OutputHost host;
        Engine engine;
        engine.setHost(&host);
        ASSERT_TRUE(engine.compile({SourceUnit{fi.completeBaseName(), readText(c.source), c.language}}))
            << engine.lastError()->message.toStdString() << " at line " << engine.lastError()->line;
        EXPECT_TRUE(engine.run()) << engine.lastError()->message.toStdString() << " at line "
                                  << engine.lastError()->line;
        EXPECT_EQ(host.output.toStdString(), readText(expectedPath).toStdString());
    }
}

} // namespace
