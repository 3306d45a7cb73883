// A script host for tests: collects the text a script writes; every question gets its
// default answer (InputBox its default text, InputQuery yes, MsgBox OK).
#pragma once

#include "engine/engine.h"

namespace tw::test {

class OutputHost : public tw::script::ScriptHost {
public:
    QString output;
    void WriteText(const QString& text) override { output += text; }
    void ShowMessage(const QString&) override {}
    QString InputBox(const QString&, const QString&, const QString& def) override { return def; }
    bool InputQuery(const QString&, const QString&, QString&) override { return true; }
    int MsgBox(const QString&, int, const QString&) override { return 1; }
};

} // namespace tw::test
