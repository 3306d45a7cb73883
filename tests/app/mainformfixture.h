// What the main window tests share: the application data in a temporary user files
// folder (set once per test program), answers for every dialog, and a window made by
// the real start-up.
#pragma once

#include "app/mainform.h"
#include "app/startup.h"
#include "ide/idedialogs.h"
#include "testfiles.h"

#include <QDir>
#include <QStringList>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QDialog;
class QWidget;

namespace tw::app::testing {

using tw::test::readBytes;
using tw::test::writeBytes;

// The user files folder of the test program (ends with a separator).
QString userFilesFolder();

// Answers the IDE engine's questions from queues; an empty queue cancels, confirms
// with [defaultConfirm].
class FakeIdeDialogs : public tw::ide::IdeDialogs {
public:
    QString openFileName(const QString& title, const QString& filter, const QString& folder) override;
    QString saveFileName(const QString& title, const QString& filter, const QString& suggested) override;
    bool confirm(const QString& question) override;
    tw::ide::SaveChoice askSaveChanges(const QString& question) override;
    std::optional<int> askLineNumber(int current, int last) override;
    std::optional<QString> watchExpression() override;

    std::deque<QString> openAnswers, saveAnswers;
    std::deque<bool> confirmAnswers;
    bool defaultConfirm = false;
    std::optional<QString> watchAnswer;
    // The answers to "save the changes first?"; nothing left cancels.
    std::deque<tw::ide::SaveChoice> saveChoices;
    // The answer to Go to Line; nothing cancels. [lastLineOffered]: the range's end.
    std::optional<int> lineAnswer;
    int lastLineOffered = 0;
    QStringList questions;   // every confirm and save-changes question, in order
    int saveDialogs = 0;
    int watchDialogs = 0;
};

// The shown window of a running script's form [name] ("Form1"), or null.
QWidget* scriptForm(const QString& name);
// Runs [step] once the running script's form [name] is up. A zero timer is not enough:
// the window processes events while a script starts, before its form is shown.
void whenScriptFormUp(const QString& name, std::function<void(QWidget&)> step);

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TMainForm& form() { return mWorkbench->mainForm(); }
    // The menu command with [caption] under [menu] ("Test", "Run Script").
    QAction* menuAction(const QString& menu, const QString& caption);
    void trigger(const QString& menu, const QString& caption);
    // The toolbar command with hint [hint].
    QAction* toolAction(const QString& hint);

    // A new project whose main unit (Pascal unless said) holds [source].
    void newMainUnit(const QString& source, tw::script::Language language = tw::script::Language::Pascal);
    // The Memo1 lines.
    QStringList ncLines() const;

    // Queues the answers of the file dialogs (open and save routines): each call
    // takes the next; nothing left cancels.
    std::deque<std::optional<QString>> fileAnswers;
    QStringList fileDialogTitles;

    // Runs [act] on the first modal dialog that opens while [work] runs.
    static void withModal(const std::function<void(QDialog&)>& act, const std::function<void()>& work);
    // Runs the File menu's [command] ("New Unit", "New Project"), whose settings
    // dialog is answered with [language] and OK.
    void withLanguage(tw::script::Language language, const QString& command);

    FakeIdeDialogs dialogs;
    QStringList reports;            // the error report's messages
    std::unique_ptr<Workbench> mWorkbench;
    QDir tempDir;                   // a fresh folder under the user files folder
};

} // namespace tw::app::testing
