// A script host for tests: collects the text output and the interactive calls.
#pragma once

#include "engine/engine.h"

#include <QStringList>
#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace tw::script::test {

class CaptureHost : public ScriptHost {
public:
    QString output;
    QStringList messages;
    QString inputAnswer = QStringLiteral("answer");
    void WriteText(const QString& text) override { output += text; }
    void ShowMessage(const QString& message) override { messages << QStringLiteral("ShowMessage:") + message; }
    QString InputBox(const QString& caption, const QString& prompt, const QString& def) override
    {
        messages << QStringLiteral("InputBox:%1:%2:%3").arg(caption, prompt, def);
        return inputAnswer;
    }
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override
    {
        messages << QStringLiteral("InputQuery:%1:%2:%3").arg(caption, prompt, value);
        value = inputAnswer;
        return true;
    }
    int MsgBox(const QString& prompt, int buttons, const QString& title) override
    {
        messages << QStringLiteral("MsgBox:%1:%2:%3").arg(prompt).arg(buttons).arg(title);
        return 6;
    }
};

} // namespace tw::script::test
