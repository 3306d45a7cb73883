#include "app/aboutbox.h"

#include "app/appdata.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw::app {

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("AboutBox"));
    setFixedSize(269, 218);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    JvBehaviorLabel1 = new QLabel(this);
    JvBehaviorLabel1->setObjectName(QStringLiteral("JvBehaviorLabel1"));
    JvBehaviorLabel1->setAlignment(Qt::AlignCenter);
    JvBehaviorLabel1->setWordWrap(true);
    JvBehaviorLabel1->setStyleSheet(QStringLiteral("color: red; font-weight: bold; font-size: 16px;"));
    JvBehaviorLabel2 = new QLabel(this);
    JvBehaviorLabel2->setObjectName(QStringLiteral("JvBehaviorLabel2"));
    JvBehaviorLabel2->setAlignment(Qt::AlignCenter);
    JvBehaviorLabel2->setStyleSheet(QStringLiteral("color: aqua; font-size: 11px;"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BitBtn1"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(JvBehaviorLabel1);
    layout->addSpacing(12);
    layout->addWidget(JvBehaviorLabel2);
    layout->addStretch(1);
    layout->addWidget(buttons, 0, Qt::AlignHCenter);
}

void TAboutBox::FormActivate()
{
    const AppData& data = applicationData();
    JvBehaviorLabel1->setText(QStringLiteral("%1\nBy %2\n%3").arg(data.ProductName, data.CompanyName, data.TrademarkLine));
    JvBehaviorLabel2->setText(QStringLiteral("Ver. %1").arg(data.FileVersion));
}

void TAboutBox::showEvent(QShowEvent* event)
{
    FormActivate();
    QDialog::showEvent(event);
}

} // namespace tw::app
