// The IDE engine as a model, without a widget: project handling, unsaved changes,
// run control, breakpoints and watches, with a plain view of the active unit.
#include "engine/engine.h"
#include "ide/idedialogs.h"
#include "ide/ideengine.h"
#include "ide/project.h"
#include "ide/unitview.h"
#include "loopunit.h"
#include "outputhost.h"
#include "qstring_print.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tw::ide;
using tw::ide::test::kLoop;
using tw::script::DebugState;
using tw::script::Language;

namespace {

// A pause waits in an event loop: the tests need a core application, no more.
class CoreApplication : public ::testing::Environment {
public:
    // argc and argv are static because QCoreApplication keeps references to them for its whole
    // life; no second application is made if one already exists.
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "ide_model_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) mApp = std::make_unique<QCoreApplication>(argc, argv);
    }
    // Destroys the application this environment made, if it made one.
    void TearDown() override { mApp.reset(); }

private:
    std::unique_ptr<QCoreApplication> mApp;
};
// Google Test takes ownership of the environment; registering it at static initialization makes it
// set up before any test runs.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new CoreApplication);

// The view of the active unit as plain data, with a log of what the engine marked.
class PlainView : public UnitView {
public:
    QString text;
    bool present = false;
    bool modified = false;
    int caret = 1;
    QList<int> breakpoints;
    QStringList marks;

    void showUnitText(Language, const QString& t, bool m, bool p) override
    {
        text = t;
        modified = m;
        present = p;
    }
    QString unitText() const override { return text; }
    // Counts newlines plus one, so a text ending in a newline has a trailing empty line: kLoop
    // counts 8.
    int unitLineCount() const override { return int(text.count(u'\n')) + 1; }
    bool unitModified() const override { return modified; }
    void setUnitModified(bool m) override { modified = m; }
    int unitCaretLine() const override { return caret; }
    QList<int> markedBreakpoints() const override { return breakpoints; }
    void markBreakpoints(const QList<int>& lines) override { breakpoints = lines; }
    // Only positive lines are logged, so clearing the execution line adds nothing and marks lists
    // just the real stops.
    void markExecutionLine(int line) override
    {
        if (line > 0) marks << QStringLiteral("exec %1").arg(line);
    }
    void markError(int line, int column, const QString& message) override
    {
        marks << QStringLiteral("error %1:%2 %3").arg(line).arg(column).arg(message);
    }
    void clearErrorMark() override {}
};

// ide is declared after engine, so it is constructed with a live engine.
struct ModelFixture {
    tw::script::Engine engine;
    tw::test::OutputHost host;
    PlainView view;
    IdeEngine ide{engine};

    ModelFixture()
    {
        engine.setHost(&host);
        ide.setUnitView(&view);
    }
    // Detaches the host here because members are destroyed in reverse order, so host is gone
    // before engine.
    ~ModelFixture() { engine.setHost(nullptr); }

    // Types [text] into the view as the user would.
    void type(const QString& text)
    {
        // Sets the text and flag before notifying the engine, because the engine may read the
        // view's text when it is told.
        view.text = text;
        view.modified = true;
        ide.activeModifiedChanged(true);
    }
};

} // namespace

TEST(IdeModel, TextTypedInTheViewIsWhatRunsSavesAndSwitchesAway)
{
    QTemporaryDir tmp;
    ModelFixture fx;
    ProjectFile* main = fx.ide.NewUnit(Language::Pascal);
    EXPECT_TRUE(fx.view.present);
    EXPECT_EQ(fx.view.text, main->text);
    EXPECT_FALSE(fx.ide.anyModified());

    QSignalSpy modified(&fx.ide, &IdeEngine::modifiedChanged);
    fx.type(QStringLiteral("begin\n  WriteLn('typed');\nend.\n"));
    // Typing into an unmodified unit emits modifiedChanged exactly once.
    EXPECT_EQ(modified.count(), 1);
    EXPECT_TRUE(fx.ide.isModified(main));
    EXPECT_TRUE(fx.ide.anyModified());

    // The run uses the view's typed text, not the template the unit started with.
    EXPECT_TRUE(fx.ide.RunProject());
    EXPECT_EQ(fx.host.output, QStringLiteral("typed\n"));

    // Another unit becomes active: the main unit keeps the typed text and its flag.
    ProjectFile* other = fx.ide.NewUnit(Language::Basic);
    EXPECT_EQ(main->text, QStringLiteral("begin\n  WriteLn('typed');\nend.\n"));
    EXPECT_TRUE(fx.ide.isModified(main));
    EXPECT_FALSE(fx.ide.isModified(other));

    fx.ide.setActiveFile(main);
    ASSERT_TRUE(fx.ide.saveActiveFileAs(tmp.filePath(QStringLiteral("Main.psc"))));
    EXPECT_FALSE(fx.view.modified);
    EXPECT_FALSE(fx.ide.isModified(main));
    EXPECT_FALSE(fx.ide.anyModified());

    // Without a view the texts live in the files.
    fx.ide.setUnitView(nullptr);
    EXPECT_EQ(fx.ide.activeText(), QStringLiteral("begin\n  WriteLn('typed');\nend.\n"));
    fx.ide.markActiveModified();
    EXPECT_TRUE(fx.ide.isModified(main));
}

TEST(IdeModel, ErrorsAreMarkedAtTheirLineAndColumnInTheirUnit)
{
    struct Case { const char* name; QString text; QString mark; bool compile; };
    const Case cases[] = {
        {"compile error", QStringLiteral("begin\n  WriteLn(1 +);\nend.\n"), QStringLiteral("error 2:14 "), true},
        {"run-time error", QStringLiteral("var a: Integer;\nbegin\n  a := 0;\n  WriteLn(1 div a);\nend.\n"),
         QStringLiteral("error 4:0 "), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture fx;
        fx.ide.NewUnit(Language::Pascal);
        fx.type(c.text);
        QList<tw::script::ScriptFailure> failures;
        QObject::connect(&fx.ide, &IdeEngine::scriptFailed, [&](const tw::script::ScriptFailure& f) { failures << f; });
        EXPECT_FALSE(fx.ide.RunProject());
        ASSERT_EQ(failures.size(), 1);
        EXPECT_EQ(failures[0].compileTime, c.compile);
        ASSERT_EQ(fx.view.marks.size(), 1) << fx.view.marks.join(u'|').toStdString();
        EXPECT_TRUE(fx.view.marks[0].startsWith(c.mark)) << fx.view.marks[0].toStdString();
        EXPECT_FALSE(fx.ide.lastError().isEmpty());
    }
}

TEST(IdeModel, BreakpointsAndWatchesWithoutAWidget)
{
    ModelFixture fx;
    fx.ide.NewUnit(Language::Pascal);
    fx.type(kLoop);
    // DebugToggleBreak returns the line it set, 0 when it removed a breakpoint, and -1 for a line
    // beyond the unit; an argument of -1 means the caret line.
    EXPECT_EQ(fx.ide.DebugToggleBreak(5), 5);
    EXPECT_EQ(fx.view.breakpoints, QList<int>{5});
    fx.view.caret = 6;
    EXPECT_EQ(fx.ide.DebugToggleBreak(-1), 6);   // the caret line
    EXPECT_EQ(fx.ide.DebugToggleBreak(6), 0);
    EXPECT_EQ(fx.ide.DebugToggleBreak(99), -1);   // past the last line

    // Blank expressions add no watch; an expression is kept trimmed.
    for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral("\t\n")})
        EXPECT_EQ(fx.ide.addWatch(blank), -1);
    // addWatch returns the new watch's index, or -1 for a blank expression.
    EXPECT_EQ(fx.ide.addWatch(QStringLiteral(" s ")), 0);
    EXPECT_EQ(fx.ide.addWatch(QStringLiteral("i * 10")), 1);
    EXPECT_EQ(fx.ide.watchCount(), 2);
    EXPECT_EQ(fx.ide.watch(0)->Expression, QStringLiteral("s"));

    QStringList seen;
    QObject::connect(&fx.ide, &IdeEngine::paused, [&] {
        seen << QStringLiteral("s=%1 i*10=%2 stale=%3")
                    .arg(fx.ide.watch(0)->result.text, fx.ide.watch(1)->result.text)
                    .arg(fx.ide.watchesStale());
        if (seen.size() == 2) fx.ide.setWatchEnabled(1, false);
        QTimer::singleShot(0, [&] { fx.ide.RunProject(); });
    });
    EXPECT_TRUE(fx.ide.RunProject());
    EXPECT_EQ(seen, (QStringList{QStringLiteral("s=0 i*10=10 stale=0"), QStringLiteral("s=1 i*10=20 stale=0"),
                                 QStringLiteral("s=3 i*10= stale=0")}));
    EXPECT_EQ(fx.host.output, QStringLiteral("6\n"));
    // One "exec 5" for each pause; the clear at the end of the run is not logged.
    EXPECT_EQ(fx.view.marks, (QStringList{QStringLiteral("exec 5"), QStringLiteral("exec 5"), QStringLiteral("exec 5")}));
    // The run has ended: the values of its last pause are stale, not current.
    EXPECT_TRUE(fx.ide.watchesStale());
    EXPECT_EQ(fx.ide.watch(0)->result.text, QStringLiteral("3"));
    EXPECT_FALSE(fx.ide.watch(1)->Enabled);

    fx.ide.uncheckAllWatches();
    EXPECT_FALSE(fx.ide.watch(0)->Enabled);
    fx.ide.removeWatch(0);
    // Removing index 0 shifts the remaining watch down to index 0.
    EXPECT_EQ(fx.ide.watch(0)->Expression, QStringLiteral("i * 10"));
    fx.ide.clearWatches();
    EXPECT_EQ(fx.ide.watchCount(), 0);
}

TEST(IdeModel, ResetDuringAPauseEndsTheRunAndClearsTheExecutionLine)
{
    ModelFixture fx;
    fx.ide.NewUnit(Language::Pascal);
    fx.type(kLoop);
    QList<bool> running;
    QObject::connect(&fx.ide, &IdeEngine::runningChanged, [&](bool r) { running << r; });
    // The reset is queued so that it runs inside the pause's event loop after the handler returns.
    QObject::connect(&fx.ide, &IdeEngine::paused, [&] { QTimer::singleShot(0, [&] { fx.ide.DebugReset(); }); });
    // Trace Into stops before any output; the call returns only once the reset has ended the run.
    fx.ide.DebugTraceInto();
    EXPECT_FALSE(fx.ide.isRunning());
    EXPECT_EQ(fx.ide.debugger().state(), DebugState::Idle);
    EXPECT_EQ(running, (QList<bool>{true, false}));
    EXPECT_TRUE(fx.host.output.isEmpty());
}

// Project files are read by the one rule of unit files: a project written in an 8-bit
// code page names the same units as one written in UTF-8.
TEST(IdeModel, ProjectFilesFollowTheEncodingRuleOfUnitFiles)
{
    const QString text = QStringLiteral("[Project]\r\nName=Fr\u00e4se\r\nMain=1\r\n[Units]\r\n1=\u00dcbung.psc\r\n");
    // Builds UTF-16 little-endian bytes after the FF FE mark, low byte first for each character.
    QByteArray utf16 = QByteArray("\xFF\xFE");
    for (QChar c : text) utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    struct Case { const char* name; QByteArray bytes; };
    const Case cases[] = {
        {"utf-8", text.toUtf8()},
        {"utf-8 with mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"utf-16 with mark", utf16},
        {"windows-1252", text.toLatin1()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectListing listing;
        QString error;
        ASSERT_TRUE(readProjectListing(c.bytes, listing, error)) << error.toStdString();
        EXPECT_EQ(listing.name, QStringLiteral("Fr\u00e4se"));
        EXPECT_EQ(listing.units, QStringList{QStringLiteral("\u00dcbung.psc")});
    }
    // What the workbench writes reads back the same.
    ProjectListing written;
    written.name = QStringLiteral("Fr\u00e4se");
    written.units << QStringLiteral("\u00dcbung.psc");
    ProjectListing again;
    QString error;
    // Writing a listing and reading it back must give the same units.
    ASSERT_TRUE(readProjectListing(writeProjectListing(written), again, error));
    EXPECT_EQ(again.units, written.units);
    // A mark that the bytes then break is an error that says so.
    EXPECT_FALSE(readProjectListing(QByteArray("\xEF\xBB\xBF[Project]\xFF\r\n"), again, error));
    EXPECT_TRUE(error.contains(QStringLiteral("UTF-8"))) << error.toStdString();
}
