#include "mainformfixture.h"

#include "app/appdata.h"
#include "app/dialogs.h"
#include "app/errorreport.h"
#include "app/nceditor.h"
#include "app/settings.h"
#include "app/windowopshost.h"
#include "ide/scripteditor.h"
#include "scriptlib/tapewrightops.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QUuid>

namespace tw::app::testing {

namespace {

// The user files folder: <temp>/Norvane/Tapewright/ under a temporary "shared
// documents" folder, so the real rule of the set-up finds it.
QTemporaryDir& documentsFolder()
{
    static QTemporaryDir dir;
    return dir;
}

void setUpOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QDir(documentsFolder().path()).mkpath(QStringLiteral("Norvane/Tapewright"));
    AppDataInputs inputs;
    inputs.programFile = QCoreApplication::applicationFilePath();
    inputs.sharedDocumentsFolder = documentsFolder().path();
    inputs.installation = [](const QString&) { return QString(); };
    setUpApplicationData(inputs);
}

} // namespace

QString userFilesFolder()
{
    setUpOnce();
    return applicationData().UserFilesFolder;
}

QString FakeIdeDialogs::openFileName(const QString&, const QString&, const QString&)
{
    if (openAnswers.empty())
        return {};
    QString a = openAnswers.front();
    openAnswers.pop_front();
    return a;
}

QString FakeIdeDialogs::saveFileName(const QString&, const QString&, const QString&)
{
    ++saveDialogs;
    if (saveAnswers.empty())
        return {};
    QString a = saveAnswers.front();
    saveAnswers.pop_front();
    return a;
}

bool FakeIdeDialogs::confirm(const QString& question)
{
    questions << question;
    if (confirmAnswers.empty())
        return defaultConfirm;
    const bool a = confirmAnswers.front();
    confirmAnswers.pop_front();
    return a;
}

tw::ide::SaveChoice FakeIdeDialogs::askSaveChanges(const QString& question)
{
    questions << question;
    if (saveChoices.empty())
        return tw::ide::SaveChoice::Cancel;
    const tw::ide::SaveChoice a = saveChoices.front();
    saveChoices.pop_front();
    return a;
}

std::optional<int> FakeIdeDialogs::askLineNumber(int, int last)
{
    lastLineOffered = last;
    return lineAnswer;
}

std::optional<QString> FakeIdeDialogs::watchExpression()
{
    ++watchDialogs;
    return watchAnswer;
}

void MainFormTest::SetUp()
{
    setUpOnce();
    // Closing the window is under test; it must not end the test program's loops.
    QApplication::setQuitOnLastWindowClosed(false);
    const QString folder = userFilesFolder();
    QFile::remove(folder + QStringLiteral("Tapewright.ini"));
    QFile::remove(folder + QStringLiteral("TapewrightWindow.ini"));
    const QString sub = QStringLiteral("t") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    QDir(folder).mkpath(sub);
    tempDir = QDir(folder + sub);
    OpsModule::instance().clearForTests();
    ErrorReport::setPresenter([this](const QString& context, const QString& message) {
        reports << (context.isEmpty() ? message : context + QStringLiteral(": ") + message);
    });
    mWorkbench = std::make_unique<Workbench>();
    form().setIdeDialogs(&dialogs);
    form().fileDialogs().setAnswerForTesting([this](QFileDialog& dialog) -> std::optional<QString> {
        fileDialogTitles << dialog.windowTitle();
        std::optional<QString> answer;
        if (!fileAnswers.empty()) {
            answer.swap(fileAnswers.front());
            fileAnswers.pop_front();
        }
        return answer;
    });
}

void MainFormTest::TearDown()
{
    // Closing is not under test here: the window goes without its questions.
    form().IDEMemo1()->setModified(false);
    mWorkbench.reset();
    ErrorReport::setPresenter({});
    OpsModule::instance().clearForTests();
}

QAction* MainFormTest::menuAction(const QString& menu, const QString& caption)
{
    for (QAction* top : form().menuBar()->actions()) {
        // Menus carry mnemonics ("&File"); tests name them as they read.
        if (QString(top->text()).remove(u'&') != menu || !top->menu())
            continue;
        for (QAction* a : top->menu()->actions())
            if (QString(a->text()).remove(u'&') == caption)
                return a;
    }
    ADD_FAILURE() << "no menu item " << menu.toStdString() << " / " << caption.toStdString();
    return nullptr;
}

void MainFormTest::trigger(const QString& menu, const QString& caption)
{
    if (QAction* a = menuAction(menu, caption))
        a->trigger();
}

QAction* MainFormTest::toolAction(const QString& hint)
{
    for (QAction* a : form().commandToolBar()->actions())
        if (a->toolTip() == hint && !a->isSeparator())
            return a;
    ADD_FAILURE() << "no toolbar button " << hint.toStdString();
    return nullptr;
}

void MainFormTest::newMainUnit(const QString& source, tw::script::Language language)
{
    form().IDEEngine1().NewProject();
    form().IDEEngine1().NewUnit(language, true);
    form().IDEMemo1()->setText(source);
    // The source is where the test starts, as if the unit had been opened.
    form().IDEMemo1()->setModified(false);
}

QStringList MainFormTest::ncLines() const { return mWorkbench->mainForm().Memo1()->lines(); }

QWidget* scriptForm(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}

void whenScriptFormUp(const QString& name, std::function<void(QWidget&)> step)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(2);
    QObject::connect(poll, &QTimer::timeout, [poll, name, step = std::move(step)] {
        QWidget* form = scriptForm(name);
        if (!form) return;
        poll->stop();
        poll->deleteLater();
        step(*form);
    });
    poll->start();
}

void MainFormTest::withModal(const std::function<void(QDialog&)>& act, const std::function<void()>& work)
{
    bool acted = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (acted)
            return;
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            acted = true;
            act(*dialog);
        }
    });
    poll.start();
    work();
    poll.stop();
    EXPECT_TRUE(acted) << "no modal dialog was shown";
}

void MainFormTest::withLanguage(tw::script::Language language, const QString& command)
{
    const auto choose = [language](QDialog& d) {
        auto& settings = dynamic_cast<TSettingsForm&>(d);
        (language == tw::script::Language::Basic ? settings.BasicRadio : settings.PascalRadio)->setChecked(true);
        settings.BitBtn1->click();
    };
    withModal(choose, [&] { trigger(QStringLiteral("File"), command); });
}

} // namespace tw::app::testing
