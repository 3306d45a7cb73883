// The settings dialog "Script Language" and the settings file it reads and writes.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "app/inifile.h"
#include "app/settings.h"
#include "engine/engine.h"

#include "testfiles.h"

using namespace tw::app;
using tw::test::readBytes;
using tw::test::writeBytes;
using tw::script::Language;

namespace {

// The settings file path is built from the temporary folder with a trailing separator. create
// reads ini when it is called, so a test may repoint ini first. titles counts calls of the
// callback given to the form.
struct SettingsFixture {
    QTemporaryDir dir;
    QString ini = settingsFilePath(dir.path() + QDir::separator());
    tw::script::Engine engine;
    int titles = 0;

    std::unique_ptr<TSettingsForm> create()
    {
        return std::make_unique<TSettingsForm>(engine, ini, [this] { ++titles; });
    }
};

} // namespace

// Section and key names match in any case, and values are trimmed and unquoted. "$" and "0x" mark
// hexadecimal, so $10 gives 16 and 0x1F gives 31. A leading byte-order mark is skipped. Empty
// values, trailing junk, values past the int range, commented keys and keys from another section
// all give the fallback.
TEST(SettingsFile, ReadsIntegersTheWayTheSettingsReaderDoes)
{
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {"[S]\r\nK=1\r\n", 1},
        {"[S]\nK = 0\n", 0},
        {"[s]\r\nk=2", 2},            // names in any case, no final line end
        {"[S]\r\nK=-3\r\n", -3},
        {"[S]\r\nK=  7  \r\n", 7},
        {"[S]\r\nK=$10\r\n", 16},
        {"[S]\r\nK=0x1F\r\n", 31},
        {"[S]\r\nK=\"4\"\r\n", 4},
        {"[S]\r\nK=\r\n", 99},        // empty: the fallback
        {"[S]\r\nK=1abc\r\n", 99},    // not an integer: the fallback
        {"[S]\r\nK=99999999999\r\n", 99},
        {"[S]\r\n;K=5\r\n", 99},      // a comment
        {"[T]\r\nK=5\r\n[S]\r\nX=1\r\n", 99},  // the key of another section
        {"[S]\r\nX=1\r\n[T]\r\nK=5\r\n", 99},
        {"\xEF\xBB\xBF[S]\r\nK=8\r\n", 8},
        {"", 99},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IniReadInteger(c.text, "S", "K", 99), c.expected) << c.text;
}

// An existing key keeps its own spelling and only its value changes. A new key goes after the last
// entry of its section, before the blank line that precedes the next section. A missing section is
// appended after a blank line, with \r\n endings, ending an unterminated last line first. Existing
// \n endings are left alone.
TEST(SettingsFile, WritesAValueAndKeepsTheRestOfTheFile)
{
    struct Case {
        const char* before;
        const char* after;  // after setting [S] K=v
    };
    const Case cases[] = {
        {"", "[S]\r\nK=v\r\n"},
        {"[S]\r\nA=1\r\n", "[S]\r\nA=1\r\nK=v\r\n"},
        {"[S]\r\nk=old\r\nA=1\r\n", "[S]\r\nk=v\r\nA=1\r\n"},
        {"[S]\r\nA=1\r\n\r\n[T]\r\nB=2\r\n", "[S]\r\nA=1\r\nK=v\r\n\r\n[T]\r\nB=2\r\n"},
        {"[T]\nB=2\n", "[T]\nB=2\n\r\n[S]\r\nK=v\r\n"},
        {"[T]\r\nB=2", "[T]\r\nB=2\r\n\r\n[S]\r\nK=v\r\n"},
        {"; note\r\n[s]\r\n", "; note\r\n[s]\r\nK=v\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IniWriteString(c.before, "S", "K", "v"), QByteArray(c.after)) << c.before;
}

TEST(SettingsForm, IsTheScriptLanguageDialog)
{
    SettingsFixture fx;
    auto form = fx.create();
    EXPECT_EQ(form->windowTitle(), "Script Language");
    EXPECT_EQ(form->size(), QSize(218, 144));
    EXPECT_EQ(form->GroupBox1->title(), "Select Script Language");
    EXPECT_EQ(form->BasicRadio->text(), "Basic");
    EXPECT_EQ(form->PascalRadio->text(), "Pascal");
    EXPECT_EQ(form->findChild<QRadioButton*>("BasicRadio"), form->BasicRadio);
    EXPECT_EQ(form->findChild<QPushButton*>("BitBtn1"), form->BitBtn1);
    EXPECT_EQ(form->findChild<QPushButton*>("BitBtn2"), form->BitBtn2);
    form->show();
    // The OptionExplicit check box exists but stays hidden when the dialog is shown.
    EXPECT_FALSE(form->OptionExplicit->isVisible());
    EXPECT_TRUE(form->BitBtn1->isVisible());
}

TEST(SettingsForm, CreationReadsTheFileIntoTheEngine)
{
    struct Case {
        const char* file;  // nullptr: no file
        Language language;
        bool optionExplicit;
    };
    const Case cases[] = {
        {nullptr, Language::Basic, false},
        {"", Language::Basic, false},
        {"[Tapewright]\r\nLanguageType=1\r\nOptionExplicit=0\r\n", Language::Basic, false},
        {"[Tapewright]\r\nLanguageType=0\r\n", Language::Pascal, false},
        {"[Tapewright]\r\nLanguageType=2\r\n", Language::Pascal, false},
        {"[Tapewright]\r\nOptionExplicit=1\r\n", Language::Basic, true},
        {"[Tapewright]\r\nOptionExplicit=-1\r\n", Language::Basic, true},
        {"[Tapewright]\r\nLanguageType=0\r\nOptionExplicit=7\r\n", Language::Pascal, true},
        {"[Other]\r\nLanguageType=0\r\n", Language::Basic, false},
    };
    for (const Case& c : cases) {
        SettingsFixture fx;
        // The engine starts on the opposite language, so a matching result shows that creation set
        // it. LanguageType 1, or no value, gives Basic; 0 and 2 give Pascal. Any nonzero
        // OptionExplicit gives true.
        fx.engine.setDefaultLanguage(c.language == Language::Basic ? Language::Pascal : Language::Basic);
        if (c.file)
            writeBytes(fx.ini, c.file);
        auto form = fx.create();
        const char* what = c.file ? c.file : "(no file)";
        EXPECT_EQ(fx.engine.DefaultLanguage(), c.language) << what;
        EXPECT_EQ(fx.engine.OptionExplicit(), c.optionExplicit) << what;
        EXPECT_EQ(form->PascalRadio->isChecked(), c.language == Language::Pascal) << what;
        EXPECT_EQ(form->BasicRadio->isChecked(), c.language == Language::Basic) << what;
        // The check box is cleared whatever the flag says.
        EXPECT_FALSE(form->optionExplicitChecked()) << what;
        // The title callback runs once during creation.
        EXPECT_EQ(fx.titles, 1) << what;
        // Reading never writes.
        EXPECT_EQ(QFile::exists(fx.ini), c.file != nullptr) << what;
    }
}

TEST(SettingsForm, OkAppliesAndWritesTheFile)
{
    struct Case {
        const char* before;  // file before, nullptr for none
        bool pascal;         // the radio chosen
        const char* after;
    };
    // OK writes both keys, and OptionExplicit is always 0 because the check box is cleared. A
    // section found in other case keeps its spelling and its other keys, and the missing key is
    // added at its end.
    const Case cases[] = {
        {nullptr, false, "[Tapewright]\r\nLanguageType=1\r\nOptionExplicit=0\r\n"},
        {nullptr, true, "[Tapewright]\r\nLanguageType=0\r\nOptionExplicit=0\r\n"},
        {"[Tapewright]\r\nLanguageType=1\r\nOptionExplicit=1\r\n", true,
         "[Tapewright]\r\nLanguageType=0\r\nOptionExplicit=0\r\n"},
        {"[Other]\r\nA=1\r\n\r\n[tapewright]\r\nlanguagetype=0\r\nX=y\r\n", false,
         "[Other]\r\nA=1\r\n\r\n[tapewright]\r\nlanguagetype=1\r\nX=y\r\nOptionExplicit=0\r\n"},
    };
    for (const Case& c : cases) {
        SettingsFixture fx;
        if (c.before)
            writeBytes(fx.ini, c.before);
        auto form = fx.create();
        (c.pascal ? form->PascalRadio : form->BasicRadio)->setChecked(true);
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);

        EXPECT_EQ(form->result(), QDialog::Accepted);
        EXPECT_EQ(readBytes(fx.ini), QByteArray(c.after)) << c.after;
        EXPECT_EQ(fx.engine.DefaultLanguage(), c.pascal ? Language::Pascal : Language::Basic);
        EXPECT_FALSE(fx.engine.OptionExplicit());
        EXPECT_EQ(form->PascalRadio->isChecked(), c.pascal);
        // One title refresh at creation plus one after OK gives two.
        EXPECT_EQ(fx.titles, 2);
    }
}

// Cancel leaves the engine and the file untouched, and the form keeps the unapplied radio choice
// when it is shown again.
TEST(SettingsForm, CancelAppliesNothingButTheNextShowingKeepsTheChoice)
{
    SettingsFixture fx;
    writeBytes(fx.ini, "[Tapewright]\r\nLanguageType=1\r\nOptionExplicit=1\r\n");
    auto form = fx.create();
    form->PascalRadio->setChecked(true);
    QTest::mouseClick(form->BitBtn2, Qt::LeftButton);

    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(fx.engine.DefaultLanguage(), Language::Basic);
    EXPECT_TRUE(fx.engine.OptionExplicit());
    EXPECT_EQ(readBytes(fx.ini), "[Tapewright]\r\nLanguageType=1\r\nOptionExplicit=1\r\n");
    EXPECT_EQ(fx.titles, 1);

    form->show();
    EXPECT_TRUE(form->PascalRadio->isChecked());
    form->hide();
}

TEST(SettingsForm, AFailedWriteIsReportedAndTheDialogStillCloses)
{
    SettingsFixture fx;
    // The folder does not exist, so writing the file fails.
    fx.ini = fx.dir.filePath("missing-folder/Tapewright.ini");
    auto form = fx.create();
    QSignalSpy failures(form.get(), &TSettingsForm::settingsWriteFailed);
    form->PascalRadio->setChecked(true);
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);

    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0][0].toString().contains("missing-folder")) << failures[0][0].toString().toStdString();
    // The engine is changed before the write is tried, so the failure does not undo the choice.
    EXPECT_EQ(fx.engine.DefaultLanguage(), Language::Pascal);  // already taken
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(fx.titles, 1);  // the caption is not refreshed
    EXPECT_FALSE(QFile::exists(fx.ini));
}
