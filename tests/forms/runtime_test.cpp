// Script forms at run time, on the offscreen platform: a form unit's design becomes
// components its code and other units reach by name; the form shows, a click runs the
// handler (which changes a label, an NC line and a global value), ShowModal returns
// the button's modal result, the debugger stops in a handler while a modal form is
// up, errors in handlers name their unit and line, Stop ends a run that waits for its
// forms, and a compiled program carries its form. Each case in both dialects.
#include "forms/formruntime.h"
#include "outputhost.h"
#include "qstring_print.h"

#include "engine/debugger.h"
#include "forms/sfmformat.h"
#include "nc/linestore.h"
#include "nc/opshost.h"
#include "scriptlib/tapewrightops.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace tw;
using namespace tw::script;

namespace {

constexpr Language P = Language::Pascal;
constexpr Language B = Language::Basic;

const char* const kDesign = R"(object Form1: TForm1
  Caption = 'Offset'
  ClientWidth = 260
  ClientHeight = 130
  OnShow = FormShow
  object Label1: TLabel
    Left = 8
    Top = 8
    Caption = 'before'
  end
  object Edit1: TEdit
    Left = 8
    Top = 30
    Text = '2.5'
  end
  object ListBox1: TListBox
    Left = 140
    Top = 8
    Width = 110
    Height = 60
    Items.Strings = (
      'first'
      'second')
  end
  object Button1: TButton
    Left = 8
    Top = 90
    Caption = 'Apply'
    OnClick = Button1Click
  end
  object OkButton: TButton
    Left = 100
    Top = 90
    Caption = 'OK'
    Default = True
    ModalResult = 1
  end
end
)";

// The form unit's code in each dialect: Button1Click is on line 3 of both.
const char* const kPascalForm = "procedure Button1Click(Sender: TObject);\n"
                                "begin\n"
                                "  Label1.Caption := 'clicked ' + Edit1.Text + ' by ' + TButton(Sender).Name;\n"
                                "  SetLine(1, 'N10 X' + Edit1.Text);\n"
                                "  Global1 := 42;\n"
                                "  ListBox1.Items.Add(Edit1.Text);\n"
                                "end;\n"
                                "procedure FormShow(Sender: TObject);\n"
                                "begin\n"
                                "  WriteLn('shown ' + Form1.Caption);\n"
                                "end;\n";
const char* const kBasicForm = "Sub Button1Click(Sender)\n"
                               "  Dim s\n"
                               "  Label1.Caption = \"clicked \" & Edit1.Text & \" by \" & Sender.Name\n"
                               "  SetLine 1, \"N10 X\" & Edit1.Text\n"
                               "  Global1 = 42\n"
                               "  ListBox1.Items.Add Edit1.Text\n"
                               "End Sub\n"
                               "Sub FormShow(Sender)\n"
                               "  MsgBox \"shown \" & Form1.Caption\n"
                               "End Sub\n";

QWidget* topLevel(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}

template <class W>
W* child(const QString& form, const QString& name)
{
    QWidget* f = topLevel(form);
    return f ? f->findChild<W*>(name) : nullptr;
}

// Runs [step] once the event loop that the run waits in is going.
void later(std::function<void()> step)
{
    QTimer::singleShot(0, qApp, std::move(step));
}

struct FormRun : ::testing::Test {
    static void SetUpTestSuite()
    {
        RegisterTapewrightOps();
        forms::RegisterFormsLibrary();
    }
    void SetUp() override
    {
        OpsModule::instance().clearForTests();
        OpsModule::instance().setHost(&ops);
        ops.setNcBuffer(&buffer);
        ops.setStatusSink([](const QString&) {});
        engine = std::make_unique<Engine>();
        out = test::OutputHost();
        out.echoMessages = true;   // Basic's MsgBox text goes into the output
        engine->setHost(&out);
    }
    void TearDown() override
    {
        engine.reset();
        OpsModule::instance().clearForTests();
        OpsModule::instance().setHost(nullptr);
    }

    // The project: the main unit [main] and the form unit Unit1 with kDesign.
    bool compile(Language lang, const QString& main, const QString& formCode, const char* design = kDesign)
    {
        SourceUnit mainUnit{QStringLiteral("Project1"), main, lang};
        SourceUnit formUnit{QStringLiteral("Unit1"), formCode, lang};
        forms::SfmReadResult read = forms::readSfm(QByteArray(design), QStringLiteral("Unit1.sfm"));
        EXPECT_TRUE(read.form.has_value()) << read.error.text().toStdString();
        if (!read.form) return false;
        forms::attachDesign(formUnit, *read.form);
        const bool ok = engine->compile({mainUnit, formUnit}, 0);
        EXPECT_TRUE(ok) << (engine->compileErrors().empty() ? QString() : engine->compileErrors().front().message).toStdString();
        return ok;
    }
    // Swaps the engine for a fresh one that loads this one's compiled program, as a
    // station without the sources runs it.
    void reloadCompiled()
    {
        const QByteArray code = engine->saveCode();
        auto fresh = std::make_unique<Engine>();
        fresh->setHost(&out);
        QString error;
        ASSERT_TRUE(fresh->loadCode(code, QStringLiteral("project.pcu"), &error)) << error.toStdString();
        engine = std::move(fresh);
    }
    // What the script wrote: Pascal's WriteLn lines and Basic's MsgBox texts alike.
    QString printed() const { return QString(out.output).remove(QStringLiteral("[MsgBox] ")); }
    QString formCode(Language lang) const { return QString::fromLatin1(lang == P ? kPascalForm : kBasicForm); }
    QString errorText() const
    {
        const auto& e = engine->lastError();
        return e ? QStringLiteral("%1(%2): %3").arg(e->unitName).arg(e->line).arg(e->message) : QString();
    }

    LineStore buffer{QStringList{QStringLiteral("N10 X1"), QStringLiteral("N20 Y2")}};
    tw::HeadlessHost ops;
    test::OutputHost out;
    std::unique_ptr<Engine> engine;
};

TEST_F(FormRun, ModelessFormKeepsTheRunUntilClosedAndItsClickRunsTheHandler)
{
    for (Language lang : {P, B}) {
        SCOPED_TRACE(lang == P ? "Pascal" : "Basic");
        SetUp();
        const QString main = lang == P ? QStringLiteral("uses Unit1;\nbegin\n  Edit1.Text := '7';\n  Form1.Show;\n  WriteLn('main done');\nend.\n")
                                       : QStringLiteral("Form1.Edit1.Text = \"7\"\nForm1.Show\nMsgBox \"main done\"\n");
        ASSERT_TRUE(compile(lang, main, formCode(lang)));
        QString labelAfterClick, listLast;
        bool wasRunning = false;
        later([&] {
            wasRunning = engine->Running();
            auto* button = child<QPushButton>(QStringLiteral("Form1"), QStringLiteral("Button1"));
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
            labelAfterClick = child<QLabel>(QStringLiteral("Form1"), QStringLiteral("Label1"))->text();
            auto* list = child<QListWidget>(QStringLiteral("Form1"), QStringLiteral("ListBox1"));
            listLast = list->item(list->count() - 1)->text();
            topLevel(QStringLiteral("Form1"))->close();
        });
        ASSERT_TRUE(engine->run()) << errorText().toStdString();
        EXPECT_TRUE(wasRunning) << "the run waits while its form is open";
        EXPECT_EQ(printed(), QStringLiteral("shown Offset\nmain done\n"));
        EXPECT_EQ(labelAfterClick, QStringLiteral("clicked 7 by Button1"));
        EXPECT_EQ(listLast, QStringLiteral("7"));
        EXPECT_EQ(buffer.lineText(0), QStringLiteral("N10 X7"));
        EXPECT_EQ(OpsModule::instance().global(0).toInt(), 42);
        EXPECT_EQ(topLevel(QStringLiteral("Form1")), nullptr) << "the form is gone with the run";
        TearDown();
    }
}

TEST_F(FormRun, ShowModalReturnsTheModalResult)
{
    // How the form is left, and what ShowModal returns.
    struct Case {
        const char* how;
        std::function<void()> leave;
        int result;
    };
    const std::vector<Case> cases = {
        {"OK button", [] { QTest::mouseClick(child<QPushButton>(QStringLiteral("Form1"), QStringLiteral("OkButton")), Qt::LeftButton); }, 1},
        {"Enter presses the default button", [] { QTest::keyClick(child<QLineEdit>(QStringLiteral("Form1"), QStringLiteral("Edit1")), Qt::Key_Return); }, 1},
        {"window closed", [] { topLevel(QStringLiteral("Form1"))->close(); }, 2},
    };
    for (Language lang : {P, B}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(lang == P ? "Pascal: " : "Basic: ") + c.how);
            SetUp();
            const QString main = lang == P ? QStringLiteral("uses Unit1;\nvar r: Integer;\nbegin\n  r := Form1.ShowModal;\n  WriteLn(IntToStr(r) + ' ' + BoolToStr(r = mrOk, True) + ' ' + Form1.Edit1.Text);\nend.\n")
                                           : QStringLiteral("r = Form1.ShowModal\nMsgBox CStr(r) & \" \" & CStr(r = mrOk) & \" \" & Form1.Edit1.Text\n");
            ASSERT_TRUE(compile(lang, main, formCode(lang)));
            later([&] {
                auto* edit = child<QLineEdit>(QStringLiteral("Form1"), QStringLiteral("Edit1"));
                ASSERT_NE(edit, nullptr);
                QTest::keyClicks(edit, QStringLiteral("0"));   // the user's typing reaches Text
                c.leave();
            });
            ASSERT_TRUE(engine->run()) << errorText().toStdString();
            const QString ok = c.result == 1 ? QStringLiteral("True") : QStringLiteral("False");
            EXPECT_EQ(printed(), QStringLiteral("shown Offset\n%1 %2 2.50\n").arg(c.result).arg(ok));
            TearDown();
        }
    }
}

TEST_F(FormRun, BreakpointInAHandlerStopsWhileTheModalFormIsUp)
{
    for (Language lang : {P, B}) {
        SCOPED_TRACE(lang == P ? "Pascal" : "Basic");
        SetUp();
        const QString main = lang == P ? QStringLiteral("uses Unit1;\nbegin\n  WriteLn(Form1.ShowModal);\nend.\n")
                                       : QStringLiteral("MsgBox Form1.ShowModal\n");
        ASSERT_TRUE(compile(lang, main, formCode(lang)));
        Debugger& dbg = engine->debugger();
        ASSERT_EQ(dbg.ToggleBreakpoint(QStringLiteral("Unit1"), 3), 3);
        SourceLocation stoppedAt;
        bool formUp = false;
        QString senderName, labelWhilePaused;
        dbg.OnPaused = [&] {
            stoppedAt = dbg.currentLocation();
            formUp = topLevel(QStringLiteral("Form1")) != nullptr;
            WatchResult w = dbg.Evaluate(lang == P ? QStringLiteral("Label1.Caption") : QStringLiteral("Label1.Caption"), 0, lang);
            labelWhilePaused = w.ok ? w.value.toString() : w.error;
            if (auto s = dbg.variable(QStringLiteral("Sender")); s && s->isObject())
                senderName = static_cast<forms::RunComponent*>(s->rawObject())->name;
            // A click while paused must not start another handler.
            QTest::mouseClick(child<QPushButton>(QStringLiteral("Form1"), QStringLiteral("Button1")), Qt::LeftButton);
            dbg.Run();
        };
        later([&] {
            QTest::mouseClick(child<QPushButton>(QStringLiteral("Form1"), QStringLiteral("Button1")), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(QStringLiteral("Form1"), QStringLiteral("OkButton")), Qt::LeftButton);
        });
        ASSERT_TRUE(engine->run()) << errorText().toStdString();
        dbg.OnPaused = nullptr;
        EXPECT_EQ(stoppedAt.unit, QStringLiteral("Unit1"));
        EXPECT_EQ(stoppedAt.line, 3);
        EXPECT_TRUE(formUp);
        EXPECT_EQ(labelWhilePaused, QStringLiteral("before"));
        EXPECT_EQ(senderName, QStringLiteral("Button1"));
        EXPECT_EQ(printed(), QStringLiteral("shown Offset\n1\n"));
        EXPECT_EQ(buffer.lineText(0), QStringLiteral("N10 X2.5")) << "the handler ran once";
        TearDown();
    }
}

TEST_F(FormRun, ErrorInAHandlerEndsTheRunWithItsUnitAndLine)
{
    for (Language lang : {P, B}) {
        SCOPED_TRACE(lang == P ? "Pascal" : "Basic");
        SetUp();
        const QString code = lang == P ? QStringLiteral("procedure Button1Click(Sender: TObject);\nvar x: Integer;\nbegin\n  x := StrToInt('abc');\nend;\nprocedure FormShow(Sender: TObject);\nbegin\nend;\n")
                                       : QStringLiteral("Sub Button1Click(Sender)\n  Dim x\n  x = 1\n  x = CInt(\"abc\")\nEnd Sub\nSub FormShow(Sender)\nEnd Sub\n");
        const QString main = lang == P ? QStringLiteral("uses Unit1;\nbegin\n  try\n    Form1.ShowModal;\n  except\n    WriteLn('caught');\n  end;\nend.\n")
                                       : QStringLiteral("On Error Resume Next\nForm1.ShowModal\nMsgBox \"went on\"\n");
        ASSERT_TRUE(compile(lang, main, code));
        later([] { QTest::mouseClick(child<QPushButton>(QStringLiteral("Form1"), QStringLiteral("Button1")), Qt::LeftButton); });
        EXPECT_FALSE(engine->run());
        ASSERT_TRUE(engine->lastError().has_value());
        EXPECT_EQ(engine->lastError()->unitName, QStringLiteral("Unit1"));
        EXPECT_EQ(engine->lastError()->line, 4);
        EXPECT_EQ(printed(), QString()) << "no code of the script catches it";
        EXPECT_EQ(topLevel(QStringLiteral("Form1")), nullptr);
        TearDown();
    }
}

TEST_F(FormRun, StopEndsARunThatWaitsForItsFormsAndClosesThem)
{
    const QString main = QStringLiteral("uses Unit1;\nbegin\n  Form1.Show;\nend.\n");
    ASSERT_TRUE(compile(P, main, formCode(P)));
    bool shown = false;
    later([&] {
        shown = topLevel(QStringLiteral("Form1")) != nullptr;
        engine->requestHalt();
    });
    EXPECT_TRUE(engine->run());
    EXPECT_TRUE(engine->wasHalted());
    EXPECT_TRUE(shown);
    EXPECT_EQ(topLevel(QStringLiteral("Form1")), nullptr);
}

TEST_F(FormRun, ComponentsMadeAtRunTimeGetAParentAndHandlers)
{
    for (Language lang : {P, B}) {
        SCOPED_TRACE(lang == P ? "Pascal" : "Basic");
        SetUp();
        const QString main = lang == P ? QStringLiteral(
                                             "uses Unit1;\n"
                                             "var b: TButton; c: TCheckBox;\n"
                                             "procedure Extra(Sender: TObject);\n"
                                             "begin\n"
                                             "  Form1.Label1.Caption := TComponent(Sender).Name + ' ' + BoolToStr(Form1.FindComponent('Check').Checked, True);\n"
                                             "  Form1.ModalResult := mrYes;\n"
                                             "end;\n"
                                             "begin\n"
                                             "  b := TButton.Create(Form1);\n"
                                             "  b.Name := 'Extra';\n"
                                             "  b.Parent := Form1;\n"
                                             "  b.Left := 180; b.Top := 90; b.Caption := 'Extra';\n"
                                             "  b.OnClick := 'Extra';\n"
                                             "  c := TCheckBox.Create(Form1);\n"
                                             "  c.Name := 'Check';\n"
                                             "  c.Parent := Form1;\n"
                                             "  c.Top := 70;\n"
                                             "  WriteLn(BoolToStr(Form1.ShowModal = mrYes, True));\n"
                                             "  WriteLn(Form1.Label1.Caption);\n"
                                             "end.\n")
                                       : QStringLiteral(
                                             "Sub Extra(Sender)\n"
                                             "  Form1.Label1.Caption = Sender.Name & \" \" & CStr(Form1.FindComponent(\"Check\").Checked)\n"
                                             "  Form1.ModalResult = mrYes\n"
                                             "End Sub\n"
                                             "Set b = TButton.Create(Form1)\n"
                                             "b.Name = \"Extra\"\n"
                                             "b.Parent = Form1\n"
                                             "b.Left = 180\n"
                                             "b.Top = 90\n"
                                             "b.OnClick = \"Extra\"\n"
                                             "Set c = TCheckBox.Create(Form1)\n"
                                             "c.Name = \"Check\"\n"
                                             "c.Parent = Form1\n"
                                             "c.Top = 70\n"
                                             "MsgBox Form1.ShowModal = mrYes\n"
                                             "MsgBox Form1.Label1.Caption\n");
        ASSERT_TRUE(compile(lang, main, formCode(lang)));
        later([] {
            QTest::mouseClick(child<QCheckBox>(QStringLiteral("Form1"), QStringLiteral("Check")), Qt::LeftButton, {}, QPoint(5, 8));
            QTest::mouseClick(child<QPushButton>(QStringLiteral("Form1"), QStringLiteral("Extra")), Qt::LeftButton);
        });
        ASSERT_TRUE(engine->run()) << errorText().toStdString();
        EXPECT_EQ(printed(), QStringLiteral("shown Offset\nTrue\nExtra True\n"));
        TearDown();
    }
}

TEST_F(FormRun, PropertiesWorkWithoutShowingAndEventsAreBoundByName)
{
    // Read and set without a window: string lists, the grid's cells, the font, constants.
    const QString main = QStringLiteral(
        "uses Unit1;\n"
        "begin\n"
        "  Form1.ListBox1.Items.Add('third');\n"
        "  WriteLn(Form1.ListBox1.Items.Count, ' ', Form1.ListBox1.Items.IndexOf('SECOND'), ' ', Form1.ListBox1.Items.Strings[2]);\n"
        "  Form1.ListBox1.Items.Text := 'a' + #13#10 + 'b';\n"
        "  WriteLn(Form1.ListBox1.Items.Count, ' ', Form1.ListBox1.Items[1]);\n"
        "  Form1.Label1.Font.Size := 12;\n"
        "  Form1.Label1.Font.Style := [fsBold, fsItalic];\n"
        "  WriteLn(Form1.Label1.Font.Size, ' ', Form1.Label1.Font.Name);\n"
        "  WriteLn(Form1.OkButton.ModalResult = mrOk, ' ', Form1.Button1.OnClick, ' ', mrCancel, ' ', clRed);\n"
        "  WriteLn(Form1.ComponentCount, ' ', Form1.Components[1].Name);\n"
        "end.\n");
    ASSERT_TRUE(compile(P, main, formCode(P)));
    ASSERT_TRUE(engine->run()) << errorText().toStdString();
    EXPECT_EQ(printed(), QStringLiteral("3 1 third\n2 b\n12 Tahoma\nTRUE Button1Click 2 255\n5 Edit1\n"));
}

TEST_F(FormRun, CompiledProgramCarriesItsForm)
{
    const QString main = QStringLiteral("uses Unit1;\nvar r: Integer;\nbegin\n  r := Form1.ShowModal;\n  WriteLn(Form1.Caption, ' ', Form1.Edit1.Text, ' ', r);\nend.\n");
    ASSERT_TRUE(compile(P, main, formCode(P)));
    ASSERT_NO_FATAL_FAILURE(reloadCompiled());
    later([] { QTest::mouseClick(child<QPushButton>(QStringLiteral("Form1"), QStringLiteral("OkButton")), Qt::LeftButton); });
    ASSERT_TRUE(engine->run()) << errorText().toStdString();
    EXPECT_EQ(printed(), QStringLiteral("shown Offset\nOffset 2.5 1\n"));
}

TEST_F(FormRun, AFormOfTheDesignedClassMadeAtRunTimeHasItsOwnComponentsAndHandlers)
{
    // The second form's handler names Label1 and Edit1: its own, not the first form's.
    for (Language lang : {P, B}) {
        SCOPED_TRACE(lang == P ? "Pascal" : "Basic");
        SetUp();
        const QString main = lang == P ? QStringLiteral("uses Unit1;\n"
                                                        "var f: TForm1;\n"
                                                        "begin\n"
                                                        "  f := TForm1.Create(Application);\n"
                                                        "  f.Edit1.Text := '9';\n"
                                                        "  WriteLn(f.ShowModal);\n"
                                                        "  WriteLn(Form1.Label1.Caption, ' | ', f.Label1.Caption, ' | ', f.ListBox1.Items.Count, ' ', Form1.ListBox1.Items.Count);\n"
                                                        "end.\n")
                                       : QStringLiteral("Set f = TForm1.Create(Application)\n"
                                                        "f.Edit1.Text = \"9\"\n"
                                                        "MsgBox f.ShowModal\n"
                                                        "MsgBox Form1.Label1.Caption & \" | \" & f.Label1.Caption & \" | \" & f.ListBox1.Items.Count & \" \" & Form1.ListBox1.Items.Count\n");
        ASSERT_TRUE(compile(lang, main, formCode(lang)));
        // A compiled program made of it creates the class as well (a fresh engine).
        if (lang == P) {
            ASSERT_NO_FATAL_FAILURE(reloadCompiled());
        }
        later([] {
            QTest::mouseClick(child<QPushButton>(QStringLiteral("Form1"), QStringLiteral("Button1")), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(QStringLiteral("Form1"), QStringLiteral("OkButton")), Qt::LeftButton);
        });
        ASSERT_TRUE(engine->run()) << errorText().toStdString();
        EXPECT_EQ(printed(), QStringLiteral("shown Offset\n1\nbefore | clicked 9 by Button1 | 3 2\n"));
        EXPECT_EQ(buffer.lineText(0), QStringLiteral("N10 X9"));
        TearDown();
    }
}

TEST_F(FormRun, HandlersAreSetByRoutineReference)
{
    for (Language lang : {P, B}) {
        SCOPED_TRACE(lang == P ? "Pascal" : "Basic");
        SetUp();
        const QString main = lang == P ? QStringLiteral("uses Unit1;\n"
                                                        "procedure Other(Sender: TObject);\n"
                                                        "begin\n"
                                                        "  WriteLn('other ' + TComponent(Sender).Name);\n"
                                                        "end;\n"
                                                        "begin\n"
                                                        "  Form1.Button1.OnClick := Other;\n"
                                                        "  Form1.OkButton.OnClick := @Other;\n"
                                                        "  WriteLn(Form1.Button1.OnClick);\n"
                                                        "  WriteLn(Form1.ShowModal);\n"
                                                        "  Form1.Button1.OnClick := nil;\n"
                                                        "  WriteLn('[' + Form1.Button1.OnClick + ']');\n"
                                                        "end.\n")
                                       : QStringLiteral("Sub Other(Sender)\n"
                                                        "  MsgBox \"other \" & Sender.Name\n"
                                                        "End Sub\n"
                                                        "Set Form1.Button1.OnClick = GetRef(\"Other\")\n"
                                                        "h = \"Oth\" & \"er\"\n"
                                                        "Set Form1.OkButton.OnClick = GetRef(h)\n"
                                                        "MsgBox Form1.Button1.OnClick\n"
                                                        "MsgBox Form1.ShowModal\n"
                                                        "Set Form1.Button1.OnClick = Nothing\n"
                                                        "MsgBox \"[\" & Form1.Button1.OnClick & \"]\"\n");
        ASSERT_TRUE(compile(lang, main, formCode(lang)));
        later([] {
            QTest::mouseClick(child<QPushButton>(QStringLiteral("Form1"), QStringLiteral("Button1")), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(QStringLiteral("Form1"), QStringLiteral("OkButton")), Qt::LeftButton);
        });
        ASSERT_TRUE(engine->run()) << errorText().toStdString();
        EXPECT_EQ(printed(), QStringLiteral("Project1.Other\nshown Offset\nother Button1\nother OkButton\n1\n[]\n"));
        EXPECT_EQ(buffer.lineText(0), QStringLiteral("N10 X1")) << "the design's handler no longer runs";
        TearDown();
    }
}

TEST_F(FormRun, AHandlerThatIsNoRoutineIsRefused)
{
    // When the compiler can see the name, it refuses it; a name made at run time is
    // refused when it is assigned, on its line, not later when the event comes.
    struct Case {
        Language lang;
        const char* line;
        bool atCompile;
    };
    const Case cases[] = {
        {P, "  Form1.Button1.OnClick := @Nothere;", true},
        {P, "  Form1.Button1.OnClick := @Form1;", true},
        {P, "  Form1.Button1.OnClick := 'Nothere';", false},
        {B, "Set Form1.Button1.OnClick = GetRef(\"Nothere\")", true},
        {B, "Form1.Button1.OnClick = \"Not\" & \"here\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SetUp();
        const QString main = c.lang == P ? QStringLiteral("uses Unit1;\nbegin\n%1\nend.\n").arg(QLatin1String(c.line))
                                         : QStringLiteral("x = 1\n%1\n").arg(QLatin1String(c.line));
        SourceUnit mainUnit{QStringLiteral("Project1"), main, c.lang};
        SourceUnit formUnit{QStringLiteral("Unit1"), formCode(c.lang), c.lang};
        forms::attachDesign(formUnit, *forms::readSfm(QByteArray(kDesign), QStringLiteral("Unit1.sfm")).form);
        const bool compiled = engine->compile({mainUnit, formUnit}, 0);
        EXPECT_EQ(compiled, !c.atCompile);
        if (compiled) {
            EXPECT_FALSE(engine->run());
        }
        ASSERT_TRUE(engine->lastError().has_value());
        EXPECT_TRUE(engine->lastError()->message.contains(QStringLiteral("is not a routine of the script")))
            << engine->lastError()->message.toStdString();
        EXPECT_EQ(engine->lastError()->unitName, QStringLiteral("Project1"));
        EXPECT_EQ(engine->lastError()->line, c.lang == P ? 3 : 2);
        TearDown();
    }
}

TEST_F(FormRun, WritingAValueRaisesTheControlsChangeEventOnce)
{
    // No window: the events come from the script's writes alone. The edit's handler
    // writes the text again; that write raises nothing, so it cannot run away.
    const char* design = R"(object Form1: TForm1
  object Edit1: TEdit
    OnChange = Edit1Change
  end
  object CheckBox1: TCheckBox
    OnClick = CheckBox1Click
  end
  object Memo1: TMemo
    OnChange = Memo1Change
  end
  object RadioGroup1: TRadioGroup
    Items.Strings = (
      'a'
      'b')
    OnClick = RadioGroup1Click
  end
  object ListBox1: TListBox
    Items.Strings = (
      'x'
      'y')
    OnClick = ListBox1Click
  end
end
)";
    const QString pascalCode = QStringLiteral(
        "procedure Edit1Change(Sender: TObject);\nbegin\n  WriteLn('edit ' + Edit1.Text);\n  Edit1.Text := UpperCase(Edit1.Text);\nend;\n"
        "procedure CheckBox1Click(Sender: TObject);\nbegin\n  WriteLn('check ' + BoolToStr(CheckBox1.Checked, True));\nend;\n"
        "procedure Memo1Change(Sender: TObject);\nbegin\n  WriteLn('memo ' + IntToStr(Memo1.Lines.Count));\nend;\n"
        "procedure RadioGroup1Click(Sender: TObject);\nbegin\n  WriteLn('radio ' + IntToStr(RadioGroup1.ItemIndex));\nend;\n"
        "procedure ListBox1Click(Sender: TObject);\nbegin\n  WriteLn('list');\nend;\n");
    const QString basicCode = QStringLiteral(
        "Sub Edit1Change(Sender)\n  MsgBox \"edit \" & Edit1.Text\n  Edit1.Text = UCase(Edit1.Text)\nEnd Sub\n"
        "Sub CheckBox1Click(Sender)\n  MsgBox \"check \" & CStr(CheckBox1.Checked)\nEnd Sub\n"
        "Sub Memo1Change(Sender)\n  MsgBox \"memo \" & Memo1.Lines.Count\nEnd Sub\n"
        "Sub RadioGroup1Click(Sender)\n  MsgBox \"radio \" & RadioGroup1.ItemIndex\nEnd Sub\n"
        "Sub ListBox1Click(Sender)\n  MsgBox \"list\"\nEnd Sub\n");
    const QString pascalMain = QStringLiteral(
        "uses Unit1;\nbegin\n"
        "  Form1.Edit1.Text := 'abc';\n  WriteLn(Form1.Edit1.Text);\n  Form1.Edit1.Text := 'ABC';\n"
        "  Form1.CheckBox1.Checked := True;\n  Form1.CheckBox1.Checked := True;\n  WriteLn(Form1.CheckBox1.State = cbChecked);\n"
        "  Form1.Memo1.Lines.Add('one');\n  Form1.Memo1.Text := 'a' + #13#10 + 'b';\n"
        "  Form1.RadioGroup1.ItemIndex := 1;\n  Form1.ListBox1.ItemIndex := 1;\n  Form1.Edit1.Clear;\nend.\n");
    const QString basicMain = QStringLiteral(
        "Form1.Edit1.Text = \"abc\"\nMsgBox Form1.Edit1.Text\nForm1.Edit1.Text = \"ABC\"\n"
        "Form1.CheckBox1.Checked = True\nForm1.CheckBox1.Checked = True\nMsgBox Form1.CheckBox1.State = cbChecked\n"
        "Form1.Memo1.Lines.Add \"one\"\nForm1.Memo1.Text = \"a\" & vbCrLf & \"b\"\n"
        "Form1.RadioGroup1.ItemIndex = 1\nForm1.ListBox1.ItemIndex = 1\nForm1.Edit1.Clear\n");
    for (Language lang : {P, B}) {
        SCOPED_TRACE(lang == P ? "Pascal" : "Basic");
        SetUp();
        ASSERT_TRUE(compile(lang, lang == P ? pascalMain : basicMain, lang == P ? pascalCode : basicCode, design));
        ASSERT_TRUE(engine->run()) << errorText().toStdString();
        EXPECT_EQ(printed(), QStringLiteral("edit abc\nABC\ncheck True\n%1\nmemo 1\nmemo 2\nradio 1\nedit \n")
                                 .arg(lang == P ? QStringLiteral("TRUE") : QStringLiteral("True")));
        TearDown();
    }
}

TEST_F(FormRun, AlignedAndAnchoredControlsFollowTheFormsSize)
{
    const char* design = R"(object Form1: TForm1
  ClientWidth = 300
  ClientHeight = 200
  OnResize = FormResize
  object Top1: TPanel
    Align = alTop
    Height = 30
  end
  object Side1: TPanel
    Align = alLeft
    Width = 50
  end
  object Bottom1: TPanel
    Align = alBottom
    Height = 20
  end
  object Client1: TMemo
    Align = alClient
  end
  object Ok: TButton
    Left = 200
    Top = 160
    Width = 75
    Height = 25
    Anchors = [akRight, akBottom]
  end
  object Stretch: TEdit
    Left = 60
    Top = 40
    Width = 200
    Anchors = [akLeft, akTop, akRight]
  end
end
)";
    auto geometry = [](const char* name) {
        QWidget* w = child<QWidget>(QStringLiteral("Form1"), QString::fromLatin1(name));
        return w ? w->geometry() : QRect();
    };
    for (Language lang : {P, B}) {
        SCOPED_TRACE(lang == P ? "Pascal" : "Basic");
        SetUp();
        // The side panel moves to the right edge at run time.
        const QString main = lang == P ? QStringLiteral("uses Unit1;\nbegin\n  Form1.Show;\n  Form1.Side1.Align := alRight;\nend.\n")
                                       : QStringLiteral("Form1.Show\nForm1.Side1.Align = alRight\n");
        const QString code = lang == P ? QStringLiteral("procedure FormResize(Sender: TObject);\nbegin\n"
                                                        "  Form1.Caption := IntToStr(Ok.Left) + ' ' + IntToStr(Stretch.Width) + ' ' + IntToStr(Client1.Height) + ' ' + IntToStr(Form1.ClientWidth);\nend;\n")
                                       : QStringLiteral("Sub FormResize(Sender)\n"
                                                        "  Form1.Caption = Ok.Left & \" \" & Stretch.Width & \" \" & Client1.Height & \" \" & Form1.ClientWidth\nEnd Sub\n");
        ASSERT_TRUE(compile(lang, main, code, design));
        std::map<std::string, QRect> before, after;
        QString caption;
        later([&] {
            for (const char* n : {"Top1", "Side1", "Bottom1", "Client1", "Ok", "Stretch"}) before[n] = geometry(n);
            QWidget* form = topLevel(QStringLiteral("Form1"));
            ASSERT_NE(form, nullptr);
            form->resize(400, 300);
            QCoreApplication::processEvents();
            for (const char* n : {"Top1", "Side1", "Bottom1", "Client1", "Ok", "Stretch"}) after[n] = geometry(n);
            caption = form->windowTitle();
            form->close();
        });
        ASSERT_TRUE(engine->run()) << errorText().toStdString();
        const std::map<std::string, QRect> wantBefore = {
            {"Top1", {0, 0, 300, 30}},   {"Side1", {250, 30, 50, 150}}, {"Bottom1", {0, 180, 300, 20}},
            {"Client1", {0, 30, 250, 150}}, {"Ok", {200, 160, 75, 25}}, {"Stretch", {60, 40, 200, 21}}};
        const std::map<std::string, QRect> wantAfter = {
            {"Top1", {0, 0, 400, 30}},   {"Side1", {350, 30, 50, 250}}, {"Bottom1", {0, 280, 400, 20}},
            {"Client1", {0, 30, 350, 250}}, {"Ok", {300, 260, 75, 25}}, {"Stretch", {60, 40, 300, 21}}};
        for (const auto& [name, want] : wantBefore) EXPECT_EQ(before[name], want) << name << " before";
        for (const auto& [name, want] : wantAfter) EXPECT_EQ(after[name], want) << name << " after";
        EXPECT_EQ(caption, QStringLiteral("300 300 250 400")) << "OnResize sees the new places";
        TearDown();
    }
}

TEST_F(FormRun, AStringGridWithGoEditingTakesTypedCellsButNotInItsFixedOnes)
{
    const char* design = R"(object Form1: TForm1
  object Grid1: TStringGrid
    ColCount = 3
    RowCount = 3
    Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goEditing]
    OnSelectCell = Grid1SelectCell
    OnSetEditText = Grid1SetEditText
  end
end
)";
    const QString pascalCode = QStringLiteral(
        "procedure Grid1SelectCell(Sender: TObject; ACol, ARow: Integer; var CanSelect: Boolean);\nbegin\n"
        "  WriteLn('select ', ACol, ' ', ARow);\n  CanSelect := (ACol <> 2) or (ARow <> 2);\nend;\n"
        "procedure Grid1SetEditText(Sender: TObject; ACol, ARow: Integer; const Value: string);\nbegin\n"
        "  WriteLn('set ', ACol, ' ', ARow, ' ', Value);\nend;\n");
    const QString basicCode = QStringLiteral(
        "Sub Grid1SelectCell(Sender, ACol, ARow, CanSelect)\n  MsgBox \"select \" & ACol & \" \" & ARow\n"
        "  If ACol = 2 And ARow = 2 Then CanSelect = False\nEnd Sub\n"
        "Sub Grid1SetEditText(Sender, ACol, ARow, Value)\n  MsgBox \"set \" & ACol & \" \" & ARow & \" \" & Value\nEnd Sub\n");
    for (Language lang : {P, B}) {
        SCOPED_TRACE(lang == P ? "Pascal" : "Basic");
        SetUp();
        const QString main = lang == P ? QStringLiteral("uses Unit1;\nbegin\n  Form1.Grid1.Cells[1, 0] := 'X';\n  Form1.ShowModal;\n"
                                                        "  WriteLn(Form1.Grid1.Cells[1, 1], ' ', Form1.Grid1.Col, ' ', Form1.Grid1.Row);\nend.\n")
                                       : QStringLiteral("Form1.Grid1.Cells(1, 0) = \"X\"\nForm1.ShowModal\n"
                                                        "MsgBox Form1.Grid1.Cells(1, 1) & \" \" & Form1.Grid1.Col & \" \" & Form1.Grid1.Row\n");
        ASSERT_TRUE(compile(lang, main, lang == P ? pascalCode : basicCode, design));
        bool headingEditable = true;
        later([&] {
            auto* t = child<QTableWidget>(QStringLiteral("Form1"), QStringLiteral("Grid1"));
            ASSERT_NE(t, nullptr);
            headingEditable = t->item(0, 1)->flags().testFlag(Qt::ItemIsEditable);
            t->setCurrentCell(1, 1);
            t->editItem(t->item(1, 1));
            auto* editor = t->findChild<QLineEdit*>();
            ASSERT_NE(editor, nullptr) << "goEditing lets the cell be edited";
            QTest::keyClicks(editor, QStringLiteral("12.5"));
            QTest::keyClick(editor, Qt::Key_Return);
            t->setCurrentCell(2, 2);   // refused by OnSelectCell
            topLevel(QStringLiteral("Form1"))->close();
        });
        ASSERT_TRUE(engine->run()) << errorText().toStdString();
        EXPECT_FALSE(headingEditable);
        EXPECT_EQ(printed(), QStringLiteral("select 1 1\nset 1 1 12.5\nselect 2 2\n12.5 1 1\n"));
        TearDown();
    }
}

TEST_F(FormRun, MessageDlgAsksTheHostWithTheButtonsOfItsSet)
{
    // The set's buttons become the message box's nearest group, the type its icon and
    // title; the answer is a modal result.
    for (Language lang : {P, B}) {
        SCOPED_TRACE(lang == P ? "Pascal" : "Basic");
        SetUp();
        out.echoMessages = false;
        out.msgBoxAnswer = 6;   // Yes
        const QString main = lang == P ? QStringLiteral("uses Unit1;\nbegin\n"
                                                        "  Global1 := MessageDlg('Overwrite?', mtConfirmation, [mbYes, mbNo], 0) = mrYes;\n"
                                                        "  Global2 := MessageDlg('Stop?', mtWarning, mbYesNoCancel, 0);\n"
                                                        "  MessageDlg('Done', mtInformation, [mbOK], 0);\n"
                                                        "  MessageDlg('Bad', mtError, mbOKCancel, 0);\nend.\n")
                                       : QStringLiteral("Global1 = MessageDlg(\"Overwrite?\", mtConfirmation, mbYesNo, 0) = mrYes\n"
                                                        "Global2 = MessageDlg(\"Stop?\", mtWarning, mbYesNoCancel, 0)\n"
                                                        "MessageDlg \"Done\", mtInformation, Array(mbOK), 0\n"
                                                        "MessageDlg \"Bad\", mtError, mbOKCancel, 0\n");
        ASSERT_TRUE(compile(lang, main, formCode(lang)));
        ASSERT_TRUE(engine->run()) << errorText().toStdString();
        EXPECT_EQ(out.messages, QStringList({QStringLiteral("MsgBox:Overwrite?:36:Confirmation"), QStringLiteral("MsgBox:Stop?:51:Warning"),
                                             QStringLiteral("MsgBox:Done:64:Information"), QStringLiteral("MsgBox:Bad:17:Error")}));
        EXPECT_TRUE(OpsModule::instance().global(0).toBool());
        EXPECT_EQ(OpsModule::instance().global(1).toInt(), 6);
        TearDown();
    }
}

TEST_F(FormRun, MouseAndKeyUpEventsReachTheControlUnderThePointer)
{
    // A click on the label is the label's, not also the form's beneath it.
    const char* design = R"(object Form1: TForm1
  ClientWidth = 200
  ClientHeight = 100
  OnClick = FormClick
  OnMouseMove = FormMouseMove
  object Label1: TLabel
    Left = 10
    Top = 10
    Caption = 'press here'
    OnClick = Label1Click
    OnMouseDown = Label1MouseDown
    OnMouseUp = Label1MouseUp
  end
  object Edit1: TEdit
    Left = 10
    Top = 40
    OnKeyUp = Edit1KeyUp
  end
end
)";
    const QString pascalCode = QStringLiteral(
        "procedure Label1MouseDown(Sender: TObject; Button: TMouseButton; Shift: TShiftState; X, Y: Integer);\nbegin\n  WriteLn('down ', Button, ' ', X, ' ', Y);\nend;\n"
        "procedure Label1MouseUp(Sender: TObject; Button: TMouseButton; Shift: TShiftState; X, Y: Integer);\nbegin\n  WriteLn('up ', Button = mbLeft);\nend;\n"
        "procedure Label1Click(Sender: TObject);\nbegin\n  WriteLn('click label');\nend;\n"
        "procedure FormClick(Sender: TObject);\nbegin\n  WriteLn('click form');\nend;\n"
        "procedure FormMouseMove(Sender: TObject; Shift: TShiftState; X, Y: Integer);\nbegin\n  WriteLn('move ', X, ' ', Y);\nend;\n"
        "procedure Edit1KeyUp(Sender: TObject; var Key: Word; Shift: TShiftState);\nbegin\n  WriteLn('keyup ', Key);\nend;\n");
    const QString basicCode = QStringLiteral(
        "Sub Label1MouseDown(Sender, Button, Shift, X, Y)\n  MsgBox \"down \" & Button & \" \" & X & \" \" & Y\nEnd Sub\n"
        "Sub Label1MouseUp(Sender, Button, Shift, X, Y)\n  MsgBox \"up \" & CStr(Button = mbLeft)\nEnd Sub\n"
        "Sub Label1Click(Sender)\n  MsgBox \"click label\"\nEnd Sub\n"
        "Sub FormClick(Sender)\n  MsgBox \"click form\"\nEnd Sub\n"
        "Sub FormMouseMove(Sender, Shift, X, Y)\n  MsgBox \"move \" & X & \" \" & Y\nEnd Sub\n"
        "Sub Edit1KeyUp(Sender, Key, Shift)\n  MsgBox \"keyup \" & Key\nEnd Sub\n");
    for (Language lang : {P, B}) {
        SCOPED_TRACE(lang == P ? "Pascal" : "Basic");
        SetUp();
        const QString main = lang == P ? QStringLiteral("uses Unit1;\nbegin\n  Form1.ShowModal;\nend.\n") : QStringLiteral("Form1.ShowModal\n");
        ASSERT_TRUE(compile(lang, main, lang == P ? pascalCode : basicCode, design));
        later([] {
            QWidget* form = topLevel(QStringLiteral("Form1"));
            ASSERT_NE(form, nullptr);
            QTest::mouseClick(child<QLabel>(QStringLiteral("Form1"), QStringLiteral("Label1")), Qt::LeftButton, {}, QPoint(3, 4));
            QMouseEvent move(QEvent::MouseMove, QPointF(50, 60), form->mapToGlobal(QPointF(50, 60)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(form, &move);
            QTest::keyClick(child<QLineEdit>(QStringLiteral("Form1"), QStringLiteral("Edit1")), Qt::Key_A);
            form->close();
        });
        ASSERT_TRUE(engine->run()) << errorText().toStdString();
        EXPECT_EQ(printed(), QStringLiteral("down 0 3 4\nup %1\nclick label\nmove 50 60\nkeyup 65\n")
                                 .arg(lang == P ? QStringLiteral("TRUE") : QStringLiteral("True")));
        TearDown();
    }
}

} // namespace
