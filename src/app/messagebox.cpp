/*
 * Builds a fixed-size message dialog whose buttons, results and picture come from a small table
 * keyed by message type, plus helpers that show one message, open a file or program, and open a
 * help file. The constructor creates every part once, with the pictures stacked in one place.
 * prepare hides them all and shows only what the chosen layout names, so one box can take message
 * after message. Mess runs prepare then exec, and a click or a close ends exec with the result
 * that prepare stored.
 */
#include "app/messagebox.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

#include "nc/execfile.h"
#include "nc/opshost.h"

namespace tw::app {

namespace {

// One layout of the message box: the captions and results of Button2 and Button3
// (an empty caption hides the button) and the picture shown.
enum class Picture { Warning, Stop, Question };
struct MessLayout {
    int messageType;
    const char* caption2;
    int result2;
    const char* caption3;
    int result3;
    Picture picture;
};

// Only the types listed here get two buttons or a stop or question picture; layoutFor sends every
// other type to kSingleOk.
constexpr MessLayout kLayouts[] = {
    {1, "Yes", mrYes, "No", mrNo, Picture::Question},
    {3, "Yes", mrYes, "No", mrNo, Picture::Stop},
    {4, "OK", mrOk, "Cancel", mrCancel, Picture::Stop},
};
// Every other type, 0 included.
constexpr MessLayout kSingleOk = {0, "", 0, "OK", mrOk, Picture::Warning};

// A linear search where the first matching entry wins; for example type 2 finds no entry and gets
// the single OK button with the warning picture.
const MessLayout& layoutFor(int messageType)
{
    for (const MessLayout& layout : kLayouts) {
        if (layout.messageType == messageType)
            return layout;
    }
    return kSingleOk;
}

QLabel* makePicture(QWidget* parent, const char* name, QStyle::StandardPixmap pixmap)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(18, 18, 50, 50);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(parent->style()->standardIcon(pixmap).pixmap(48, 48));
    return label;
}

QPushButton* makeButton(QWidget* parent, const char* name, int x)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    // All buttons share one row at y 102, and the callers space them 142 pixels apart: x 19, 161
    // and 303.
    button->setGeometry(x, 102, 75, 25);
    return button;
}

} // namespace

QString SpaceBackslashes(const QString& body)
{
    QString spaced = body;
    // Walks from the end so that each inserted space lands behind the index still to be checked;
    // walking forward would meet the same backslash again after every insertion and never finish.
    for (qsizetype i = spaced.size() - 1; i >= 0; --i) {
        if (spaced[i] == QLatin1Char('\\'))
            spaced.insert(i, QLatin1Char(' '));
    }
    return spaced;
}

TMy::TMy(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("My"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(397, 149);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);

    ImageWarning = makePicture(this, "ImageWarning", QStyle::SP_MessageBoxWarning);
    ImageStop = makePicture(this, "ImageStop", QStyle::SP_MessageBoxCritical);
    ImageQuestion = makePicture(this, "ImageQuestion", QStyle::SP_MessageBoxQuestion);
    // The stop and question pictures share the warning picture's place.
    ImageStop->setGeometry(ImageWarning->geometry());
    ImageQuestion->setGeometry(ImageWarning->geometry());
    ImageStop->hide();
    ImageQuestion->hide();

    TitleLabel = new QLabel(this);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    TitleLabel->setGeometry(88, 14, 297, 37);
    TitleLabel->setWordWrap(true);
    TitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont titleFont = font();
    titleFont.setBold(true);
    titleFont.setPixelSize(15);
    TitleLabel->setFont(titleFont);

    BodyLabel = new QLabel(this);
    BodyLabel->setObjectName(QStringLiteral("BodyLabel"));
    BodyLabel->setGeometry(88, 54, 297, 45);
    BodyLabel->setWordWrap(true);
    BodyLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Button1 = makeButton(this, "Button1", 19);
    Button2 = makeButton(this, "Button2", 161);
    Button3 = makeButton(this, "Button3", 303);
    // The lambda captures the button, so one handler can tell which of the three was clicked.
    for (QPushButton* b : {Button1, Button2, Button3})
        connect(b, &QPushButton::clicked, this, [this, b] { buttonClicked(b); });

    // The title stays empty until prepare sets it.
    setWindowTitle(QString());
}

void TMy::prepare(const QString& Title, const QString& Body, int MessageType)
{
    mMessageType = MessageType;
    setWindowTitle(QStringLiteral("Tapewright"));
    TitleLabel->setText(Title);
    BodyLabel->setText(SpaceBackslashes(Body));

    // Hiding everything first keeps a reused box from showing the buttons or picture of the
    // previous layout.
    for (QWidget* w : {static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button2),
                       static_cast<QWidget*>(Button3), static_cast<QWidget*>(ImageWarning),
                       static_cast<QWidget*>(ImageStop), static_cast<QWidget*>(ImageQuestion)})
        w->hide();

    const MessLayout& layout = layoutFor(MessageType);
    // The results are stored here because buttonClicked reads them after exec has started.
    mResult2 = layout.result2;
    mResult3 = layout.result3;
    // An empty caption2 marks a one-button layout, so Button2 stays hidden and Button3 takes the
    // focus.
    if (*layout.caption2) {
        Button2->setText(QString::fromLatin1(layout.caption2));
        Button2->show();
    }
    Button3->setText(QString::fromLatin1(layout.caption3));
    Button3->show();
    switch (layout.picture) {
    case Picture::Warning: ImageWarning->show(); break;
    case Picture::Stop: ImageStop->show(); break;
    case Picture::Question: ImageQuestion->show(); break;
    }
    (*layout.caption2 ? Button2 : Button3)->setFocus();
}

int TMy::Mess(const QString& Title, const QString& Body, int MessageType)
{
    prepare(Title, Body, MessageType);
    return exec();
}

void TMy::buttonClicked(QPushButton* button)
{
    // Button1 is never shown, so its clicks end nothing, and exec keeps running.
    if (button == Button2)
        done(mResult2);
    else if (button == Button3)
        done(mResult3);
}

void TMy::reject()
{
    // The result is mrCancel (2) for every layout, so closing a Yes/No box also returns 2.
    done(mrCancel);
}

void showMessage(QWidget* owner, const QString& title, const QString& body, int messageType)
{
    // The box lives on the stack: exec runs modally and the box is destroyed when this returns.
    TMy box(owner);
    box.Mess(title, body, messageType);
}

void shellOpen(const QString& file, const QString& params, const QString& dir, int showCmd)
{
    (void)showCmd;  // the desktop decides how the started program's window appears
    // A program is started directly only when a directory is given and ProgramPath yields a
    // non-empty path; everything else goes through ExecuteFile.
    if (!dir.isEmpty()) {
        const QString program = tw::ProgramPath(file);
        if (!program.isEmpty()) {
            QProcess::startDetached(program, {params}, dir);
            return;
        }
    }
    tw::HeadlessHost host;
    host.setDocumentOpener([](const QString& path) {
        const QFileInfo info(path);
        // A name that exists is opened by its absolute local path; any other is handed to
        // fromUserInput, which may read it as a web address.
        QDesktopServices::openUrl(info.exists() ? QUrl::fromLocalFile(info.absoluteFilePath())
                                                : QUrl::fromUserInput(path));
    });
    tw::ExecuteFile(host, file, params);
}

void helpIndex(QWidget* owner, const QString& helpFile)
{
    // isFile is false for a directory, so a folder name also leads to the message.
    if (QFileInfo(helpFile).isFile()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(helpFile).absoluteFilePath()));
        return;
    }
    // The body is helpFile as it was passed, and prepare puts a space before each of its
    // backslashes.
    showMessage(owner, QStringLiteral("Cannot Find Help File"), helpFile, 0);
}

} // namespace tw::app
