// Script forms in the window, through the real commands, in both dialects: New
// Project makes a main unit and a form unit, the form is designed with the palette
// and the inspector, double clicks write event handlers in the unit's dialect, the
// project saves and opens again with its form unchanged, a damaged form file opens
// nothing; and runs in the window show the designed form, run its handlers (also
// under a breakpoint and steps) and close it on Stop Script and with the window.
#include "mainformfixture.h"

#include "app/nceditor.h"
#include "app/settings.h"
#include "forms/sfmformat.h"
#include "ide/componentpalette.h"
#include "ide/componentselector.h"
#include "ide/formdesigner.h"
#include "ide/formdocument.h"
#include "ide/formsurface.h"
#include "ide/objectinspector.h"
#include "ide/scripteditor.h"
#include "scriptlib/tapewrightops.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace tw::app::testing {
namespace {

using tw::script::Language;

template <class W>
W* runningChild(const QString& name)
{
    QWidget* f = scriptForm(QStringLiteral("Form1"));
    return f ? f->findChild<W*>(name) : nullptr;
}

void chooseLanguage(QDialog& d, Language language)
{
    auto& settings = dynamic_cast<TSettingsForm&>(d);
    (language == Language::Basic ? settings.BasicRadio : settings.PascalRadio)->setChecked(true);
    settings.BitBtn1->click();
}

const char* name(Language language) { return language == Language::Basic ? "Basic" : "Pascal"; }

TEST_F(MainFormTest, PaletteSelectorAndInspectorStandWhereTheWindowHasThem)
{
    TMainForm& w = form();
    tw::ide::FormDesigner& designer = *w.formDesigner();
    // The palette: flat 29-pixel buttons, one per component class, in the 56-pixel band.
    auto* band = w.findChild<QToolBar*>(QStringLiteral("IDEPaletteToolbar1"));
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->height(), 56);
    EXPECT_TRUE(band->isAncestorOf(designer.palette()));
    const QList<QToolButton*> buttons = designer.palette()->findChildren<QToolButton*>();
    ASSERT_GT(buttons.size(), 20);
    for (const QToolButton* b : buttons) {
        EXPECT_TRUE(b->autoRaise()) << b->objectName().toStdString();
        EXPECT_EQ(b->size(), QSize(29, 29)) << b->objectName().toStdString();
    }
    EXPECT_NE(designer.palette()->button(QStringLiteral("TButton")), nullptr);
    EXPECT_EQ(designer.selector(), w.findChild<QComboBox*>(QStringLiteral("IDEComponentComboBox1")));
    EXPECT_EQ(designer.inspector(), w.findChild<QTreeWidget*>(QStringLiteral("IDEInspector1")));

    // "Properties" and "Events" switch the inspector's mode; another index changes nothing.
    w.AdvOfficeTabSet2()->setCurrentIndex(1);
    EXPECT_EQ(designer.inspector()->mode(), tw::ide::ObjectInspector::Mode::imEvents);
    w.AdvOfficeTabSet2()->setCurrentIndex(0);
    EXPECT_EQ(designer.inspector()->mode(), tw::ide::ObjectInspector::Mode::imProperties);

    // Without a form the palette cannot place anything and the selector is empty.
    trigger(QStringLiteral("File"), QStringLiteral("Close Project"));
    EXPECT_FALSE(designer.palette()->isEnabled());
    EXPECT_EQ(designer.selector()->count(), 0);
}

TEST_F(MainFormTest, FormsAreDesignedSavedAndReopenedThroughTheCommands)
{
    struct Case {
        Language language;
        const char* folder;
        const char* showCall;       // what the main unit says to show the form
        const char* clickHandler;   // the handler a double click on OnClick writes
        const char* createHandler;  // and a double click on the form
    };
    const Case cases[] = {
        {Language::Pascal, "pascal", "  Form1.ShowModal;\n", "procedure Button1Click(Sender: TObject);\nbegin\n\nend;\n",
         "procedure FormCreate(Sender: TObject);\nbegin\n\nend;\n"},
        {Language::Basic, "basic", "Form1.ShowModal\n", "Sub Button1Click(Sender)\n\nEnd Sub\n",
         "Sub FormCreate(Sender)\n\nEnd Sub\n"},
    };
    TMainForm& w = form();
    w.show();
    tw::ide::IdeEngine& ide = w.IDEEngine1();
    tw::ide::FormDesigner& designer = *w.formDesigner();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        withModal([&](QDialog& d) { chooseLanguage(d, c.language); },
                  [&] { trigger(QStringLiteral("File"), QStringLiteral("New Project")); });

        // The main unit shows the first form; it has no form of its own.
        ASSERT_EQ(ide.fileCount(), 2);
        EXPECT_EQ(ide.ActiveFile(), ide.mainUnit());
        EXPECT_TRUE(w.IDEMemo1()->text().contains(QLatin1String(c.showCall))) << w.IDEMemo1()->text().toStdString();
        EXPECT_TRUE(w.AdvOfficeTabSet1()->isHidden());
        EXPECT_FALSE(designer.isDesigning());
        tw::ide::ProjectFile* formUnit = ide.file(1);
        ASSERT_TRUE(formUnit->IsForm());
        EXPECT_EQ(formUnit->form->name, "Form1");
        EXPECT_EQ(formUnit->language, c.language);

        // The form unit: its tabs show, "Form" shows the designer.
        w.TabControl1()->setCurrentIndex(1);
        EXPECT_EQ(ide.ActiveFile(), formUnit);
        EXPECT_FALSE(w.AdvOfficeTabSet1()->isHidden());
        EXPECT_EQ(w.AdvOfficeTabSet1()->currentIndex(), 0);
        w.AdvOfficeTabSet1()->setCurrentIndex(1);
        EXPECT_EQ(ide.viewMode(), tw::ide::ViewMode::vmForm);
        ASSERT_TRUE(designer.isDesigning());
        EXPECT_TRUE(designer.palette()->isEnabled());

        // A button from the palette, dropped at (40, 40) of the form.
        tw::ide::FormSurface* surface = designer.surface();
        QTest::mouseClick(designer.palette()->button(QStringLiteral("TButton")), Qt::LeftButton);
        QTest::mouseClick(surface, Qt::LeftButton, {}, surface->toWidget(QPoint(40, 40)));
        const tw::forms::Component* button = tw::forms::findComponent(*formUnit->form, u"Button1");
        ASSERT_TRUE(button) << "the engine holds what the designer placed";
        EXPECT_EQ(button->intValue(u"Left"), 40);
        EXPECT_EQ(designer.selector()->currentText(), QStringLiteral("Button1: TButton"));
        EXPECT_TRUE(ide.isModified(formUnit));

        // Its caption set in the inspector, under the script's name of the property.
        w.AdvOfficeTabSet2()->setCurrentIndex(0);
        QCoreApplication::processEvents();
        EXPECT_EQ(designer.inspector()->rowFor(QStringLiteral("text")), nullptr);
        auto* caption = qobject_cast<QLineEdit*>(designer.inspector()->editorFor(QStringLiteral("Caption")));
        ASSERT_TRUE(caption);
        caption->selectAll();
        QTest::keyClicks(caption, QStringLiteral("Apply"));
        QTest::keyClick(caption, Qt::Key_Return);
        button = tw::forms::findComponent(*formUnit->form, u"Button1");
        EXPECT_EQ(button->value(u"Caption")->text, "Apply");

        // A double click on OnClick writes the handler and shows it in code view.
        w.AdvOfficeTabSet2()->setCurrentIndex(1);
        QCoreApplication::processEvents();
        EXPECT_EQ(designer.inspector()->rowFor(QStringLiteral("clicked()")), nullptr);
        QTreeWidgetItem* onClick = designer.inspector()->rowFor(QStringLiteral("OnClick"));
        ASSERT_TRUE(onClick);
        emit designer.inspector()->itemDoubleClicked(onClick, 0);
        EXPECT_EQ(ide.viewMode(), tw::ide::ViewMode::vmUnit);
        EXPECT_FALSE(designer.isDesigning());
        EXPECT_EQ(w.AdvOfficeTabSet1()->currentIndex(), 0);
        EXPECT_TRUE(w.IDEMemo1()->text().contains(QLatin1String(c.clickHandler))) << w.IDEMemo1()->text().toStdString();
        EXPECT_EQ(tw::forms::findComponent(*formUnit->form, u"Button1")->handler(u"OnClick"), "Button1Click");

        // A double click on the form itself: its OnCreate handler. Asking again for a
        // handler that exists adds nothing.
        w.AdvOfficeTabSet1()->setCurrentIndex(1);
        QTest::mouseDClick(surface, Qt::LeftButton, {}, surface->toWidget(QPoint(300, 250)));
        EXPECT_TRUE(w.IDEMemo1()->text().contains(QLatin1String(c.createHandler)));
        const QString withBoth = w.IDEMemo1()->text();
        w.AdvOfficeTabSet1()->setCurrentIndex(1);
        QTest::mouseDClick(surface, Qt::LeftButton, {}, surface->toWidget(QPoint(300, 250)));
        EXPECT_EQ(w.IDEMemo1()->text(), withBoth);
        EXPECT_EQ(w.AdvOfficeTabSet1()->currentIndex(), 0);

        // Save All names both units and the project; the form goes beside its unit.
        QDir().mkpath(tempDir.filePath(QLatin1String(c.folder)));
        const QString dir = tempDir.filePath(QLatin1String(c.folder)) + u'/';
        const QString ext = c.language == Language::Basic ? QStringLiteral(".bsc") : QStringLiteral(".psc");
        dialogs.saveAnswers = {dir + "Main" + ext, dir + "Offset" + ext, dir + "Job.ssproj"};
        trigger(QStringLiteral("File"), QStringLiteral("Save All"));
        ASSERT_TRUE(QFileInfo::exists(dir + "Offset.sfm")) << reports.join(u'\n').toStdString();
        EXPECT_TRUE(readBytes(dir + "Job.ssproj").endsWith("[Forms]\r\n2=Offset.sfm\r\n")) << readBytes(dir + "Job.ssproj").toStdString();
        EXPECT_FALSE(ide.anyModified());
        EXPECT_FALSE(designer.document()->isModified());
        const QByteArray design = tw::forms::writeSfm(*formUnit->form);
        EXPECT_EQ(readBytes(dir + "Offset.sfm"), design);
        EXPECT_TRUE(design.contains("OnClick = Button1Click")) << design.toStdString();
        const QString unitText = formUnit->text;

        trigger(QStringLiteral("File"), QStringLiteral("Close Project"));
        EXPECT_EQ(ide.fileCount(), 0);
        EXPECT_FALSE(designer.document());

        dialogs.openAnswers = {dir + "Job.ssproj"};
        trigger(QStringLiteral("File"), QStringLiteral("Open Project"));
        ASSERT_EQ(ide.fileCount(), 2) << reports.join(u'\n').toStdString();
        ASSERT_TRUE(ide.file(1)->IsForm());
        EXPECT_EQ(tw::forms::writeSfm(*ide.file(1)->form), design);
        EXPECT_EQ(ide.file(1)->text, unitText);
        EXPECT_FALSE(ide.anyModified());

        // An undo in the designer brings the form back to what was saved: unchanged again.
        w.TabControl1()->setCurrentIndex(1);
        w.AdvOfficeTabSet1()->setCurrentIndex(1);
        ASSERT_TRUE(designer.isDesigning());
        designer.document()->select({QStringLiteral("Button1")});
        QTest::keyClick(surface, Qt::Key_Right);
        EXPECT_TRUE(ide.isModified(ide.file(1)));
        QTest::keyClick(surface, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_FALSE(ide.isModified(ide.file(1)));
        EXPECT_EQ(tw::forms::writeSfm(*ide.file(1)->form), design);
    }
}

TEST_F(MainFormTest, NewFormAddsAFormUnitInFormViewAndABadFormFileOpensNothing)
{
    TMainForm& w = form();
    tw::ide::IdeEngine& ide = w.IDEEngine1();
    for (Language language : {Language::Pascal, Language::Basic}) {
        SCOPED_TRACE(name(language));
        trigger(QStringLiteral("File"), QStringLiteral("Close Project"));
        withModal([&](QDialog& d) { chooseLanguage(d, language); },
                  [&] { trigger(QStringLiteral("File"), QStringLiteral("New Form")); });
        ASSERT_EQ(ide.fileCount(), 1);
        EXPECT_TRUE(ide.ActiveFile()->IsForm());
        EXPECT_EQ(ide.ActiveFile()->language, language);
        EXPECT_EQ(ide.viewMode(), tw::ide::ViewMode::vmForm);
        EXPECT_FALSE(w.AdvOfficeTabSet1()->isHidden());
        EXPECT_EQ(w.AdvOfficeTabSet1()->currentIndex(), 1);
        EXPECT_TRUE(w.formDesigner()->isDesigning());
        // A second form takes the next free names.
        withModal([&](QDialog& d) { chooseLanguage(d, language); },
                  [&] { toolAction(QStringLiteral("New Form"))->trigger(); });
        ASSERT_EQ(ide.fileCount(), 2);
        EXPECT_EQ(ide.ActiveFile()->UnitName, QStringLiteral("Unit2"));
        EXPECT_EQ(ide.ActiveFile()->form->name, QStringLiteral("Form2"));
        EXPECT_EQ(w.formDesigner()->selector()->itemText(0), QStringLiteral("Form2: TForm2"));
        // Cancel in the settings dialog creates nothing.
        withModal([](QDialog& d) { d.reject(); }, [&] { trigger(QStringLiteral("File"), QStringLiteral("New Form")); });
        EXPECT_EQ(ide.fileCount(), 2);
    }

    // A unit whose form file is damaged is not opened, and the error names the line.
    const QString unit = tempDir.filePath(QStringLiteral("Broken.psc"));
    writeBytes(unit, "// Broken\r\n");
    writeBytes(tempDir.filePath(QStringLiteral("Broken.sfm")), "object Form9: TForm9\r\n  Caption = 'x'\r\n  Left = left\r\nend\r\n");
    reports.clear();
    dialogs.openAnswers = {unit};
    trigger(QStringLiteral("File"), QStringLiteral("Open Unit"));
    EXPECT_EQ(ide.fileCount(), 2);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.first().contains(QStringLiteral("Broken.sfm, line 3:"))) << reports.first().toStdString();

    // A project naming that form: nothing of it is opened, the project stays.
    const QString project = tempDir.filePath(QStringLiteral("Broken.ssproj"));
    writeBytes(project, "[Project]\r\nName=Broken\r\nMain=1\r\n[Units]\r\n1=Broken.psc\r\n[Forms]\r\n1=Broken.sfm\r\n");
    reports.clear();
    dialogs.saveChoices = {tw::ide::SaveChoice::Discard};
    dialogs.openAnswers = {project};
    trigger(QStringLiteral("File"), QStringLiteral("Open Project"));
    EXPECT_EQ(ide.fileCount(), 2);
    EXPECT_EQ(ide.ActiveFile()->form->name, QStringLiteral("Form2"));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.first().contains(QStringLiteral("Broken.sfm, line 3:"))) << reports.first().toStdString();

    // Opened on its own, a unit with a good form shows the form first.
    writeBytes(tempDir.filePath(QStringLiteral("Broken.sfm")), "object Form9: TForm9\r\n  Caption = 'x'\r\nend\r\n");
    dialogs.openAnswers = {unit};
    trigger(QStringLiteral("File"), QStringLiteral("Open Unit"));
    ASSERT_EQ(ide.fileCount(), 3);
    EXPECT_EQ(ide.viewMode(), tw::ide::ViewMode::vmForm);
    EXPECT_EQ(w.AdvOfficeTabSet1()->currentIndex(), 1);
    EXPECT_TRUE(w.formDesigner()->isDesigning());
}

// {===== Runs in the window

// A form unit with a label, an edit, a button whose click handler changes the label,
// an NC line and Global1, an OK button that closes the form with mrOk, and a button
// whose handler loops until it is stopped.
const char* const kRunForm = R"(object Form1: TForm1
  Caption = 'Probe'
  ClientWidth = 260
  ClientHeight = 120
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
  object Button1: TButton
    Left = 8
    Top = 80
    Caption = 'Apply'
    OnClick = Button1Click
  end
  object OkButton: TButton
    Left = 100
    Top = 80
    Caption = 'OK'
    ModalResult = 1
  end
  object Button2: TButton
    Left = 180
    Top = 80
    Caption = 'Busy'
    OnClick = Button2Click
  end
end
)";

struct RunProject {
    const char* mainModal;     // shows the form modally and records the result on line 2
    const char* mainModeless;  // shows it and ends its main code
    const char* formUnit;      // Button1Click: its first statement on line 3; Button2Click loops on lines 10 to 12
    const char* ext;
};

RunProject runProject(Language language)
{
    if (language == Language::Pascal)
        return {"uses Probe;\nbegin\n  SetLine(2, 'R' + IntToStr(Form1.ShowModal));\nend.\n",
                "uses Probe;\nbegin\n  Form1.Show;\nend.\n",
                "procedure Button1Click(Sender: TObject);\n"
                "begin\n"
                "  Label1.Caption := 'clicked ' + Edit1.Text;\n"
                "  SetLine(1, 'N10 X' + Edit1.Text);\n"
                "  Global1 := 42;\n"
                "end;\n"
                "procedure Button2Click(Sender: TObject);\n"
                "var n: Integer;\n"
                "begin\n"
                "  n := 0;\n"
                "  while n >= 0 do\n"
                "    n := (n + 1) mod 1000;\n"
                "end;\n",
                ".psc"};
    return {"SetLine 2, \"R\" & CStr(Form1.ShowModal)\n", "Form1.Show\n",
            "Sub Button1Click(Sender)\n"
            "  Dim s\n"
            "  Label1.Caption = \"clicked \" & Edit1.Text\n"
            "  SetLine 1, \"N10 X\" & Edit1.Text\n"
            "  Global1 = 42\n"
            "End Sub\n"
            "Sub Button2Click(Sender)\n"
            "  Dim n\n"
            "  n = 0\n"
            "  Do While n >= 0\n"
            "    n = (n + 1) Mod 1000\n"
            "  Loop\n"
            "End Sub\n",
            ".bsc"};
}

class FormRunTest : public MainFormTest {
protected:
    // Writes the project in [language] and opens it with Open Project.
    void openRunProject(Language language, bool modal)
    {
        const RunProject p = runProject(language);
        const QString dir = tempDir.filePath(QLatin1String(name(language))) + u'/';
        QDir().mkpath(dir);
        writeBytes(dir + "Main" + p.ext, modal ? p.mainModal : p.mainModeless);
        writeBytes(dir + "Probe" + p.ext, p.formUnit);
        writeBytes(dir + "Probe.sfm", kRunForm);
        writeBytes(dir + "Run.ssproj", QByteArray("[Project]\r\nName=Run\r\nMain=1\r\n[Units]\r\n1=Main") + p.ext +
                                           "\r\n2=Probe" + p.ext + "\r\n[Forms]\r\n2=Probe.sfm\r\n");
        trigger(QStringLiteral("File"), QStringLiteral("Close Project"));
        dialogs.openAnswers = {dir + "Run.ssproj"};
        trigger(QStringLiteral("File"), QStringLiteral("Open Project"));
        ASSERT_EQ(form().IDEEngine1().fileCount(), 2) << reports.join(u'\n').toStdString();
        form().Memo1()->setText(QStringLiteral("N10 X1\nN20 Y2\n"));
        OpsModule::instance().global(0) = tw::script::Value();
    }
};

TEST_F(FormRunTest, RunShowsTheDesignedFormAndAClickRunsItsHandler)
{
    for (Language language : {Language::Pascal, Language::Basic}) {
        SCOPED_TRACE(name(language));
        openRunProject(language, true);
        QString labelAfterClick;
        bool shown = false;
        whenScriptFormUp(QStringLiteral("Form1"), [&](QWidget&) {
            shown = scriptForm(QStringLiteral("Form1")) != nullptr;
            auto* button = runningChild<QPushButton>(QStringLiteral("Button1"));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), QStringLiteral("Apply"));
            QTest::mouseClick(button, Qt::LeftButton);
            labelAfterClick = runningChild<QLabel>(QStringLiteral("Label1"))->text();
            QTest::mouseClick(runningChild<QPushButton>(QStringLiteral("OkButton")), Qt::LeftButton);
        });
        trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
        EXPECT_TRUE(shown);
        EXPECT_EQ(labelAfterClick, QStringLiteral("clicked 2.5"));
        EXPECT_EQ(ncLines().mid(0, 2), (QStringList{QStringLiteral("N10 X2.5"), QStringLiteral("R1")}))
            << "the handler's NC line, and ShowModal's result";
        EXPECT_EQ(OpsModule::instance().global(0).toInt(), 42);
        EXPECT_EQ(scriptForm(QStringLiteral("Form1")), nullptr) << "the form is gone with the run";
        EXPECT_FALSE(form().IDEEngine1().isRunning());
        EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();

        // Closing the form by its window gives mrCancel.
        whenScriptFormUp(QStringLiteral("Form1"), [](QWidget& f) { f.close(); });
        trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
        EXPECT_EQ(ncLines().value(1), QStringLiteral("R2"));
    }
}

TEST_F(FormRunTest, BreakpointInAHandlerStopsWhileTheFormIsUpAndStepsGoOn)
{
    for (Language language : {Language::Pascal, Language::Basic}) {
        SCOPED_TRACE(name(language));
        openRunProject(language, true);
        tw::ide::IdeEngine& ide = form().IDEEngine1();
        ide.setActiveFile(ide.file(1));
        ASSERT_EQ(ide.DebugToggleBreak(3), 3);
        ide.setActiveFile(ide.file(0));

        QList<int> pausedLines;
        QStringList pausedUnits;
        bool formUpWhilePaused = false;
        QString labelWhilePaused;
        QObject context;
        QObject::connect(&ide, &tw::ide::IdeEngine::paused, &context, [&] {
            const tw::script::SourceLocation at = ide.debugger().currentLocation();
            pausedLines << at.line;
            pausedUnits << at.unit;
            // The commands come from the window's loop, as the user's clicks would.
            QTimer::singleShot(0, [&] {
                if (pausedLines.size() == 1) {
                    formUpWhilePaused = scriptForm(QStringLiteral("Form1")) != nullptr;
                    labelWhilePaused = runningChild<QLabel>(QStringLiteral("Label1"))->text();
                    trigger(QStringLiteral("Test"), QStringLiteral("Step Over"));
                } else {
                    trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
                }
            });
        });
        whenScriptFormUp(QStringLiteral("Form1"), [&](QWidget&) {
            QTest::mouseClick(runningChild<QPushButton>(QStringLiteral("Button1")), Qt::LeftButton);
            QTest::mouseClick(runningChild<QPushButton>(QStringLiteral("OkButton")), Qt::LeftButton);
        });
        trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
        EXPECT_EQ(pausedLines, (QList<int>{3, 4}));
        EXPECT_EQ(pausedUnits, (QStringList{QStringLiteral("Probe"), QStringLiteral("Probe")}));
        EXPECT_TRUE(formUpWhilePaused);
        EXPECT_EQ(labelWhilePaused, QStringLiteral("before"));
        EXPECT_EQ(ncLines().mid(0, 2), (QStringList{QStringLiteral("N10 X2.5"), QStringLiteral("R1")}));
        EXPECT_EQ(OpsModule::instance().global(0).toInt(), 42);
        EXPECT_FALSE(ide.isRunning());
        ide.ClearBreakpoints();
    }
}

TEST_F(FormRunTest, StopScriptAndClosingTheWindowCloseTheForms)
{
    for (Language language : {Language::Pascal, Language::Basic}) {
        SCOPED_TRACE(name(language));
        openRunProject(language, false);
        // A modeless form keeps the run going until Stop Script.
        bool shownAndRunning = false;
        whenScriptFormUp(QStringLiteral("Form1"), [&](QWidget&) {
            shownAndRunning = scriptForm(QStringLiteral("Form1")) && form().IDEEngine1().isRunning();
            trigger(QStringLiteral("Test"), QStringLiteral("Stop Script"));
        });
        trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
        EXPECT_TRUE(shownAndRunning);
        EXPECT_FALSE(form().IDEEngine1().isRunning());
        EXPECT_EQ(scriptForm(QStringLiteral("Form1")), nullptr);
        EXPECT_EQ(form().runStatusText().left(14), QStringLiteral("Script stopped"));

        // Pause stops a handler that runs while a modal form is up; Stop ends it all.
        openRunProject(language, true);
        int pausedLine = 0;
        bool formUpWhilePaused = false;
        QObject context;
        QObject::connect(&form().IDEEngine1(), &tw::ide::IdeEngine::paused, &context, [&] {
            pausedLine = form().IDEEngine1().debugger().currentLocation().line;
            formUpWhilePaused = scriptForm(QStringLiteral("Form1")) != nullptr;
            QTimer::singleShot(0, [&] { trigger(QStringLiteral("Test"), QStringLiteral("Stop Script")); });
        });
        whenScriptFormUp(QStringLiteral("Form1"), [&](QWidget&) {
            QTimer::singleShot(50, [&] { trigger(QStringLiteral("Test"), QStringLiteral("Pause Script")); });
            QTest::mouseClick(runningChild<QPushButton>(QStringLiteral("Button2")), Qt::LeftButton);
        });
        trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
        EXPECT_TRUE(pausedLine >= 10 && pausedLine <= 12) << pausedLine;
        EXPECT_TRUE(formUpWhilePaused);
        EXPECT_FALSE(form().IDEEngine1().isRunning());
        EXPECT_EQ(scriptForm(QStringLiteral("Form1")), nullptr);
    }
    openRunProject(Language::Pascal, false);

    // Closing the window while a form is up ends the run and closes the form.
    form().show();
    bool closed = false;
    whenScriptFormUp(QStringLiteral("Form1"), [&](QWidget&) { closed = form().close(); });
    trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
    EXPECT_TRUE(closed);
    EXPECT_FALSE(form().isVisible());
    EXPECT_FALSE(form().IDEEngine1().isRunning());
    EXPECT_EQ(scriptForm(QStringLiteral("Form1")), nullptr);
}

} // namespace
} // namespace tw::app::testing
