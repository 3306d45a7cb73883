// The script host of the workbench: the interactive routines (ShowMessage, MsgBox,
// InputBox, InputQuery) as Qt dialogs, and Write/WriteLn text handed on as a signal.
#pragma once

#include "engine/engine.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace tw::ide {

class WidgetScriptHost : public QObject, public tw::script::ScriptHost {
    Q_OBJECT
public:
    explicit WidgetScriptHost(QWidget* parentWindow = nullptr, QObject* parent = nullptr);

    void setParentWindow(QWidget* window) { mWindow = window; }
    QWidget* parentWindow() const { return mWindow; }

    void WriteText(const QString& text) override;
    void ShowMessage(const QString& message) override;
    QString InputBox(const QString& caption, const QString& prompt, const QString& defaultText) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
    int MsgBox(const QString& prompt, int buttons, const QString& title) override;

signals:
    void textWritten(const QString& text);

private:
    QPointer<QWidget> mWindow;
};

} // namespace tw::ide
