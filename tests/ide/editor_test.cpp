/*
 * Tests the script editor widget, its Basic lexer, the completion list built from the engine, the
 * unit templates, the watch list's drag filter and the dialog host that scripts call. Most tests
 * build a ScriptEditor and check it through its public queries. The typing tests show the editor,
 * wait until its window is exposed and send real key events, so they need a GUI application. The
 * dialog tests start a zero-delay timer before the modal call, so the timer fires inside the
 * dialog's own event loop and answers it. Tests that compile code or list completions create
 * OpsRegistration before the engine.
 */
#include "idetestsupport.h"

#include "ide/basiclexer.h"
#include "ide/completions.h"
#include "ide/widgetscripthost.h"

#include <Qsci/qscilexerpascal.h>
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace tw::ide;
using namespace tw::ide::test;
using tw::script::Language;

// Each case pairs a line with one style letter per character, so the letter string must be exactly
// as long as the line; for "Dim x", "kkkdd" marks D, i and m as keyword and the space and x as
// default.
TEST(BasicLexer, StylesKeywordsStringsCommentsAndNumbers)
{
    using S = BasicLexer::Style;
    // One letter per character: d default, k keyword, s string, c comment, n number, o operator.
    struct Case { QString line; const char* styles; };
    // In the quoted case the doubled quote stays inside the string and the apostrophe after it
    // starts no comment, so all ten characters from the opening quote on are "s".
    const Case cases[] = {
        {QStringLiteral("Dim x"), "kkkdd"},
        {QStringLiteral("x = 12 ' note"), "ddodnndcccccc"},
        {QStringLiteral("Rem all of it"), "ccccccccccccc"},
        {QStringLiteral("REM x"), "ccccc"},
        {QStringLiteral("obj.Rem = 1"), "dddoddddodn"},   // a member named Rem is no comment
        {QStringLiteral("Remark = 1"), "dddddddodn"},
        {QStringLiteral("s = \"a\"\"b ' c\""), "ddodssssssssss"},
        {QStringLiteral("n = &HFF + 1.5e3"), "ddodnnnndodnnnnn"},
        {QStringLiteral("If a Then End If"), "kkdddkkkkdkkkdkk"},
        {QStringLiteral("x1 = \"open"), "dddodsssss"},   // an unclosed string runs to the end
    };
    // Maps letters to styles; the loop below turns each style back into its letter with a reverse
    // lookup.
    const QHash<QChar, int> letter{{u'd', S::Default}, {u'k', S::Keyword}, {u's', S::String},
                                   {u'c', S::Comment}, {u'n', S::Number}, {u'o', S::Operator}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const QList<int> styles = BasicLexer::styleLine(c.line);
        const QString expected = QString::fromLatin1(c.styles);
        // Asserted first, so a length mismatch stops the case before the per-character comparison.
        ASSERT_EQ(styles.size(), c.line.size());
        QString got;
        // QHash::key gives a null QChar for a style not in the map, so an unexpected style fails
        // the comparison instead of being skipped.
        for (int s : styles) got += letter.key(s);
        EXPECT_EQ(got, expected);
    }
}

TEST(ScriptEditor, UsesTheLexerOfItsLanguageInCourierNew13AndKeepsItsState)
{
    ScriptEditor editor;
    // A fresh editor's lexer is the Pascal one, and style 0 carries the default font.
    const QFont font = editor.lexer()->font(0);
    EXPECT_EQ(font.family(), QStringLiteral("Courier New"));
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 13 * 72.0 / 96.0);   // 13 pixels at 96 dpi
    EXPECT_NE(qobject_cast<QsciLexerPascal*>(editor.lexer()), nullptr);

    editor.setText(QStringLiteral("Dim a\na = 1\nb = a\n"));
    editor.setBreakpointLines({2, 3, 40});   // a line past the end is not marked
    editor.showError(3, QStringLiteral("Type mismatch"));
    // The switch to Basic comes after text, breakpoints and the error are set, so the checks below
    // show that all of them survive a lexer change.
    editor.setScriptLanguage(Language::Basic);
    auto* basic = qobject_cast<BasicLexer*>(editor.lexer());
    ASSERT_NE(basic, nullptr);
    for (int style : {int(BasicLexer::Default), int(BasicLexer::Keyword), int(BasicLexer::Comment)}) {
        EXPECT_EQ(basic->font(style).family(), QStringLiteral("Courier New"));
        EXPECT_DOUBLE_EQ(basic->font(style).pointSizeF(), 13 * 72.0 / 96.0);
    }
    EXPECT_EQ(editor.text(), QStringLiteral("Dim a\na = 1\nb = a\n"));
    EXPECT_EQ(editor.breakpointLines(), (QList<int>{2, 3}));
    EXPECT_EQ(editor.errorLine(), 3);
    EXPECT_EQ(editor.annotation(2), QStringLiteral("Type mismatch"));

    editor.setScriptLanguage(Language::Pascal);
    EXPECT_NE(qobject_cast<QsciLexerPascal*>(editor.lexer()), nullptr);
    EXPECT_EQ(editor.annotation(2), QStringLiteral("Type mismatch"));
    editor.clearError();
    EXPECT_TRUE(editor.annotation(2).isEmpty());
    // markersAtLine returns a bitmask with bit n set for marker n, so the error marker is tested
    // by its shifted bit.
    EXPECT_FALSE(editor.markersAtLine(2) & (1 << ScriptEditor::ErrorMarker));
}

TEST(ScriptEditor, TheExecutionLineIsMarkedOnceAndGivesTheActiveLine)
{
    ScriptEditor editor;
    editor.setText(QStringLiteral("a\nb\nc\n"));
    // The arrow and back markers must always appear together on the execution line.
    const int both = (1 << ScriptEditor::ExecutionArrowMarker) | (1 << ScriptEditor::ExecutionBackMarker);
    struct Step { int set; int activeLine; int markedLine0; };
    const Step steps[] = {{2, 1, 1}, {3, 2, 2}, {0, -1, -1}, {9, -1, -1}, {1, 0, 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.set);
        editor.setExecutionLine(s.set);
        EXPECT_EQ(editor.ActiveLine(), s.activeLine);
        // Every line is checked, so a mark left behind by the previous step also fails.
        for (int line = 0; line < editor.lines(); ++line)
            EXPECT_EQ(editor.markersAtLine(line) & both, line == s.markedLine0 ? both : 0) << line;
    }
}

TEST(Completions, ListTheOperationsLibraryAndEachDialectsStandardRoutinesWithCallTips)
{
    OpsRegistration registration;
    tw::script::Engine engine;
    for (Language language : {Language::Pascal, Language::Basic}) {
        SCOPED_TRACE(language == Language::Basic ? "Basic" : "Pascal");
        const QList<CompletionEntry> entries = completionsFromEngine(engine, language);
        QHash<QString, QString> tips;
        for (const CompletionEntry& e : entries) {
            // Names must be unique regardless of case, because the tips are keyed by the
            // lowercased name.
            EXPECT_FALSE(tips.contains(e.name.toLower())) << e.name.toStdString();
            tips.insert(e.name.toLower(), e.callTip);
        }
        // Every method of the operations library, with its parameter hints.
        for (const auto& m : tw::OpsMethodTable()) {
            const QString name = QString::fromLatin1(m.name);
            ASSERT_TRUE(tips.contains(name.toLower())) << m.name;
            const QString hints = QString::fromLatin1(m.hints);
            if (!hints.isEmpty()) {
                EXPECT_TRUE(tips.value(name.toLower()).startsWith(name + u'(')) << m.name;
            }
            // Each ';'-separated hint contributes the text before its ':', trimmed, and that text
            // must appear in the tip; for hints "Address: string; Value: Double" the tip must
            // contain Address and Value.
            for (const QString& part : hints.split(u';', Qt::SkipEmptyParts))
                EXPECT_TRUE(tips.value(name.toLower()).contains(part.section(u':', 0, 0).trimmed())) << m.name;
        }
        EXPECT_TRUE(tips.contains(QStringLiteral("global1")));
        EXPECT_EQ(tips.value(QStringLiteral("scale")), QStringLiteral("Scale(Address: string; Value: Double)"));
        // Each dialect's own routines.
        EXPECT_EQ(tips.contains(QStringLiteral("inttostr")), language == Language::Pascal);
        EXPECT_EQ(tips.contains(QStringLiteral("instrrev")), language == Language::Basic);
        // The entries must come sorted case-insensitively by name.
        EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(), [](const CompletionEntry& a, const CompletionEntry& b) {
            return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
        }));
    }
    ScriptEditor editor;
    const QList<CompletionEntry> entries = completionsFromEngine(engine, Language::Pascal);
    editor.setCompletions(entries);
    editor.setScriptLanguage(Language::Basic);   // the list survives a language switch
    EXPECT_EQ(editor.completions().size(), entries.size());
    // The prefix matches case-insensitively, and every offered name must begin with it.
    const QStringList offered = editor.completionsFor(QStringLiteral("sca"));
    EXPECT_TRUE(offered.contains(QStringLiteral("Scale"))) << offered.join(u' ').toStdString();
    for (const QString& name : offered) EXPECT_TRUE(name.startsWith(QStringLiteral("sca"), Qt::CaseInsensitive));
    // Call tips are found whatever the case of the name asked for; an unknown name gives an empty
    // list.
    EXPECT_EQ(editor.callTipsFor(QStringLiteral("SCALE")), QStringList{QStringLiteral("Scale(Address: string; Value: Double)")});
    EXPECT_TRUE(editor.callTipsFor(QStringLiteral("Nothing")).isEmpty());
}

TEST(ScriptEditor, TypingOffersNamesAndShowsTheCallTip)
{
    ScriptEditor editor;
    editor.setCompletions({{QStringLiteral("Scale"), QStringLiteral("Scale(Address: string; Value: Double)")},
                           {QStringLiteral("ScaleAll"), QString()},
                           {QStringLiteral("Note"), QStringLiteral("Note(S: string)")}});
    editor.setScriptLanguage(Language::Basic);
    editor.resize(500, 300);
    editor.show();
    // Key clicks reach the editor only once its window is shown and exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    editor.setFocus();
    QTest::keyClicks(&editor, QStringLiteral("sca"));
    // Typing three letters of a known name opens the completion list.
    EXPECT_TRUE(editor.isListActive());
    // The list is closed so that the next keys go into the text instead of choosing an entry.
    editor.cancelList();
    QTest::keyClicks(&editor, QStringLiteral("le("));
    // Typing "(" after a name that has a call tip shows that tip.
    EXPECT_TRUE(editor.SendScintilla(QsciScintilla::SCI_CALLTIPACTIVE));
    // A name that follows a dot gets no call tip, even when the name itself has one.
    EXPECT_EQ(editor.callTipsFor(QStringLiteral("obj.Scale")), QStringList());
}

// The keys an engineer expects of an editor, pressed as keys.
TEST(ScriptEditor, EnterAfterACompleteNameEndsTheLineAndTheUsualKeysWork)
{
    ScriptEditor editor;
    editor.setCompletions({{QStringLiteral("Scale"), QString()}, {QStringLiteral("ScaleAll"), QString()}});
    editor.setScriptLanguage(Language::Basic);
    editor.resize(500, 300);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    editor.setFocus();

    // "Scale" is complete although "ScaleAll" is still offered: Enter ends the line.
    QTest::keyClicks(&editor, QStringLiteral("Scale"));
    ASSERT_TRUE(editor.isListActive());
    // Enter on a word that is itself a complete name inserts a newline and does not take the
    // longer ScaleAll.
    QTest::keyClick(&editor, Qt::Key_Return);
    EXPECT_EQ(editor.text(), QStringLiteral("Scale\n"));
    EXPECT_FALSE(editor.isListActive());

    // An incomplete word still takes the offered name.
    QTest::keyClicks(&editor, QStringLiteral("Scal"));
    ASSERT_TRUE(editor.isListActive());
    QTest::keyClick(&editor, Qt::Key_Return);
    EXPECT_EQ(editor.text(1), QStringLiteral("Scale"));

    // Ctrl+Space offers the names; Ctrl+Z undoes and Ctrl+Shift+Z redoes.
    QTest::keyClicks(&editor, QStringLiteral(" S"));
    // Typing " S" opens the list; it is closed so that Ctrl+Space can be shown to open it again.
    editor.cancelList();
    QTest::keyClick(&editor, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(editor.isListActive());
    editor.cancelList();
    const QString before = editor.text();
    // Undo must change the text and redo must restore exactly what was there before the undo.
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(editor.text(), before);
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor.text(), before);
}

TEST(UnitTemplates, CompileInEveryCombination)
{
    OpsRegistration registration;
    tw::script::Engine engine;
    for (Language mainLanguage : {Language::Pascal, Language::Basic})
        for (Language unitLanguage : {Language::Pascal, Language::Basic}) {
            SCOPED_TRACE(QStringLiteral("%1 main, %2 unit")
                             .arg(mainLanguage == Language::Basic ? "Basic" : "Pascal", unitLanguage == Language::Basic ? "Basic" : "Pascal")
                             .toStdString());
            // Unit1 is built as the main unit (true) in the main language and Unit2 as a plain
            // unit in the other, covering all four pairs.
            const bool ok = engine.compile({{QStringLiteral("Unit1"), unitTemplate(mainLanguage, QStringLiteral("Unit1"), true), mainLanguage},
                                            {QStringLiteral("Unit2"), unitTemplate(unitLanguage, QStringLiteral("Unit2"), false), unitLanguage}},
                                           0);
            // On failure, the first compile error is printed, if there is one.
            EXPECT_TRUE(ok) << (engine.compileErrors().empty() ? std::string() : engine.compileErrors().front().message.toStdString());
        }
}

TEST(WatchListView, AcceptsDragsOnlyFromItsEditor)
{
    ScriptEditor editor, otherEditor;
    QWidget unrelated;
    struct Case { const QObject* source; bool accepted; };
    const Case cases[] = {
        {&editor, true}, {editor.viewport(), true}, {&otherEditor, false}, {otherEditor.viewport(), false}, {&unrelated, false}, {nullptr, false},
    };
    // Only the given editor or its viewport counts as a drag source; another editor, an unrelated
    // widget and a null source are all refused.
    for (const Case& c : cases) EXPECT_EQ(WatchListView::isFromEditor(c.source, &editor), c.accepted);
    // With no editor given, even the editor itself is refused.
    EXPECT_FALSE(WatchListView::isFromEditor(&editor, nullptr));
}

TEST(WidgetScriptHost, MsgBoxAnswersWithBasicButtonCodes)
{
    WidgetScriptHost host;
    struct Case { int buttons; QMessageBox::StandardButton click; int code; int buttonCount; };
    // Each case gives the buttons argument, the button to click, the code MsgBox must return and
    // the number of buttons shown; the added 32 in 4 + 32 leaves the two buttons of 4 unchanged.
    const Case cases[] = {
        {0, QMessageBox::Ok, 1, 1},     {1, QMessageBox::Cancel, 2, 2}, {2, QMessageBox::Retry, 4, 3},
        {3, QMessageBox::No, 7, 3},     {4 + 32, QMessageBox::Yes, 6, 2}, {5, QMessageBox::Retry, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        int shownButtons = -1;
        // The zero-delay timer fires inside MsgBox's modal loop. It captures c and shownButtons by
        // reference, which stay valid because MsgBox does not return until the box is closed.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shownButtons = int(box->buttons().size());
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Title"));
            // Clicking the button closes the box, and MsgBox then returns that button's code.
            box->button(c.click)->click();
        });
        EXPECT_EQ(host.MsgBox(QStringLiteral("Prompt"), c.buttons, QStringLiteral("Title")), c.code);
        EXPECT_EQ(shownButtons, c.buttonCount);
    }
}

TEST(WidgetScriptHost, InputQueryKeepsTheValueWhenCancelledAndWriteTextIsASignal)
{
    WidgetScriptHost host;
    struct Case { bool accept; bool result; QString value; };
    const Case cases[] = {{true, true, QStringLiteral("typed")}, {false, false, QStringLiteral("start")}};
    for (const Case& c : cases) {
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // The dialog opens pre-filled with the value passed in.
            EXPECT_EQ(dialog->textValue(), QStringLiteral("start"));
            dialog->setTextValue(QStringLiteral("typed"));
            c.accept ? dialog->accept() : dialog->reject();
        });
        QString value = QStringLiteral("start");
        // Accepting writes the typed text back into value and returns true; rejecting returns
        // false and leaves value at "start".
        EXPECT_EQ(host.InputQuery(QStringLiteral("C"), QStringLiteral("P"), value), c.result);
        EXPECT_EQ(value, c.value);
    }
    QStringList written;
    // The lambda lives in the same thread, so the signal calls it directly and written is filled
    // as soon as WriteText returns.
    QObject::connect(&host, &WidgetScriptHost::textWritten, [&](const QString& t) { written << t; });
    host.WriteText(QStringLiteral("a\n"));
    EXPECT_EQ(written, QStringList{QStringLiteral("a\n")});
}
