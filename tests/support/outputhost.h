// The script host for tests: collects the text a script writes and records every
// message and question it puts to the host, so a test can compare both.
//
//   output    what WriteText received (Write / WriteLn / Print)
//   messages  one entry per call: "ShowMessage:TEXT", "InputBox:CAPTION:PROMPT:DEFAULT",
//             "InputQuery:CAPTION:PROMPT:VALUE", "MsgBox:PROMPT:BUTTONS:TITLE"
//
// Questions get their default answer (InputBox its default text, InputQuery yes with
// the value unchanged, MsgBox OK) unless [inputAnswer] or [msgBoxAnswer] say otherwise.
// With [echoMessages] on, ShowMessage and MsgBox texts also go into [output] as
// "[ShowMessage] TEXT" and "[MsgBox] PROMPT" lines, for tests that compare a program's
// whole output with a file.
#pragma once

#include "engine/engine.h"

#include <QStringList>
#include <optional>

namespace tw::test {

class OutputHost : public tw::script::ScriptHost {
public:
    QString output;
    QStringList messages;
    std::optional<QString> inputAnswer;
    int msgBoxAnswer = 1;
    bool echoMessages = false;

    void WriteText(const QString& text) override { output += text; }
    void ShowMessage(const QString& message) override
    {
        messages << QStringLiteral("ShowMessage:") + message;
        if (echoMessages)
            output += QStringLiteral("[ShowMessage] ") + message + u'\n';
    }
    QString InputBox(const QString& caption, const QString& prompt, const QString& def) override
    {
        messages << QStringLiteral("InputBox:%1:%2:%3").arg(caption, prompt, def);
        return inputAnswer.value_or(def);
    }
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override
    {
        messages << QStringLiteral("InputQuery:%1:%2:%3").arg(caption, prompt, value);
        if (inputAnswer)
            value = *inputAnswer;
        return true;
    }
    int MsgBox(const QString& prompt, int buttons, const QString& title) override
    {
        messages << QStringLiteral("MsgBox:%1:%2:%3").arg(prompt).arg(buttons).arg(title);
        if (echoMessages)
            output += QStringLiteral("[MsgBox] ") + prompt + u'\n';
        return msgBoxAnswer;
    }
};

} // namespace tw::test
