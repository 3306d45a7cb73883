// Every question the IDE engine asks the user, behind one interface so that tests
// answer them without windows.
#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace tw::ide {

// The answers to "save the changes first?".
enum class SaveChoice { Save, Discard, Cancel };

class IdeDialogs {
public:
    virtual ~IdeDialogs() = default;
    // An existing file to open; empty when cancelled. [filter] uses Qt's syntax
    // ("Pascal units (*.psc);;All files (*)").
    virtual QString openFileName(const QString& title, const QString& filter, const QString& folder) = 0;
    // A file name to save under; empty when cancelled.
    virtual QString saveFileName(const QString& title, const QString& filter, const QString& suggested) = 0;
    virtual bool confirm(const QString& question) = 0;
    // Save, Discard or Cancel for [question] about unsaved changes.
    virtual SaveChoice askSaveChanges(const QString& question) = 0;
    // A line number from 1 to [last], [current] offered; nothing when cancelled.
    virtual std::optional<int> askLineNumber(int current, int last) = 0;
    // The expression of a new watch; nothing when cancelled.
    virtual std::optional<QString> watchExpression() = 0;
};

// The same questions with Qt's file dialogs, message box and input dialog.
class WidgetIdeDialogs : public IdeDialogs {
public:
    explicit WidgetIdeDialogs(QWidget* parent = nullptr) : mParent(parent) {}
    void setParent(QWidget* parent) { mParent = parent; }

    QString openFileName(const QString& title, const QString& filter, const QString& folder) override;
    QString saveFileName(const QString& title, const QString& filter, const QString& suggested) override;
    bool confirm(const QString& question) override;
    SaveChoice askSaveChanges(const QString& question) override;
    std::optional<int> askLineNumber(int current, int last) override;
    std::optional<QString> watchExpression() override;

private:
    QWidget* mParent;
};

} // namespace tw::ide
