/*
 * Answers the IdeDialogs questions with modal Qt dialogs parented to mParent. Qt's results are
 * turned into the interface's types: an empty string, SaveChoice::Cancel or an empty optional each
 * mean the user backed out.
 */
#include "ide/idedialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace tw::ide {

QString WidgetIdeDialogs::openFileName(const QString& title, const QString& filter, const QString& folder)
{
    return QFileDialog::getOpenFileName(mParent, title, folder, filter);
}

QString WidgetIdeDialogs::saveFileName(const QString& title, const QString& filter, const QString& suggested)
{
    return QFileDialog::getSaveFileName(mParent, title, suggested, filter);
}

bool WidgetIdeDialogs::confirm(const QString& question)
{
    // No is the default button, so only an explicit Yes returns true.
    return QMessageBox::question(mParent, QStringLiteral("Confirm"), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
           == QMessageBox::Yes;
}

SaveChoice WidgetIdeDialogs::askSaveChanges(const QString& question)
{
    // Cancel is the default: Enter or Escape pressed by habit loses nothing.
    switch (QMessageBox::question(mParent, QStringLiteral("Unsaved changes"), question,
                                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel)) {
    case QMessageBox::Save: return SaveChoice::Save;
    case QMessageBox::Discard: return SaveChoice::Discard;
    // Cancel, closing the box, or any other result maps to Cancel, so the caller never saves or
    // discards by accident.
    default: return SaveChoice::Cancel;
    }
}

std::optional<int> WidgetIdeDialogs::askLineNumber(int current, int last)
{
    bool ok = false;
    // The spin box is limited to 1..last in steps of 1 and opens on current; for example, current
    // 5 and last 120 show "Line number (1 to 120):" with 5 filled in. ok false means the user
    // cancelled.
    const int line = QInputDialog::getInt(mParent, QStringLiteral("Go to Line"),
                                          QStringLiteral("Line number (1 to %1):").arg(last), current, 1, last, 1, &ok);
    if (!ok) return std::nullopt;
    return line;
}

std::optional<QString> WidgetIdeDialogs::watchExpression()
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(mParent, QStringLiteral("Add Watch"), QStringLiteral("Expression:"), QLineEdit::Normal, QString(), &ok);
    // A whitespace-only answer counts as cancelled, and the expression is returned trimmed, so "
    // x " gives "x".
    if (!ok || text.trimmed().isEmpty()) return std::nullopt;
    return text.trimmed();
}

} // namespace tw::ide
