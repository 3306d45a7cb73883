// The form designer's parts on their own: the document's edits and their undo, the
// design surface under the mouse and the keyboard, the palette, the selector, the
// inspector's editors, and where event handlers go in a unit's text.
#include "forms/componentcatalog.h"
#include "forms/sfmformat.h"
#include "ide/componentpalette.h"
#include "ide/componentselector.h"
#include "ide/formdocument.h"
#include "ide/formsurface.h"
#include "ide/handlercode.h"
#include "ide/objectinspector.h"
#include "qstring_print.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>
#include <gtest/gtest.h>

using namespace tw::ide;
using tw::forms::Component;
using tw::forms::PropertyValue;
using tw::script::Language;

namespace {

// Every test starts from this bare form with a 400 by 300 client area, so generated names start at
// 1 (Panel1, Button1).
Component emptyForm()
{
    Component f;
    f.name = QStringLiteral("Form1");
    f.className = QStringLiteral("TForm1");
    f.setProperty(QStringLiteral("ClientWidth"), PropertyValue::fromInteger(400), true);
    f.setProperty(QStringLiteral("ClientHeight"), PropertyValue::fromInteger(300), true);
    return f;
}

// The whole design as form text; comparing these strings proves an undo or a refused edit restored
// everything, not just one property.
QString sfm(const FormDocument& doc) { return QString::fromUtf8(tw::forms::writeSfm(doc.design())); }

} // namespace

// addComponent takes a class, a parent name and a rectangle in form coordinates, and returns the
// new component's name. It snaps the position to the nearest 8-pixel grid point, so (13,18)
// becomes (16,16). The first child gets TabOrder 0, and a panel's Caption starts as its name.
TEST(FormDocumentEdits, PlaceSnapNestAndUndoEveryStep)
{
    FormDocument doc;
    doc.setDesign(emptyForm());
    const QString start = sfm(doc);

    const QString panel = doc.addComponent("TPanel", "Form1", QRect(13, 18, 200, 100));
    EXPECT_EQ(panel, "Panel1");
    const Component* p = tw::forms::findComponent(doc.design(), panel);
    EXPECT_EQ(p->intValue(u"Left"), 16);   // snapped to the 8-pixel grid
    EXPECT_EQ(p->intValue(u"Top"), 16);
    EXPECT_EQ(p->intValue(u"TabOrder"), 0);
    EXPECT_EQ(p->value(u"Caption")->text, "Panel1");

    // A button dropped inside the panel goes into it, relative to it.
    const tw::forms::ClassInfo* button = tw::forms::findComponentClass(u"TButton");
    // dropTargetAt picks the innermost component under a form point that may hold the class.
    // (40,40) lies inside the panel, which spans 16..216 by 16..116, so a button goes into it.
    EXPECT_EQ(doc.dropTargetAt(QPoint(40, 40), *button), "Panel1");
    // An empty QSize takes the class's default size. The point is still given in form coordinates,
    // but Left is stored relative to the panel: 40 - 16 = 24. rectOf converts back, giving
    // (40,40,75,25).
    const QString b = doc.addComponent("TButton", "Panel1", QRect(QPoint(40, 40), QSize()));
    const Component* bc = tw::forms::findComponent(doc.design(), b);
    EXPECT_EQ(bc->intValue(u"Left"), 24);
    EXPECT_EQ(bc->intValue(u"Width"), 75);   // the class's default size
    EXPECT_EQ(doc.rectOf(b), QRect(40, 40, 75, 25));
    // componentAt returns the innermost component under a form point and falls back to the form
    // itself.
    EXPECT_EQ(doc.componentAt(QPoint(50, 50)), b);
    EXPECT_EQ(doc.componentAt(QPoint(20, 100)), "Panel1");
    EXPECT_EQ(doc.componentAt(QPoint(300, 250)), "Form1");
    EXPECT_EQ(doc.selection(), QStringList{b});

    // A timer dropped on the panel goes to the form; a tab sheet only into a page control.
    EXPECT_EQ(doc.dropTargetAt(QPoint(40, 40), *tw::forms::findComponentClass(u"TTimer")), "Form1");
    // A refused add returns an empty name, fills error and pushes no undo step. That is why the
    // two undos below take away only the button and the panel and reach the starting text.
    QString error;
    EXPECT_TRUE(doc.addComponent("TTabSheet", "Form1", QRect(), &error).isEmpty());
    EXPECT_TRUE(error.contains("cannot be placed")) << error.toStdString();

    const QString afterAdds = sfm(doc);
    // The undo and redo steps run on the document's QUndoStack; after two redos the text must
    // match exactly, generated names and positions included.
    doc.undoStack()->undo();
    doc.undoStack()->undo();
    EXPECT_EQ(sfm(doc), start);
    doc.undoStack()->redo();
    doc.undoStack()->redo();
    EXPECT_EQ(sfm(doc), afterAdds);
    // Still modified after redo; markSaved clears the flag.
    EXPECT_TRUE(doc.isModified());
    doc.markSaved();
    EXPECT_FALSE(doc.isModified());
}

// Form text often leaves a size out (a label, a button placed by hand): the designer
// must draw and hit such a control at its class's size, as the run time shows it, not
// as an empty rectangle nobody can see or click.
TEST(FormDocumentEdits, ControlsWithoutAStoredSizeTakeTheirClasssSize)
{
    // Label1 stores no size and Button1 only a Height. rectOf must supply the class's default
    // width and keep Button1's stored height of 30, and componentAt must hit each one's centre.
    const tw::forms::SfmReadResult read = tw::forms::readSfm("object Form1: TForm1\n"
                                                             "  ClientWidth = 300\n"
                                                             "  ClientHeight = 200\n"
                                                             "  object Label1: TLabel\n"
                                                             "    Left = 10\n"
                                                             "    Top = 12\n"
                                                             "    Caption = 'Axis'\n"
                                                             "  end\n"
                                                             "  object Button1: TButton\n"
                                                             "    Left = 100\n"
                                                             "    Top = 150\n"
                                                             "    Height = 30\n"
                                                             "  end\n"
                                                             "end\n",
                                                             QStringLiteral("Sized.sfm"));
    ASSERT_TRUE(read.form) << read.error.text().toStdString();
    FormDocument doc;
    doc.setDesign(*read.form);
    for (const char* name : {"Label1", "Button1"}) {
        const tw::forms::ClassInfo* cls = tw::forms::findComponent(doc.design(), QString::fromLatin1(name))->classInfo(false);
        const QRect r = doc.rectOf(QString::fromLatin1(name));
        SCOPED_TRACE(name);
        EXPECT_EQ(r.width(), cls->defaultWidth);
        EXPECT_GT(r.width(), 0);
        EXPECT_EQ(doc.componentAt(r.center()), QString::fromLatin1(name));
    }
    EXPECT_EQ(doc.rectOf(u"Button1"), QRect(100, 150, 75, 30));   // a stored height stays
    // "Width" occurs once, inside the form's ClientWidth, so the default sizes serve drawing and
    // hit tests and are never written into the form text.
    EXPECT_EQ(sfm(doc).count(QStringLiteral("Width")), 1);          // only the form's own
}

// setPropertyText takes component names, a property name and text as a user types it. A string
// needs no quotes; the stored text gains them with ' doubled. Names match regardless of case
// (clred, true), and $-hex is kept as decimal: $00FF00 is 65280. Set members keep the given order,
// joined with ", ", and an empty PasswordChar is stored as #0.
TEST(FormDocumentEdits, PropertiesAreCheckedAndRefusalsChangeNothing)
{
    FormDocument doc;
    doc.setDesign(emptyForm());
    const QString e = doc.addComponent("TEdit", "Form1", QRect(8, 8, 0, 0));
    struct Case {
        const char* prop;
        const char* text;
        bool ok;
        const char* expected;   // the property's form text afterwards, or the error part
    };
    const Case cases[] = {
        {"Text", "it's 5", true, "'it''s 5'"},
        {"Left", "32", true, "32"},
        {"Left", "abc", false, "expects a whole number"},
        {"Left", "1.5", false, "only whole numbers"},
        {"Color", "clred", true, "clRed"},
        {"Color", "$00FF00", true, "65280"},
        {"Color", "pink", false, "expects a number or one of"},
        {"Font.Style", "[fsItalic,fsBold]", true, "[fsItalic, fsBold]"},
        {"Font.Style", "[fsHeavy]", false, "'fsHeavy' is not one of"},
        {"ReadOnly", "true", true, "True"},
        {"CharCase", "ecUpperCase", true, "ecUpperCase"},
        {"PasswordChar", "*", true, "'*'"},
        {"PasswordChar", "", true, "#0"},
        {"NoSuch", "1", false, "no selected component has the property NoSuch"},
    };
    for (const Case& c : cases) {
        // Taken before each edit, so a refusal is checked against the whole form, not only the one
        // property.
        const QString before = sfm(doc);
        QString error;
        const bool ok = doc.setPropertyText({e}, QLatin1String(c.prop), QLatin1String(c.text), &error);
        EXPECT_EQ(ok, c.ok) << c.prop << " = " << c.text << ": " << error.toStdString();
        if (ok) {
            const PropertyValue* v = tw::forms::findComponent(doc.design(), e)->findProperty(QString::fromLatin1(c.prop));
            ASSERT_TRUE(v) << c.prop;
            EXPECT_EQ(v->displayText(), QLatin1String(c.expected)) << c.prop << " = " << c.text;
        } else {
            EXPECT_EQ(sfm(doc), before) << c.prop;
            EXPECT_TRUE(error.contains(QLatin1String(c.expected))) << c.prop << ": " << error.toStdString();
        }
    }
}

// Adding a page control also adds its first sheet and points ActivePage at it; each further sheet
// becomes the active page. A rename carries through references, so ActivePage follows the sheet.
// It refuses a name already in use or one starting with a digit, and renaming the form renames its
// class too: OffsetForm gives TOffsetForm.
TEST(FormDocumentEdits, RenameDeleteAndReferences)
{
    FormDocument doc;
    doc.setDesign(emptyForm());
    const QString pc = doc.addComponent("TPageControl", "Form1", QRect(8, 8, 200, 120));
    const Component* pcc = tw::forms::findComponent(doc.design(), pc);
    ASSERT_EQ(pcc->children.size(), 1u);
    EXPECT_EQ(pcc->value(u"ActivePage")->text, "TabSheet1");
    const QString sheet2 = doc.addComponent("TTabSheet", pc, QRect());
    EXPECT_EQ(tw::forms::findComponent(doc.design(), pc)->value(u"ActivePage")->text, sheet2);

    QString error;
    EXPECT_TRUE(doc.rename(sheet2, "Results", &error)) << error.toStdString();
    EXPECT_EQ(tw::forms::findComponent(doc.design(), pc)->value(u"ActivePage")->text, "Results");
    EXPECT_FALSE(doc.rename("Results", "TabSheet1", &error));
    EXPECT_TRUE(error.contains("used already"));
    EXPECT_FALSE(doc.rename("Results", "2nd", &error));
    EXPECT_TRUE(doc.rename("Form1", "OffsetForm", &error));
    EXPECT_EQ(doc.design().className, "TOffsetForm");

    // deleteSelection works on the selection, so the sheet is selected first.
    doc.select({"Results"});
    doc.deleteSelection();
    EXPECT_FALSE(tw::forms::findComponent(doc.design(), u"Results"));
    // The page control no longer names the deleted sheet: the file still reads back.
    EXPECT_FALSE(tw::forms::findComponent(doc.design(), pc)->findProperty(u"ActivePage"));
    EXPECT_TRUE(tw::forms::readSfm(tw::forms::writeSfm(doc.design()), "x.sfm").form);
}

// paste reads clipboard bytes with the form reader, so bad data fails with a "the clipboard, line
// N" error. A pasted copy gets fresh names for itself and its children (GroupBox2, Edit2) and
// moves one grid step (160 to 168). It then becomes the only selection.
TEST(FormDocumentEdits, CopyPasteAlignAndTabOrder)
{
    FormDocument doc;
    doc.setDesign(emptyForm());
    const QString a = doc.addComponent("TButton", "Form1", QRect(8, 8, 75, 25));
    const QString b = doc.addComponent("TButton", "Form1", QRect(40, 64, 75, 25));
    const QString g = doc.addComponent("TGroupBox", "Form1", QRect(160, 8, 200, 150));
    doc.addComponent("TEdit", g, QRect(176, 32, 100, 21));

    doc.select({g});
    const QByteArray clip = doc.copySelection();
    ASSERT_FALSE(clip.isEmpty());
    doc.select({"Form1"});
    QString error;
    ASSERT_TRUE(doc.paste(clip, &error)) << error.toStdString();
    EXPECT_EQ(doc.selection(), QStringList{"GroupBox2"});
    const Component* g2 = tw::forms::findComponent(doc.design(), u"GroupBox2");
    ASSERT_TRUE(g2);
    EXPECT_EQ(g2->intValue(u"Left"), 168);   // one grid step from the original
    ASSERT_EQ(g2->children.size(), 1u);
    EXPECT_EQ(g2->children[0].name, "Edit2");
    EXPECT_FALSE(doc.paste("not a form", &error));
    EXPECT_TRUE(error.startsWith("the clipboard, line 1")) << error.toStdString();

    doc.select({a, b});
    doc.alignSelection(FormDocument::AlignMode::Lefts);
    EXPECT_EQ(doc.rectOf(b).left(), doc.rectOf(a).left());
    doc.alignSelection(FormDocument::AlignMode::SameWidth);
    EXPECT_EQ(doc.rectOf(b).width(), 75);

    // tabOrder lists a parent's children by TabOrder. setTabOrder puts the given names first and
    // keeps the others in their old order, renumbering TabOrder so b becomes 2; the whole change
    // is one undo step.
    EXPECT_EQ(doc.tabOrder("Form1"), (QStringList{a, b, g, "GroupBox2"}));
    doc.setTabOrder("Form1", {g, a});
    EXPECT_EQ(doc.tabOrder("Form1"), (QStringList{g, a, b, "GroupBox2"}));
    EXPECT_EQ(tw::forms::findComponent(doc.design(), b)->intValue(u"TabOrder"), 2);
    doc.undoStack()->undo();
    EXPECT_EQ(doc.tabOrder("Form1"), (QStringList{a, b, g, "GroupBox2"}));
}

// The two connections make one palette click place one component: classChosen arms the surface,
// and componentPlaced sets the palette back to the arrow. toWidget maps form coordinates to widget
// coordinates, so the clicks do not depend on where the surface draws the form. The click at
// (50,30) snaps to (48,32).
TEST(FormSurfaceMouse, PlaceMoveResizeBandAndKeys)
{
    FormDocument doc;
    doc.setDesign(emptyForm());
    ComponentPalette palette;
    FormSurface surface;
    surface.setDocument(&doc);
    QObject::connect(&palette, &ComponentPalette::classChosen, &surface, &FormSurface::setPendingClass);
    QObject::connect(&surface, &FormSurface::componentPlaced, &palette, &ComponentPalette::resetToArrow);
    surface.resize(500, 400);
    surface.show();

    QToolButton* bb = palette.button("TButton");
    ASSERT_TRUE(bb);
    EXPECT_EQ(bb->size(), QSize(29, 29));
    QTest::mouseClick(bb, Qt::LeftButton);
    EXPECT_EQ(surface.pendingClass(), "TButton");
    QTest::mouseClick(&surface, Qt::LeftButton, {}, surface.toWidget(QPoint(50, 30)));
    EXPECT_EQ(surface.pendingClass(), "");
    EXPECT_EQ(palette.chosenClass(), "");
    const Component* b = tw::forms::findComponent(doc.design(), u"Button1");
    ASSERT_TRUE(b);
    EXPECT_EQ(QPoint(b->intValue(u"Left"), b->intValue(u"Top")), QPoint(48, 32));

    // Drag the button by (21, 10): on the grid that is (24, 8).
    const QPoint inside = surface.toWidget(QPoint(60, 40));
    QTest::mousePress(&surface, Qt::LeftButton, {}, inside);
    QTest::mouseMove(&surface, inside + QPoint(10, 5));
    QTest::mouseMove(&surface, inside + QPoint(21, 10));
    QTest::mouseRelease(&surface, Qt::LeftButton, {}, inside + QPoint(21, 10));
    b = tw::forms::findComponent(doc.design(), u"Button1");
    EXPECT_EQ(QPoint(b->intValue(u"Left"), b->intValue(u"Top")), QPoint(72, 40));
    EXPECT_EQ(doc.undoStack()->count(), 2);   // place, move

    // The bottom-right handle: the size grows to the grid.
    const QRect r = doc.rectOf(u"Button1");
    // Qt's bottomRight is the last pixel inside the rectangle, so one step further is the handle.
    // Dragging it by (30,14) turns 75x25 into 105x39, which snaps to 104x40.
    const QPoint corner = surface.toWidget(r.bottomRight() + QPoint(1, 1));
    QTest::mousePress(&surface, Qt::LeftButton, {}, corner);
    QTest::mouseMove(&surface, corner + QPoint(30, 14));
    QTest::mouseRelease(&surface, Qt::LeftButton, {}, corner + QPoint(30, 14));
    EXPECT_EQ(doc.rectOf(u"Button1"), QRect(72, 40, 104, 40));

    // A band over the empty form selects what it touches.
    doc.addComponent("TLabel", "Form1", QRect(200, 200, 65, 13));
    // The band from (5,5) to (300,280) covers Button1 and the new Label1 and replaces the label's
    // own selection from being added.
    QTest::mousePress(&surface, Qt::LeftButton, {}, surface.toWidget(QPoint(5, 5)));
    QTest::mouseMove(&surface, surface.toWidget(QPoint(300, 280)));
    QTest::mouseRelease(&surface, Qt::LeftButton, {}, surface.toWidget(QPoint(300, 280)));
    EXPECT_EQ(doc.selection(), (QStringList{"Button1", "Label1"}));

    // Keys: Ctrl+Right moves a grid step, Delete removes, Ctrl+Z brings back.
    QTest::keyClick(&surface, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(doc.rectOf(u"Label1").left(), 208);
    QTest::keyClick(&surface, Qt::Key_Delete);
    EXPECT_TRUE(doc.design().children.empty());
    QTest::keyClick(&surface, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc.design().children.size(), 2u);

    QSignalSpy dbl(&surface, &FormSurface::componentDoubleClicked);
    // (80,50) lies inside the moved Button1, so the signal carries its name.
    QTest::mouseDClick(&surface, Qt::LeftButton, {}, surface.toWidget(QPoint(80, 50)));
    ASSERT_EQ(dbl.count(), 1);
    EXPECT_EQ(dbl.at(0).at(0).toString(), "Button1");
}

// The inspector and selector follow the document's selection, the new button; the selector lists
// the form and the button as "name: class". Each editor writes through the document. The fsBold
// check box edits a single set member under the row name "Font.Style.fsBold". A refused edit emits
// editRefused and shows the stored value again. Selector entry 0 is the form. In events mode the
// property editors go, and a double click on an event row requests a handler with the component
// and event names.
TEST(ObjectInspectorEditors, EditorsWriteThroughTheDocument)
{
    FormDocument doc;
    doc.setDesign(emptyForm());
    const QString b = doc.addComponent("TButton", "Form1", QRect(8, 8, 75, 25));
    ObjectInspector inspector;
    ComponentSelector selector;
    inspector.setDocument(&doc);
    selector.setDocument(&doc);
    inspector.resize(300, 600);
    inspector.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(selector.count(), 2);
    EXPECT_EQ(selector.currentText(), "Button1: TButton");

    auto* caption = qobject_cast<QLineEdit*>(inspector.editorFor("Caption"));
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->text(), "Button1");
    caption->selectAll();
    QTest::keyClicks(caption, "Apply");
    QTest::keyClick(caption, Qt::Key_Return);
    EXPECT_EQ(tw::forms::findComponent(doc.design(), b)->value(u"Caption")->text, "Apply");

    auto* modal = qobject_cast<QComboBox*>(inspector.editorFor("ModalResult"));
    ASSERT_TRUE(modal);
    modal->setCurrentText("mrOk");
    emit modal->activated(modal->currentIndex());
    EXPECT_EQ(tw::forms::findComponent(doc.design(), b)->value(u"ModalResult")->toInteger(u"TModalResult"), 1);

    auto* bold = qobject_cast<QCheckBox*>(inspector.editorFor("Font.Style.fsBold"));
    ASSERT_TRUE(bold);
    bold->setChecked(true);
    EXPECT_EQ(tw::forms::findComponent(doc.design(), b)->value(u"Font.Style")->items, QStringList{"fsBold"});

    QSignalSpy refused(&inspector, &ObjectInspector::editRefused);
    auto* left = qobject_cast<QLineEdit*>(inspector.editorFor("Left"));
    ASSERT_TRUE(left);
    left->setText("left");
    emit left->editingFinished();
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(left->text(), "8");   // the editor shows the value again

    auto* name = qobject_cast<QLineEdit*>(inspector.editorFor("Name"));
    name->setText("ApplyButton");
    emit name->editingFinished();
    // The rename reaches the selection and the selector only after queued events are processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(doc.selection(), QStringList{"ApplyButton"});
    EXPECT_EQ(selector.currentText(), "ApplyButton: TButton");

    selector.setCurrentIndex(0);
    emit selector.activated(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(doc.selection(), QStringList{"Form1"});
    EXPECT_TRUE(inspector.editorFor("BorderStyle"));

    doc.select({"ApplyButton"});
    inspector.setMode(ObjectInspector::Mode::imEvents);
    QCoreApplication::processEvents();
    EXPECT_FALSE(inspector.editorFor("Caption"));
    QTreeWidgetItem* onClick = inspector.rowFor("OnClick");
    ASSERT_TRUE(onClick);
    QSignalSpy asked(&inspector, &ObjectInspector::handlerRequested);
    emit inspector.itemDoubleClicked(onClick, 0);
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.at(0).at(0).toString(), "ApplyButton");
    EXPECT_EQ(asked.at(0).at(1).toString(), "OnClick");
}

TEST(HandlerCode, RoutinesAreFoundAndAddedWhereTheyBelong)
{
    struct Case {
        Language language;
        const char* text;
        const char* routine;
        const char* expected;
        int bodyLine;
    };
    const Case cases[] = {
        {Language::Pascal, "// Unit2\n", "procedure A(Sender: TObject);\nbegin\n\nend;\n",
         "// Unit2\n\nprocedure A(Sender: TObject);\nbegin\n\nend;\n", 5},
        {Language::Pascal, "var x: Integer;\n\nbegin\n  x := 1;\nend.\n", "procedure A(Sender: TObject);\nbegin\n\nend;\n",
         "var x: Integer;\n\nprocedure A(Sender: TObject);\nbegin\n\nend;\n\nbegin\n  x := 1;\nend.\n", 5},
        {Language::Pascal, "", "procedure A(Sender: TObject);\nbegin\n\nend;\n",
         "procedure A(Sender: TObject);\nbegin\n\nend;\n", 3},
        {Language::Basic, "' Unit2\r\nDim x\r\n", "Sub A(Sender)\n\nEnd Sub\n", "' Unit2\nDim x\n\nSub A(Sender)\n\nEnd Sub\n", 5},
    };
    for (const Case& c : cases) {
        const InsertedRoutine r = insertRoutine(QString::fromUtf8(c.text), c.language, QString::fromUtf8(c.routine));
        EXPECT_EQ(r.text, QString::fromUtf8(c.expected)) << c.text;
        EXPECT_EQ(r.bodyLine, c.bodyLine) << c.text;
    }
    const QString pas = "procedure Button1Click(Sender: TObject);\nbegin\nend;\n  function Twice(x: Integer): Integer;\n";
    // routineNames finds headers even when indented or marked Private, but not inside a comment;
    // routineLine matches a name regardless of case and gives 0 when there is none.
    EXPECT_EQ(routineNames(pas, Language::Pascal), (QStringList{"Button1Click", "Twice"}));
    EXPECT_EQ(routineLine(pas, Language::Pascal, "twice"), 4);
    EXPECT_EQ(routineLine(pas, Language::Pascal, "Other"), 0);
    const QString bas = "Sub Button1Click(Sender)\nEnd Sub\nPrivate Function F()\nEnd Function\n' Sub NotThis\n";
    EXPECT_EQ(routineNames(bas, Language::Basic), (QStringList{"Button1Click", "F"}));
}
