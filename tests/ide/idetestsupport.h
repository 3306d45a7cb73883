// Shared pieces of the IDE tests: an engine with the operations library, an IDE
// engine bound to a real editor and watch list, and dialogs answered from a script.
#pragma once

#include "engine/engine.h"
#include "ide/idebinding.h"
#include "ide/idedialogs.h"
#include "ide/ideengine.h"
#include "ide/scripteditor.h"
#include "ide/watchlist.h"
#include "scriptlib/tapewrightops.h"
#include "qstring_print.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>
#include <ostream>

namespace tw::ide::test {

// Answers each question from a queue; an empty answer (or none left) cancels.
class FakeDialogs : public IdeDialogs {
public:
    std::deque<QString> fileAnswers;
    std::deque<bool> confirmAnswers;
    std::optional<QString> watch;
    QStringList asked;   // "open:<title>", "save:<title>", "confirm:<question>", "watch"

    QString openFileName(const QString& title, const QString&, const QString&) override
    {
        asked << QStringLiteral("open:") + title;
        return next();
    }
    QString saveFileName(const QString& title, const QString&, const QString&) override
    {
        asked << QStringLiteral("save:") + title;
        return next();
    }
    bool confirm(const QString& question) override
    {
        asked << QStringLiteral("confirm:") + question;
        if (confirmAnswers.empty()) return false;
        const bool a = confirmAnswers.front();
        confirmAnswers.pop_front();
        return a;
    }
    SaveChoice askSaveChanges(const QString& question) override
    {
        asked << QStringLiteral("save changes:") + question;
        return SaveChoice::Cancel;
    }
    std::optional<int> askLineNumber(int, int) override
    {
        asked << QStringLiteral("line");
        return std::nullopt;
    }
    std::optional<QString> watchExpression() override
    {
        asked << QStringLiteral("watch");
        return watch;
    }

private:
    QString next()
    {
        if (fileAnswers.empty()) return QString();
        QString a = fileAnswers.front();
        fileAnswers.pop_front();
        return a;
    }
};

struct OpsRegistration {
    OpsRegistration() { RegisterTapewrightOps(); }
};

// Registration comes first: an engine takes the libraries registered at its creation.
struct IdeFixture {
    OpsRegistration registration;
    tw::script::Engine engine;
    ScriptEditor editor;
    WatchListView watches;
    FakeDialogs dialogs;
    IdeEngine ide{engine};

    IdeFixture()
    {
        bindEditor(ide, editor);
        bindWatchList(ide, watches, &editor);
        ide.setDialogs(&dialogs);
    }
};

using tw::test::readBytes;
using tw::test::writeBytes;

} // namespace tw::ide::test
