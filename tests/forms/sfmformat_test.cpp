// The form file: values as form text, whole forms read and written back byte for
// byte, and bad files refused with the line of the fault.
#include "forms/componentcatalog.h"
#include "forms/sfmformat.h"
#include "qstring_print.h"

#include <gtest/gtest.h>

using namespace tw::forms;

namespace {

// Turns the LF-only literals into CRLF text, because the writer ends every line with "\r\n" and
// its output is compared byte for byte; a text that already held "\r\n" would come out with
// "\r\r\n".
QByteArray crlf(const char* text)
{
    QByteArray b(text);
    b.replace("\n", "\r\n");
    return b;
}

} // namespace

// Each row pairs form text with the value parseSfmValue must return. Numbers may be decimal or
// $-hex, and "$FF00000F" still reads as an integer. Inside a quoted string, '' stands for one
// quote. #n and #$n character codes join quoted runs, so "#$41#66" is 0x41 then 66, giving "AB".
// Pieces joined by '+' may span lines. Other forms are bare names, sets in [] and string lists in
// (). The #176 row is compared with the same character built from UTF-8 bytes, so codes are read
// as Unicode code points, not as bytes.
TEST(SfmValue, ReadsEachKindOfValue)
{
    struct Case {
        const char* text;
        PropertyValue expected;
    };
    const Case cases[] = {
        {"12", PropertyValue::fromInteger(12)},
        {"-11", PropertyValue::fromInteger(-11)},
        {"$FF", PropertyValue::fromInteger(255)},
        {"$FF00000F", PropertyValue::fromInteger(0xFF00000F)},
        {"'Offset'", PropertyValue::fromString("Offset")},
        {"''", PropertyValue::fromString("")},
        {"'it''s'", PropertyValue::fromString("it's")},
        {"'it'#39's'", PropertyValue::fromString("it's")},
        {"'a'#13#10'b'", PropertyValue::fromString("a\r\nb")},
        {"#$41#66", PropertyValue::fromString("AB")},
        {"#176'C'", PropertyValue::fromString(QString::fromUtf8("\xC2\xB0") + "C")},
        {"'one ' +\n  'two'", PropertyValue::fromString("one two")},
        {"clRed", PropertyValue::fromIdent("clRed")},
        {"[]", PropertyValue::fromSet({})},
        {"[fsBold, fsItalic]", PropertyValue::fromSet({"fsBold", "fsItalic"})},
        {"()", PropertyValue::fromStrings({})},
        {"(\n 'a'\n 'b' + 'c'\n '')", PropertyValue::fromStrings({"a", "bc", ""})},
    };
    // The error text only feeds the failure message; ASSERT leaves the test at the first case that
    // fails to parse, so *v is never read from an empty optional.
    for (const Case& c : cases) {
        QString error;
        const auto v = parseSfmValue(QString::fromUtf8(c.text), &error);
        ASSERT_TRUE(v.has_value()) << c.text << ": " << error.toStdString();
        EXPECT_EQ(*v, c.expected) << c.text;
    }
}

// Each row gives malformed text and a fragment the error must contain, so wording around the
// fragment may change. 4294967296 is one past the largest 32-bit unsigned value and -2147483649
// one below the smallest 32-bit signed value; both are out of range, while "$FF00000F" above is
// accepted. Character codes over 65535 are refused. Collections in <>, binary data in {} and
// dotted names are refused rather than read. Both "=" and empty text report that a value is
// expected.
TEST(SfmValue, RefusesMalformedValues)
{
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"1.5", "only whole numbers"},
        {"1e3", "only whole numbers"},
        {"4294967296", "out of range"},
        {"-2147483649", "out of range"},
        {"12abc", "malformed number"},
        {"'open", "unterminated string"},
        {"#70000", "above 65535"},
        {"#", "character code expected"},
        {"'a' +", "string expected after '+'"},
        {"[fsBold fsItalic]", "',' or ']'"},
        {"[fsBold,]", "name expected in the set"},
        {"('a' 12)", "string expected in the list"},
        {"('a'", "not closed"},
        {"<item end>", "collections"},
        {"{0A0B}", "binary data"},
        {"Form2.Edit1", "plain name"},
        {"=", "value expected"},
        {"", "value expected"},
        {"1 2", "text after the value"},
    };
    // EXPECT rather than ASSERT, so every row runs and the message is checked even when a value
    // wrongly came back.
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(parseSfmValue(QString::fromUtf8(c.text), &error).has_value()) << c.text;
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << c.text << " gave: " << error.toStdString();
    }
}

// A form with every kind of value, written as the writer writes it.
static const char* kOffsetForm = R"(object OffsetForm: TOffsetForm
  Left = 200
  Top = 120
  ClientWidth = 320
  ClientHeight = 180
  BorderStyle = bsDialog
  Caption = 'Offset'
  Font.Name = 'Tahoma'
  Font.Style = [fsBold]
  Position = poScreenCenter
  OnCreate = FormCreate
  OnCloseQuery = FormCloseQuery
  object Label1: TLabel
    Left = 8
    Top = 12
    Caption = 'X offset (mm):'
  end
  object Edit1: TEdit
    Left = 120
    Top = 8
    Width = 121
    Height = 21
    PasswordChar = '*'
    TabOrder = 0
    Text = '0.5'
    OnChange = Edit1Change
    OnKeyPress = Edit1KeyPress
  end
  object GroupBox1: TGroupBox
    Left = 8
    Top = 40
    Width = 300
    Height = 90
    Caption = 'Axis'
    TabOrder = 1
    object ListBox1: TListBox
      Left = 8
      Top = 16
      Width = 121
      Height = 60
      Items.Strings = (
        'X'
        'Y'
        'it''s'
        #176'C')
      TabOrder = 0
    end
  end
  object PageControl1: TPageControl
    Left = 8
    Top = 130
    Width = 200
    Height = 40
    ActivePage = TabSheet2
    TabOrder = 2
    object TabSheet1: TTabSheet
      Caption = 'One'
    end
    object TabSheet2: TTabSheet
      Caption = 'Two'
    end
  end
  object Button1: TButton
    Left = 232
    Top = 140
    Width = 75
    Height = 25
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 3
    OnClick = Button1Click
  end
  object Timer1: TTimer
    Left = 280
    Top = 8
    Interval = 250
    OnTimer = Timer1Timer
  end
end
)";

// The sample is in the writer's own layout, so after the CRLF conversion the round trip must give
// it back unchanged. value(name, true) also yields a property the file leaves out: Visible comes
// back false. handler and findComponent match names regardless of case ("onclosequery",
// "listbox1").
TEST(SfmFile, ReadsAFormAndWritesTheSameBytes)
{
    const QByteArray text = crlf(kOffsetForm);
    const SfmReadResult r = readSfm(text, "Offset.sfm");
    ASSERT_TRUE(r.form) << r.error.text().toStdString();
    const Component& form = *r.form;
    EXPECT_EQ(form.name, "OffsetForm");
    EXPECT_EQ(form.className, "TOffsetForm");
    EXPECT_EQ(form.value(u"Caption", true)->text, "Offset");
    EXPECT_EQ(form.value(u"Visible", true)->toBool(), false);   // the default
    EXPECT_EQ(form.handler(u"onclosequery"), "FormCloseQuery");
    // Six direct children: Label1, Edit1, GroupBox1, PageControl1, Button1 and Timer1; ListBox1
    // and the two tab sheets sit one level lower and are not counted.
    ASSERT_EQ(form.children.size(), 6u);
    const Component* list = findComponent(form, u"listbox1");
    ASSERT_TRUE(list);
    // The Items.Strings line is found under the name Items, and '' and #176 have already become
    // characters.
    EXPECT_EQ(list->value(u"Items")->items, (QStringList{"X", "Y", "it's", QString::fromUtf8("\xC2\xB0") + "C"}));
    EXPECT_EQ(findComponent(form, u"Button1")->value(u"ModalResult")->toInteger(u"TModalResult"), 1);
    // findParent takes a non-const Component, hence the const_cast; the result is only read. It
    // gives the nearest enclosing component, GroupBox1, not the form.
    EXPECT_EQ(findParent(const_cast<Component&>(form), u"ListBox1")->name, "GroupBox1");
    // Compared as QString so a failure prints both texts readably; the bytes must still agree
    // exactly, line ends included.
    EXPECT_EQ(QString::fromUtf8(writeSfm(form)), QString::fromUtf8(text));
}

TEST(SfmFile, ForeignSpellingsAreReadAndWrittenInTheCatalogsForm)
{
    // Lower case names, LF line ends, a byte-order mark, hex numbers and a long string
    // in pieces: read, then written canonically once, then stable.
    const QByteArray text = "\xEF\xBB\xBF"
                            "object Form1: TForm1\n"
                            "  caption = 'a' +\n    'b'\n"
                            "  color = CLRED\n"
                            "  font.style = [FSBOLD]\n"
                            "  visible = true\n"
                            "  onclick = FormClick\n"
                            "  object b: tbutton\n  end\n"
                            "end\n";
    // The expected text shows the normalising done on reading. The byte-order mark goes, and
    // property, value and class names take the catalog's spelling (CLRED to clRed, true to True,
    // tbutton to TButton). The component's own name b keeps its case, the '+' pieces join into one
    // string, and LF becomes CRLF.
    const SfmReadResult r = readSfm(text, "Form1.sfm");
    ASSERT_TRUE(r.form) << r.error.text().toStdString();
    const QByteArray written = writeSfm(*r.form);
    EXPECT_EQ(written, crlf("object Form1: TForm1\n"
                            "  Caption = 'ab'\n"
                            "  Color = clRed\n"
                            "  Font.Style = [fsBold]\n"
                            "  Visible = True\n"
                            "  OnClick = FormClick\n"
                            "  object b: TButton\n  end\n"
                            "end\n"));
    // The second read is compared as components, not bytes: the canonical text must carry
    // everything the first read gathered, so writing it again changes nothing more.
    const SfmReadResult again = readSfm(written, "Form1.sfm");
    ASSERT_TRUE(again.form);
    EXPECT_EQ(*again.form, *r.form);
}

// Built in code so the writer meets characters it must escape. These are a tab, quotes, a
// character above 127 (written #8364) and one outside the basic plane. A QString holds that last
// one as two UTF-16 units, so it is written as two codes, #55357#56615. longText, 171 characters
// with a quote in the middle, is long enough to be split into pieces joined by " +" at line ends.
TEST(SfmFile, StringsOutsidePrintableAsciiAndLongStringsRoundTrip)
{
    Component form;
    form.name = "Form1";
    form.className = "TForm1";
    const QString odd = QString::fromUtf8("tab\there 'q' \xE2\x82\xAC \xF0\x9F\x94\xA7 end");
    const QString longText = QString(150, u'x') + u'\'' + QString(20, u'y');
    form.setProperty("Caption", PropertyValue::fromString(odd), true);
    form.setProperty("Hint", PropertyValue::fromString(longText), true);
    Component memo;
    memo.name = "Memo1";
    memo.className = "TMemo";
    memo.setProperty("Lines", PropertyValue::fromStrings({longText, odd, ""}));
    form.children.push_back(memo);

    const QByteArray written = writeSfm(form);
    // Every written byte must be printable ASCII or CR or LF, so anything else leaves as a #code;
    // signed or not, a char of 127 or above fails this check.
    for (char c : written) EXPECT_TRUE((c >= 32 && c < 127) || c == '\r' || c == '\n') << int(c);
    EXPECT_TRUE(written.contains("'tab'#9'here ''q'' '#8364' '#55357#56615' end'"));
    EXPECT_TRUE(written.contains(" +\r\n"));
    // Reading the output must give a component equal to the one built, and writing that again the
    // same bytes.
    const SfmReadResult r = readSfm(written, "Form1.sfm");
    ASSERT_TRUE(r.form) << r.error.text().toStdString();
    EXPECT_EQ(*r.form, form);
    EXPECT_EQ(writeSfm(*r.form), written);
}

TEST(SfmFile, BadFilesNameTheFileAndLineAndGiveNoForm)
{
    struct Case {
        const char* text;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"", 0, "holds no form"},
        {"  \n\n", 0, "holds no form"},
        {"form Form1: TForm1\nend\n", 1, "starts with 'object'"},
        {"inherited Form1: TForm1\nend\n", 1, "inherited forms are not supported"},
        {"object Form1 TForm1\nend\n", 1, "':' and a class name"},
        {"object Form1: TButton\nend\n", 1, "outer object must be a form"},
        {"object Form1: TForm1\n  Captoin = 'x'\nend\n", 2, "TForm has no property Captoin"},
        {"object Form1: TForm1\n  Caption 'x'\nend\n", 2, "'=' expected"},
        {"object Form1: TForm1\n  Caption = 12\nend\n", 2, "Caption expects a string"},
        {"object Form1: TForm1\n  Visible = Yes\nend\n", 2, "expects True or False"},
        {"object Form1: TForm1\n  BorderStyle = bsRound\nend\n", 2, "expects one of bsNone"},
        {"object Form1: TForm1\n  Font.Style = [fsBold, fsHeavy]\nend\n", 2, "'fsHeavy' is not one of"},
        {"object Form1: TForm1\n  Font.Style = [fsBold, fsbold]\nend\n", 2, "named twice"},
        {"object Form1: TForm1\n  Color = clPink\nend\n", 2, "expects a number or one of clBlack"},
        {"object Form1: TForm1\n  Caption = 'a'\n  Caption = 'b'\nend\n", 3, "Caption is set twice"},
        {"object Form1: TForm1\n  OnClick = 'x'\nend\n", 2, "OnClick expects the name of a handler"},
        {"object Form1: TForm1\n  OnClick = A\n  OnClick = B\nend\n", 3, "OnClick is set twice"},
        {"object Form1: TForm1\n  OnTimer = A\nend\n", 2, "TForm has no property OnTimer"},
        {"object Form1: TForm1\n  object L: TListBox\n    Items = ('a')\n  end\nend\n", 3,
         "written Items.Strings"},
        {"object Form1: TForm1\n  Caption.Strings = ('a')\nend\n", 2, "Caption is not a string list"},
        {"object Form1: TForm1\n  object E: TEdit\n    PasswordChar = '**'\n  end\nend\n", 3, "one character"},
        {"object Form1: TForm1\n  object B: TBlob\n  end\nend\n", 2, "unknown component class TBlob"},
        {"object Form1: TForm1\n  object B: TButton\n  end\n  object b: TLabel\n  end\nend\n", 4,
         "name b is used twice"},
        {"object Form1: TForm1\n  object Form1: TLabel\n  end\nend\n", 2, "used twice"},
        {"object Form1: TForm1\n  object B: TButton\n    object L: TLabel\n    end\n  end\nend\n", 3,
         "a TLabel cannot be placed in a TButton"},
        {"object Form1: TForm1\n  object P: TPanel\n    object T: TTimer\n    end\n  end\nend\n", 3,
         "a TTimer cannot be placed in a TPanel"},
        {"object Form1: TForm1\n  object T: TTabSheet\n  end\nend\n", 2, "TTabSheet cannot be placed in a TForm"},
        {"object Form1: TForm1\n  object P: TPageControl\n    object B: TButton\n    end\n  end\nend\n", 3,
         "TButton cannot be placed in a TPageControl"},
        {"object Form1: TForm1\n  object F: TForm\n  end\nend\n", 2, "a form cannot be placed"},
        {"object Form1: TForm1\n  object P: TPageControl\n    ActivePage = Sheet9\n  end\nend\n", 3,
         "no component named 'Sheet9'"},
        {"object Form1: TForm1\n  Caption = 'x'\n", 3, "the file ends before 'end' of Form1"},
        {"object Form1: TForm1\nend\nend\n", 3, "text after the form's final end"},
        {"object Form1: TForm1\n  Caption = 'x\nend\n", 2, "unterminated string"},
        {"object Form1: TForm1\n  Caption = 'x' ; \nend\n", 2, "unexpected character ';'"},
        {"object Form1: TForm1\n  Caption = 'ok'\n  Hint = '\xFF'\nend\n", 3, "not UTF-8"},
        {"object Form1: TForm1\n  Hint = '\xED\xA0\x80'\nend\n", 2, "not UTF-8"},
        {"object Form1: TForm1\n  Hint = '\xC0\xAF'\nend\n", 2, "not UTF-8"},
        {"object Form1: TForm1\r  Left = 1.5\rend\r", 2, "only whole numbers"},
    };
    // A failed read must give no partial form, and its error text must begin with the file name
    // passed to readSfm.
    for (const Case& c : cases) {
        const SfmReadResult r = readSfm(QByteArray(c.text), "Bad.sfm");
        EXPECT_FALSE(r.form.has_value()) << c.text;
        EXPECT_EQ(r.error.line, c.line) << c.text << " gave: " << r.error.text().toStdString();
        EXPECT_TRUE(r.error.message.contains(QLatin1String(c.message))) << c.text << " gave: " << r.error.text().toStdString();
        EXPECT_TRUE(r.error.text().startsWith(QLatin1String("Bad.sfm"))) << r.error.text().toStdString();
    }
}

// Ten thousand nested panels and no end lines. The error must name line kMaxSfmNesting + 1, not
// the end of the text, so reading stops at the limit instead of recursing until the stack runs
// out.
TEST(SfmFile, DeepNestingIsRefusedNotOverflowed)
{
    QByteArray text = "object Form1: TForm1\n";
    for (int i = 0; i < 10000; ++i) text += "object P" + QByteArray::number(i) + ": TPanel\n";
    const SfmReadResult r = readSfm(text, "Deep.sfm");
    EXPECT_FALSE(r.form);
    EXPECT_EQ(r.error.line, kMaxSfmNesting + 1);
    EXPECT_TRUE(r.error.message.contains("nested more than")) << r.error.text().toStdString();
}

// A path that cannot be opened gives an error in the same "path: message" shape as a parse error.
TEST(SfmFile, AnUnreadableFileIsAnErrorNamingIt)
{
    const SfmReadResult r = readSfmFile("/nonexistent/Form9.sfm");
    EXPECT_FALSE(r.form);
    EXPECT_TRUE(r.error.text().startsWith("/nonexistent/Form9.sfm: cannot be read")) << r.error.text().toStdString();
}
