// Every method and property of the TapewrightOps library called from a script, one
// row each: the script (Pascal or Basic, plain or qualified with the library name)
// and what it must leave behind: its output, the NC program lines, the caret and
// selection, the status text, the print buffer and the files it wrote. The errors of
// the operations reach the script with their texts. Grouped by behaviour.
#include "scriptlib/tapewrightops.h"
#include "outputhost.h"

#include "engine/engine.h"
#include "nc/bufferops.h"
#include "nc/folderlist.h"
#include "nc/linestore.h"
#include "nc/opshost.h"
#include "qstring_print.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace tw;
using namespace tw::script;

QT_BEGIN_NAMESPACE
QT_END_NAMESPACE

namespace {

constexpr Language P = Language::Pascal;
constexpr Language B = Language::Basic;

using tw::test::OutputHost;

struct Methods;

// One call of a method and what it must leave behind. In every text, %D stands for
// the row's scratch folder (with a closing "/"). The buffer starts as kLines with the
// caret and the selection on line 1 (no lines at all when [empty] is set).
struct Row {
    const char* method;             // the table entry (or property) the row is about
    Language lang;
    const char* script;
    // WriteLn output, then every line of the print buffer followed by "\n", then, when
    // the run failed, "ERROR: " and the message.
    const char* output;
    const char* lines = nullptr;    // the buffer afterwards, lines joined by "|"; null: unchanged
    const char* place = nullptr;    // "caret selectStart selectEnd" afterwards (1-based); null: not checked
    const char* status = nullptr;   // the status text afterwards; null: must be empty
    bool empty = false;
    StopAnswer stop = StopAnswer::Abort;
    void (*check)(Methods&) = nullptr;  // further effects: files written, the folder list
};

const QStringList kLines = {QStringLiteral("N10 G01 X1 Y2 (FIRST)"), QStringLiteral("N20 G01 X2 Y3"),
                            QStringLiteral("N30 X3 Y4"), QStringLiteral("N40 M30")};

struct Methods : ::testing::Test {
    static void SetUpTestSuite()
    {
        LibraryRegistry::UnregisterAll();
        LibraryRegistry::RegisterLibrary<TatTapewrightOpsLibrary>(false);
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        OpsModule::instance().clearForTests();
        OpsModule::instance().setHost(&host);
        host.setUserFilesFolder(dir.path());
        host.setStopSink([this](const QString& s) { stopQuestions << s; });
        host.setDocumentOpener([this](const QString& s) { opened << s; });
        host.setStatusSink([](const QString&) {});
        engine = std::make_unique<Engine>();
        engine->setHost(&out);
        host.setDebugResetHandler([this] { engine->requestHalt(); });
        writeFile(QStringLiteral("part.nc"), "N1 X1\r\nN2\tY2\r\n");
        writeFile(QStringLiteral("bom.nc"), "\xEF\xBB\xBFN1 (\xC3\x84)\nN2\n");
        writeFile(QStringLiteral("empty.nc"), "");
    }
    void TearDown() override
    {
        OpsModule::instance().clearForTests();
        OpsModule::instance().setHost(nullptr);
    }

    QString folder() const { return dir.path() + u'/'; }
    QString expand(const char* text) const { return QString::fromUtf8(text).replace(QStringLiteral("%D"), folder()); }
    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readFile(const QString& name) const
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QString run(const QString& source, Language lang)
    {
        out.output.clear();
        if (!engine->compile({SourceUnit{QStringLiteral("Main"), source, lang}})) {
            const auto& d = engine->compileErrors();
            return QStringLiteral("COMPILE: ") + (d.empty() ? QString() : d.front().message);
        }
        const bool ok = engine->run();
        QString result = out.output;
        for (const QString& line : host.printBuffer().lines())
            result += line + u'\n';
        if (!ok)
            result += QStringLiteral("ERROR: ") + (engine->lastError() ? engine->lastError()->message : QString());
        return result;
    }

    void check(const Row& row)
    {
        SCOPED_TRACE(std::string(row.method) + ": " + row.script);
        buffer = LineStore(row.empty ? QStringList{} : kLines);
        host.setStopAnswer(row.stop);
        EXPECT_EQ(run(expand(row.script), row.lang), expand(row.output));
        EXPECT_EQ(buffer.lines().join(u'|'),
                  row.lines ? expand(row.lines) : (row.empty ? QString() : kLines.join(u'|')));
        if (row.place) {
            EXPECT_EQ(QStringLiteral("%1 %2 %3")
                          .arg(CurrentLineNum(buffer))
                          .arg(SelectStart(buffer))
                          .arg(SelectEnd(buffer)),
                      QString::fromLatin1(row.place));
        }
        EXPECT_EQ(host.statusText(), row.status ? expand(row.status) : QString());
        if (row.check)
            row.check(*this);
    }

    // Runs every row on a fresh state: the buffer, print buffer, status text, script
    // text file, folder list, globals and scratch folder of one row never reach the next.
    void checkAll(const std::vector<Row>& rows)
    {
        for (const Row& row : rows) {
            TearDown();
            host.printBuffer().clear();
            host.setStatusText(QString());
            host.setFolderList(std::make_unique<DirFolderList>());
            stopQuestions.clear();
            opened.clear();
            SetUp();
            check(row);
        }
    }

    QTemporaryDir dir;
    LineStore buffer;
    tw::HeadlessHost host{&buffer};
    OutputHost out;
    QStringList stopQuestions;
    QStringList opened;
    std::unique_ptr<Engine> engine;
};

// {===== The NC program buffer: lines, the current line, the selection, loading

const std::vector<Row> kBufferRows = {
    {"LineCount", P, "begin WriteLn(LineCount); AddLine('N50'); WriteLn(TapewrightOps.LineCount); end.", "4\n5\n",
     "N10 G01 X1 Y2 (FIRST)|N20 G01 X2 Y3|N30 X3 Y4|N40 M30|N50"},
    {"LineCount", B, "Print LineCount", "0\n", nullptr, nullptr, nullptr, true},
    {"CurrentLineNum", B, "GotoLine 3\nPrint CurrentLineNum", "3\n", nullptr, "3 3 3"},
    {"CurrentLine", P, "begin GotoLine(2); WriteLn(CurrentLine); end.", "N20 G01 X2 Y3\n"},
    {"CurrentLine", P, "begin WriteLn('[', CurrentLine, ']'); end.", "[]\n", nullptr, nullptr, nullptr, true},
    {"SetCurrentLine", P, "begin GotoLine(2); SetCurrentLine('G00'#9'X0'); end.", "",
     "N10 G01 X1 Y2 (FIRST)|G00    X0|N30 X3 Y4|N40 M30", "2 2 2"},
    {"SetCurrentLine", B, "SetCurrentLine \"X\"", "ERROR: List index out of bounds (0)", nullptr, nullptr, nullptr,
     true},
    {"GetIOLine", B, "GotoLine 4\nPrint TapewrightOps.GetIOLine", "N40 M30\n"},
    {"SetIOLine", P, "begin GotoLine(3); SetIOLine('N30 X0'#13#10'Y0'); end.", "",
     "N10 G01 X1 Y2 (FIRST)|N20 G01 X2 Y3|N30 X0\r\nY0|N40 M30", "3 3 3"},
    {"SetIOLine", P, "begin SetIOLine('X'); end.", "ERROR: List index out of bounds (0)", nullptr, nullptr, nullptr,
     true},
    {"GetLine", P, "begin WriteLn(GetLine(LineCount)); WriteLn(GetLine(LineCount + 1)); end.",
     "N40 M30\nERROR: List index out of bounds (4)"},
    {"GetLine", B, "Print GetLine(\"1,4\")", "N10 G01 X1 Y2 (FIRST)\n"},
    {"GetLine", P, "begin WriteLn(GetLine('one')); end.",
     "ERROR: Could not convert variant of type (String) into type (Integer)"},
    {"SetLine", B, "SetLine 2, \"A\" & vbCrLf & \"B\"\nSetLine 4, \"G01\" & vbTab & \"X1\"", "",
     "N10 G01 X1 Y2 (FIRST)|A\r\nB|N30 X3 Y4|G01    X1", "1 1 1"},
    {"SetLine", P, "begin SetLine(5, 'N50'); end.", "ERROR: List index out of bounds (4)"},
    {"SetLine", P, "begin SetLine(4000000000, 'N50'); end.",
     "ERROR: Could not convert variant of type (Int64) into type (Integer)"},
    {"GotoLine", P, "begin GotoLine(LineCount + 5); WriteLn(CurrentLineNum, ' ', SelectStart, ' ', SelectEnd); end.",
     "4 4 4\n", nullptr, "4 4 4"},
    {"GotoLine", B, "GotoLine 3\nGotoLine True\nPrint CurrentLineNum", "1\n", nullptr, "1 1 1"},
    {"GotoLine", P, "begin GotoLine(1); WriteLn(CurrentLineNum, ' ', LineCount); end.", "1 0\n", nullptr, nullptr,
     nullptr, true},
    {"GotoLine", P, "begin GotoLine(3); GotoLine(-2); end.", "ERROR: List index out of bounds (-3)", nullptr,
     "3 3 3"},
    {"IsFirstLine", P, "begin WriteLn(IsFirstLine); GotoLine(2); WriteLn(IsFirstLine); end.", "TRUE\nFALSE\n"},
    {"IsFirstLine", B, "Print IsFirstLine & \" \" & IsLastLine", "True False\n", nullptr, nullptr, nullptr, true},
    {"IsLastLine", B, "Print IsLastLine\nGotoLine 4\nPrint IsLastLine", "False\nTrue\n"},
    {"InsertLine", P, "begin GotoLine(3); SelectLines(1, 2); InsertLine('N25'#13#10'N26'); WriteLn(GetLine(3)); end.",
     "N25\n", "N10 G01 X1 Y2 (FIRST)|N20 G01 X2 Y3|N25|N26|N30 X3 Y4|N40 M30", "3 3 3"},
    {"InsertLine", B, "InsertLine \"%\"", "", "%", "1 1 1", nullptr, true},
    {"AddLine", B, "GotoLine 2\nAddLine \"N50\" & vbCrLf & \"N60\" & vbCr & \"N70\"", "",
     "N10 G01 X1 Y2 (FIRST)|N20 G01 X2 Y3|N30 X3 Y4|N40 M30|N50|N60|N70", "2 2 2"},
    {"AddLine", P, "begin AddLine('%'); AddLine('O1'); WriteLn(LineCount); end.", "2\n", "%|O1", nullptr, nullptr,
     true},
    {"SelectStart", P, "begin SelectLines(4, 2); WriteLn(SelectStart, ' ', SelectEnd, ' ', CurrentLineNum); end.",
     "4 2 1\n", nullptr, "1 4 2"},
    {"SelectEnd", B, "GotoLine 3\nSelectLines 2, 4\nPrint SelectStart & \"-\" & SelectEnd", "2-4\n", nullptr,
     "3 2 4"},
    {"SelectLines", P, "begin SelectLines(0, 2); end.", "ERROR: List index out of bounds (-1)"},
    {"SelectLines", B, "SelectLines 2, 5", "ERROR: List index out of bounds (4)"},
    {"SelectAll", B, "GotoLine 2\nTapewrightOps.SelectAll", "", nullptr, "2 1 4"},
    {"LoadFile", P, "begin SelectLines(2, 3); GotoLine(3); LoadFile('%Dpart.nc'); WriteLn(CurrentLineNum); end.",
     "1\n", "N1 X1|N2    Y2", "1 2 2", nullptr, false, StopAnswer::Abort,
     [](Methods& t) { EXPECT_EQ(t.buffer.ncTestFileName(), t.folder() + QStringLiteral("part.nc")); }},
    {"LoadFile", B, "LoadFile \"%Dbom.nc\"", "", "N1 (\u00C4)|N2"},
    {"LoadFile", P, "begin LoadFile('%Dempty.nc'); WriteLn(LineCount); end.", "1\n", ""},
    {"LoadFile", P, "begin GotoLine(3); LoadFile('%Dmissing.nc'); end.",
     "ERROR: Cannot open file \"%Dmissing.nc\". No such file or directory", nullptr, nullptr, nullptr, false,
     StopAnswer::Abort, [](Methods& t) { EXPECT_EQ(t.buffer.ncTestFileName(), QString()); }},
};

TEST_F(Methods, BufferLinesCaretAndSelection) { checkAll(kBufferRows); }

// {===== Line text: the string forms, the current-line readers, the value words

const std::vector<Row> kLineTextRows = {
    {"StripComment_S", P, "begin WriteLn('[', StripComment_S('G01 X1 (CUT) Y2'), ']'); end.", "[G01 X1  Y2]\n"},
    {"StripSpaces_S", B, "Print StripSpaces_S(\"G01 X1 (CUT A) Y2\")", "G01X1Y2(CUT A)\n"},
    {"GetComment_S", P, "begin WriteLn(GetComment_S('G01 (OPEN'), '|', GetComment_S('A)B(C)'), '|'); end.",
     "(OPEN||\n"},
    {"GetComment", B, "Print GetComment\nGotoLine 2\nPrint \"[\" & TapewrightOps.GetComment & \"]\"", "(FIRST)\n[]\n"},
    {"AddSpaces_S", P, "begin WriteLn(AddSpaces_S('G81X-4.65Y0Z-.1R.05F1.2')); end.", "G81 X-4.65 Y0 Z-.1 R.05 F1.2\n"},
    {"Rear_S", B, "Print Rear_S(\" M08\", \"G01 X1\") & \"|\" & Rear_S(1.5, \"X\")", "G01 X1 M08|X1.5\n"},
    {"Front_S", P, "begin WriteLn(Front_S('N10', 'G01'), '|', Front_S(Null, 'G01'), '|', Front_S(True, '')); end.",
     "N10G01|G01|True\n"},
    {"Remove_S", P, "begin WriteLn(Remove_S('X', 'G01 X1 (CUT) Y2')); WriteLn(Remove_S('X', 'G01X-1.5Y2')); end.",
     "G01  Y2(CUT)\nG0Y2\n"},
    {"GetValue_S", P, "begin WriteLn(GetValue_S('X', 'G01 X-4.65'):0:2, ' ', GetValue_S('Z', 'G01 X1'):0:4); end.",
     "-4.65 -9999.9999\n"},
    {"GetValue", B, "GotoLine 2\nPrint GetValue(\"Y\") * 2", "6\n"},
    {"HasAddress_S", B, "Print HasAddress_S(\"F\", \"G01 X1 (F2)\") & \" \" & HasAddress_S(\"X\", \"G01 X1\")",
     "False True\n"},
    {"HasAddress", P, "begin WriteLn(HasAddress('Y'), ' ', TapewrightOps.HasAddress('Z')); end.", "TRUE FALSE\n"},
    {"FormatNumber", P, "begin WriteLn(FormatNumber(2), ' ', FormatNumber(-0.12345), ' ', FormatNumber('1.5')); end.",
     "2.0 -0.1235 1.5\n"},
    // A Basic script sees the conversion error as VBScript names it.
    {"FormatNumber", B, "Print FormatNumber(\"1,5\")", "ERROR: Type mismatch"},
    {"ReplaceValue_S", P, "begin WriteLn(ReplaceValue_S('X', 2.5, 'G01 X1 Y2')); end.", "G01 X2.5 Y2\n"},
    {"Scale_S", B, "Print Scale_S(\"X\", 25.4, \"G01 X1 Y2\")", "G01 X25.4 Y2\n"},
    {"Offset_S", P, "begin WriteLn(Offset_S('Z', -0.5, 'G01 Z1 (Z2)')); end.", "G01 Z0.5 (Z2)\n"},
    {"Rotate_S", P, "begin WriteLn(Rotate_S(90, 'G01 X1 Y0')); end.", "G01 X0.0 Y1.0\n"},
    {"ChangeV_S", B, "Print ChangeV_S(\"T\", 1, 7, 0, \"T1 M06\")", "T7. M06\n"},
};

TEST_F(Methods, LineTextAndValueWords) { checkAll(kLineTextRows); }

// {===== Range operations: every selected line, in either order of the selection

const std::vector<Row> kRangeRows = {
    {"StripComment", P, "begin SelectLines(1, 2); StripComment; end.", "",
     "N10 G01 X1 Y2 |N20 G01 X2 Y3|N30 X3 Y4|N40 M30", "1 1 2"},
    {"StripSpaces", B, "SelectLines 2, 1\nStripSpaces", "",
     "N10G01X1Y2(FIRST)|N20G01X2Y3|N30 X3 Y4|N40 M30", "1 2 1"},
    {"AddSpaces", P, "begin SetLine(3, 'N30X3Y4'); SelectLines(3, 3); AddSpaces; end.", "",
     "N10 G01 X1 Y2 (FIRST)|N20 G01 X2 Y3|N30 X3 Y4|N40 M30"},
    {"Rear", B, "SelectLines 3, 4\nRear \" M08\"", "",
     "N10 G01 X1 Y2 (FIRST)|N20 G01 X2 Y3|N30 X3 Y4 M08|N40 M30 M08"},
    {"Front", P, "begin SelectAll; TapewrightOps.Front('/'); end.", "",
     "/N10 G01 X1 Y2 (FIRST)|/N20 G01 X2 Y3|/N30 X3 Y4|/N40 M30"},
    {"Remove", B, "SelectLines 1, 2\nRemove \"G\"", "", "N10 X1 Y2 (FIRST)|N20 X2 Y3|N30 X3 Y4|N40 M30"},
    {"Scale", P, "begin SelectLines(2, 3); Scale('X', '2'); end.", "",
     "N10 G01 X1 Y2 (FIRST)|N20 G01 X4. Y3|N30 X6. Y4|N40 M30"},
    {"Offset", B, "SelectLines 1, 3\nOffset \"Y\", -1", "", "N10 G01 X1 Y1. (FIRST)|N20 G01 X2 Y2.|N30 X3 Y3.|N40 M30"},
    {"Rotate", P, "begin SelectLines(3, 3); Rotate(180); end.", "",
     "N10 G01 X1 Y2 (FIRST)|N20 G01 X2 Y3|N30 X-3.0 Y-4.0|N40 M30"},
    {"Rotate", B, "SelectAll\nRotate Null", "ERROR: Type mismatch"},
    {"ReplaceValue", B, "SelectLines 4, 4\nPrint \"[\" & ReplaceValue(\"M\", 2) & \"]\"", "[]\n",
     "N10 G01 X1 Y2 (FIRST)|N20 G01 X2 Y3|N30 X3 Y4|N40 M2.0"},
    {"ChangeV", P, "begin SelectAll; ChangeV('X', 2, 5, 0); end.", "",
     "N10 G01 X1 Y2 (FIRST)|N20 G01 X5. Y3|N30 X3 Y4|N40 M30"},
};

TEST_F(Methods, RangeOperationsOverTheSelection) { checkAll(kRangeRows); }

// {===== Output: print buffer, status text, stopping, waiting, the machine link

const std::vector<Row> kOutputRows = {
    {"Print", P, "begin Print('A'#13#10'B'); TapewrightOps.Print(3); end.", "A\nB\n3\n"},
    {"ClearPrint", B, "Print \"A\"\nClearPrint\nPrint \"B\"", "B\n"},
    {"SavePrint", P, "begin Print('A'); Print('B'); SavePrint('out.txt'); SavePrint('%Dsub/out.txt'); end.",
     "A\nB\nERROR: Cannot create file \"%Dsub/out.txt\". No such file or directory", nullptr, nullptr, nullptr, false,
     StopAnswer::Abort, [](Methods& t) { EXPECT_EQ(t.readFile(QStringLiteral("out.txt")), QByteArray("A\r\nB\r\n")); }},
    {"SavePrint", B, "SavePrint \"%Dempty.txt\"", "", nullptr, nullptr, nullptr, false, StopAnswer::Abort,
     [](Methods& t) { EXPECT_EQ(t.readFile(QStringLiteral("empty.txt")), QByteArray()); }},
    {"Note", B, "Note \"first\"\nTapewrightOps.Note 42", "", nullptr, nullptr, "42"},
    {"TriggerAutoSave", P, "begin TriggerAutoSave('job.nc'); end.", "", nullptr, nullptr, "AutoSave:job.nc"},
    {"SendFile", B, "Print SendFile(\"job.nc\")", "True\n", nullptr, nullptr, "Sent file: job.nc"},
    {"Stop", P, "begin WriteLn('before'); Stop('Check tool'); WriteLn('after'); end.", "before\n", nullptr, nullptr,
     nullptr, false, StopAnswer::Abort,
     [](Methods& t) {
         EXPECT_EQ(t.stopQuestions, QStringList{QStringLiteral("Check tool")});
         EXPECT_TRUE(t.engine->wasHalted());
     }},
    {"Stop", B, "Stop \"Check tool\"\nPrint \"after\"", "after\n", nullptr, nullptr, nullptr, false,
     StopAnswer::Ignore, [](Methods& t) { EXPECT_EQ(t.stopQuestions.size(), 1); }},
    {"ScriptReset", P,
     "begin CreateFile('%Dreset.txt'); WriteToFile('kept'); ScriptReset; WriteToFile('never'); end.", "", nullptr,
     nullptr, nullptr, false, StopAnswer::Abort,
     [](Methods& t) {
         EXPECT_EQ(t.readFile(QStringLiteral("reset.txt")), QByteArray("kept\r\n"));
         EXPECT_EQ(OpsModule::instance().scriptFile().state(), ScriptTextFile::State::Closed);
     }},
    // Closing a file that is not open fails after the halt was requested: unhandled,
    // the error ends the run; handled, the halt does, and nothing after the call runs.
    {"ScriptReset", P, "begin ScriptReset; WriteLn('after'); end.", "ERROR: I/O error 103"},
    {"ScriptReset", B, "On Error Resume Next\nScriptReset\nPrint \"after\"", ""},
    {"Wait", P, "begin Wait(0); Wait(-5); Wait(20); WriteLn('waited'); end.", "waited\n"},
    {"GetMachineName", B, "Print GetMachineName", "Default\n"},
    // The machine-link operations take and convert their arguments and change nothing.
    {"Punch", P, "begin Punch; end.", ""},
    {"PunchLeader", B, "PunchLeader \"12\"", ""},
    {"PunchLeader", P, "begin PunchLeader('twelve'); end.",
     "ERROR: Could not convert variant of type (String) into type (Integer)"},
    {"PunchManRead", P, "begin PunchManRead('M00'); end.", ""},
    {"SendXon", B, "SendXon", ""},
    {"SendXoff", P, "begin TapewrightOps.SendXoff; end.", ""},
    {"Output", B, "Output \"G01\"", ""},
    {"Cancel", P, "begin Cancel; end.", ""},
};

TEST_F(Methods, OutputStatusStopAndLink) { checkAll(kOutputRows); }

// {===== The script text file and starting programs

const std::vector<Row> kFileRows = {
    {"CreateFile", P, "begin CreateFile('%Dlist.txt'); WriteToFile('G01 X1'); WriteToFile('M30'); CloseFile; end.", "",
     nullptr, nullptr, nullptr, false, StopAnswer::Abort,
     [](Methods& t) { EXPECT_EQ(t.readFile(QStringLiteral("list.txt")), QByteArray("G01 X1\r\nM30\r\n")); }},
    {"CreateFile", B, "CreateFile \"%Dpart.nc\"\nCloseFile", "", nullptr, nullptr, nullptr, false, StopAnswer::Abort,
     [](Methods& t) { EXPECT_EQ(t.readFile(QStringLiteral("part.nc")), QByteArray()); }},
    {"CreateFile", P, "begin CreateFile('%Dno/such/list.txt'); end.",
     "ERROR: Cannot create file \"%Dno/such/list.txt\". No such file or directory", nullptr, nullptr, nullptr, false,
     StopAnswer::Abort,
     [](Methods&) { EXPECT_EQ(OpsModule::instance().scriptFile().state(), ScriptTextFile::State::Closed); }},
    // A file still open when the handle is bound anew is written out and closed first.
    {"CreateFile", B, "CreateFile \"%Da.txt\"\nWriteToFile \"A\"\nCreateFile \"%Db.txt\"\nCloseFile", "", nullptr,
     nullptr, nullptr, false, StopAnswer::Abort,
     [](Methods& t) {
         EXPECT_EQ(t.readFile(QStringLiteral("a.txt")), QByteArray("A\r\n"));
         EXPECT_EQ(t.readFile(QStringLiteral("b.txt")), QByteArray());
     }},
    {"OpenFile", P, "begin OpenFile('%Dpart.nc'); WriteToFile('X'); end.", "ERROR: I/O error 105", nullptr, nullptr,
     nullptr, false, StopAnswer::Abort,
     [](Methods& t) { EXPECT_EQ(t.readFile(QStringLiteral("part.nc")), QByteArray("N1 X1\r\nN2\tY2\r\n")); }},
    {"OpenFile", B, "OpenFile \"%Dmissing.txt\"", "ERROR: Cannot open file \"%Dmissing.txt\". No such file or directory"},
    {"WriteToFile", P, "begin WriteToFile('X'); end.", "ERROR: I/O error 103"},
    {"WriteToFile", B,
     "On Error Resume Next\nWriteToFile \"X\"\nPrint Err.Description\nErr.Clear\nOpenFile \"%Dpart.nc\"\n"
     "WriteToFile \"X\"\nPrint Err.Description\nCloseFile",
     "I/O error 103\nI/O error 105\n"},
    {"CloseFile", P,
     "begin CreateFile('%Dc.txt'); TapewrightOps.CloseFile; try CloseFile; except on E: Exception do "
     "WriteLn(E.Message); end; end.",
     "I/O error 103\n"},
    {"ExecuteFile", P, "begin ExecuteFile('%Dpart.nc', 'a b'); end.", "", nullptr, nullptr, nullptr, false,
     StopAnswer::Abort, [](Methods& t) { EXPECT_EQ(t.opened, QStringList{t.folder() + QStringLiteral("part.nc")}); }},
    // A program gets Param as its one argument, spaces and quotes included, no shell.
    {"ExecuteFile", B, "ExecuteFile \"touch\", \"%Da \"\"b\"\" c.txt\"", "", nullptr, nullptr, nullptr, false,
     StopAnswer::Abort,
     [](Methods& t) {
         const QString made = t.folder() + QStringLiteral("a \"b\" c.txt");
         QElapsedTimer clock;
         clock.start();
         while (!QFileInfo::exists(made) && clock.elapsed() < 10000)
             QThread::msleep(10);
         EXPECT_TRUE(QFileInfo::exists(made));
         EXPECT_TRUE(t.opened.isEmpty());
     }},
    {"ExecuteFile", P, "begin ExecuteFile('%Dno-such-program', ''); WriteLn('on'); end.", "on\n", nullptr, nullptr,
     nullptr, false, StopAnswer::Abort, [](Methods& t) { EXPECT_EQ(t.opened.size(), 1); }},
};

TEST_F(Methods, ScriptTextFileAndPrograms) { checkAll(kFileRows); }

// {===== The folder list: parent entry, sub-folders, then the files of the mask

void makeFolder(Methods& t)
{
    QDir d(t.dir.path());
    d.mkpath(QStringLiteral("jobs/sub1"));
    d.mkpath(QStringLiteral("jobs/sub2"));
    d.mkpath(QStringLiteral("only/x"));
    for (const char* name : {"jobs/b.nc", "jobs/A.nc", "jobs/c.txt"})
        t.writeFile(QString::fromLatin1(name), "N1\n");
}

const std::vector<Row> kFolderRows = {
    {"SetListFolder", P, "begin WriteLn(SetListFolder('%Djobs'), ' ', SetListFolder('%Dnone')); end.", "TRUE FALSE\n"},
    {"ListFileCount", B, "SetListFolder \"%Djobs\"\nPrint ListFileCount", "6\n"},
    {"ListFileFilter", P, "begin SetListFolder('%Djobs'); ListFileFilter('*.nc'); WriteLn(ListFileCount); end.",
     "5\n"},
    {"FirstListFile", B, "SetListFolder \"%Djobs\"\nFirstListFile\nPrint FileNameFromList", "%Djobs/A.nc\n"},
    {"NextListFile", P,
     "begin SetListFolder('%Djobs'); FirstListFile; NextListFile; WriteLn(FileNameFromList, ' ', IsLastListFile); "
     "NextListFile; NextListFile; WriteLn(FileNameFromList, ' ', IsLastListFile); end.",
     "%Djobs/b.nc FALSE\n%Djobs/c.txt TRUE\n"},
    {"IsLastListFile", B, "SetListFolder \"%Dnone\"\nPrint IsLastListFile & \" \" & ListFileCount", "True 0\n"},
    {"FileNameFromList", P,
     "begin SetListFolder('%Donly'); FirstListFile; WriteLn('[', FileNameFromList, '] ', ListFileCount); end.",
     "[] 2\n"},
};

TEST_F(Methods, FolderListWalk)
{
    for (const Row& row : kFolderRows) {
        TearDown();
        host.printBuffer().clear();
        host.setStatusText(QString());
        host.setFolderList(std::make_unique<DirFolderList>());
        SetUp();
        makeFolder(*this);
        check(row);
    }
}

// {===== The spreadsheet while no spreadsheet application can be reached

const std::vector<Row> kSpreadsheetRows = {
    {"ExcelAdd", B, "ExcelAdd 1, 1, \"x\"", "", nullptr, nullptr, "Cannot Find Excel"},
    {"ExcelGet", P, "begin WriteLn('[', TapewrightOps.ExcelGet('2', 3.5), ']'); end.", "[]\n", nullptr, nullptr,
     "Cannot Find Excel"},
    {"ExcelColor", B, "ExcelColor 0, 0, 3", "", nullptr, nullptr, "Cannot Find Excel"},
    {"release_excel", P, "begin release_excel; TapewrightOps.release_excel; end.", ""},
};

TEST_F(Methods, SpreadsheetDetached) { checkAll(kSpreadsheetRows); }

// {===== The global values

const std::vector<Row> kGlobalRows = {
    {"Global1", P, "begin WriteLn(VarIsEmpty(Global1)); Global1 := 1.5; WriteLn(Global1 * 2); end.", "TRUE\n3\n"},
    {"Global2", B, "Global2 = \"G01\"\nPrint TypeName(Global2) & \" \" & Global2", "String G01\n"},
    {"Global3", P, "begin Global3 := Null; WriteLn(VarIsNull(TapewrightOps.Global3)); end.", "TRUE\n"},
    {"Global4", B, "Global4 = True\nPrint Global4", "True\n"},
    {"Global5", P, "begin Global5 := 7; Global5 := Global5 + 1; WriteLn(Global5); end.", "8\n"},
    {"Global6", B, "TapewrightOps.Global6 = 2\nPrint Global6 * 3", "6\n"},
    {"Global7", P, "begin Global7 := 'a'; Global8 := 'b'; WriteLn(Global7, Global8); end.", "ab\n"},
    {"Global8", B, "Global8 = Array(1, \"two\")\nDim a\na = Global8\nPrint a(1)", "two\n"},
    {"Global9", P, "begin Global9 := GetLine(2); WriteLn(Global9); end.", "N20 G01 X2 Y3\n"},
};

TEST_F(Methods, GlobalsStoreAnyValue) { checkAll(kGlobalRows); }

// Every method of the table and every property has at least one row above.
TEST_F(Methods, EveryMethodAndPropertyHasARow)
{
    QSet<QString> covered;
    for (const auto* rows : {&kBufferRows, &kLineTextRows, &kRangeRows, &kOutputRows, &kFileRows, &kFolderRows,
                             &kSpreadsheetRows, &kGlobalRows})
        for (const Row& r : *rows)
            covered << QString::fromLatin1(r.method);
    QStringList missing;
    for (const OpsMethod& m : OpsMethodTable())
        if (!covered.contains(QString::fromLatin1(m.name)))
            missing << QString::fromLatin1(m.name);
    for (int i = 1; i <= 9; ++i)
        if (!covered.contains(QStringLiteral("Global%1").arg(i)))
            missing << QStringLiteral("Global%1").arg(i);
    EXPECT_EQ(missing, QStringList());
}

// A value kept in a global outlives the engine that stored it; an engine made later
// sees it under the plain and the qualified name.
TEST_F(Methods, GlobalsOutliveTheirEngine)
{
    EXPECT_EQ(run(QStringLiteral("Global1 = 41"), B), QString());
    engine = std::make_unique<Engine>();
    engine->setHost(&out);
    EXPECT_EQ(run(QStringLiteral("begin WriteLn(TapewrightOps.Global1 + 1, ' ', Global2 = Unassigned); end."), P),
              QStringLiteral("42 TRUE\n"));
}

// The parameter names a script author sees come from the hints as registered.
TEST_F(Methods, ParameterHintsReachTheEditor)
{
    auto names = [&](const char* method) {
        QStringList list;
        for (const ParamHint& h : engine->parameterHints(QString::fromLatin1(method), P))
            list << h.name + u':' + h.typeName;
        return list.join(u' ');
    };
    EXPECT_EQ(names("Rear"), QStringLiteral("r:string"));
    EXPECT_EQ(names("Front"), QStringLiteral("f:string"));
    EXPECT_EQ(names("SetLine"), QStringLiteral("Index:Integer Line:string"));
    EXPECT_EQ(names("release_excel"), QString());
}

} // namespace
