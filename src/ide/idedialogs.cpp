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
    return QMessageBox::question(mParent, QStringLiteral("Confirm"), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
           == QMessageBox::Yes;
}

std::optional<QString> WidgetIdeDialogs::watchExpression()
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(mParent, QStringLiteral("Add Watch"), QStringLiteral("Expression:"), QLineEdit::Normal, QString(), &ok);
    if (!ok || text.trimmed().isEmpty()) return std::nullopt;
    return text.trimmed();
}

} // namespace tw::ide
