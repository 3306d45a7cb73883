/*
 * Carries out the script engine's host calls with Qt. Written text leaves as the textWritten
 * signal, and each interactive call opens a modal dialog over the window given at construction or
 * to setParentWindow(). The window is held in a QPointer, so once it is destroyed the dialogs open
 * with no parent. MsgBox() turns Basic-style button, icon and default flags into a QMessageBox,
 * and turns the button pressed back into Basic's result code.
 */
#include "ide/widgetscripthost.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace tw::ide {

WidgetScriptHost::WidgetScriptHost(QWidget* parentWindow, QObject* parent) : QObject(parent), mWindow(parentWindow) {}

void WidgetScriptHost::WriteText(const QString& text)
{
    emit textWritten(text);
}

void WidgetScriptHost::ShowMessage(const QString& message)
{
    QMessageBox::information(mWindow, QApplication::applicationName(), message);
}

QString WidgetScriptHost::InputBox(const QString& caption, const QString& prompt, const QString& defaultText)
{
    bool ok = false;
    const QString text = QInputDialog::getText(mWindow, caption, prompt, QLineEdit::Normal, defaultText, &ok);
    // A cancelled InputBox gives the empty text, as Basic's InputBox does.
    return ok ? text : QString();
}

bool WidgetScriptHost::InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    bool ok = false;
    const QString text = QInputDialog::getText(mWindow, caption, prompt, QLineEdit::Normal, value, &ok);
    // On cancel, value keeps its old text; the return value tells the script which case occurred.
    if (ok) value = text;
    return ok;
}

// [buttons] follows Basic's MsgBox: the low four bits choose the buttons, the next
// bits the icon, bits 8 and 9 the default button. The result is Basic's button code.
int WidgetScriptHost::MsgBox(const QString& prompt, int buttons, const QString& title)
{
    // The codes count up from vbOK = 1, giving vbCancel 2 up to vbNo 7.
    enum Code { vbOK = 1, vbCancel, vbAbort, vbRetry, vbIgnore, vbYes, vbNo };
    struct Choice {
        QMessageBox::StandardButton button;
        int code;
    };
    QList<Choice> choices;
    // Example: 0x124 is 4 + 0x20 + 0x100, which gives Yes and No, the Question icon, and No (index
    // 1) as the default. Low values 0 and 6 to 15 show OK only.
    switch (buttons & 0x0F) {
    case 1: choices = {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}}; break;
    case 2: choices = {{QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}}; break;
    case 3: choices = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}}; break;
    case 4: choices = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}}; break;
    case 5: choices = {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}}; break;
    default: choices = {{QMessageBox::Ok, vbOK}}; break;
    }
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Only 16, 32, 48 and 64 choose an icon; any other value of these bits shows none.
    switch (buttons & 0x70) {
    case 16: icon = QMessageBox::Critical; break;
    case 32: icon = QMessageBox::Question; break;
    case 48: icon = QMessageBox::Warning; break;
    case 64: icon = QMessageBox::Information; break;
    default: break;
    }
    QMessageBox box(icon, title.isEmpty() ? QApplication::applicationName() : title, prompt, QMessageBox::NoButton, mWindow);
    QMessageBox::StandardButtons set;
    for (const Choice& c : choices) set |= c.button;
    box.setStandardButtons(set);
    const int defaultIndex = (buttons >> 8) & 0x3;
    // An index past the buttons shown, such as 2 with OK and Cancel, sets no default.
    if (defaultIndex < choices.size()) box.setDefaultButton(choices.at(defaultIndex).button);
    const auto clicked = QMessageBox::StandardButton(box.exec());
    for (const Choice& c : choices)
        if (c.button == clicked) return c.code;
    // Closed without a button: Cancel where there is one, else the only choice.
    for (const Choice& c : choices)
        if (c.code == vbCancel) return vbCancel;
    return choices.front().code;
}

} // namespace tw::ide
