/*
 * Builds the palette as a row of checkable flat tool buttons in one exclusive QButtonGroup: the
 * arrow first, then one button for each catalog class except TForm. Each button carries its class
 * name in the "componentClass" property, which is empty for the arrow. Clicks, chosenClass, button
 * and resetToArrow all read that property back, so it is the only link between a button and its
 * class.
 */
#include "ide/componentpalette.h"

#include "forms/componentcatalog.h"
#include "ide/componentpainter.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace tw::ide {

namespace {

constexpr int kButton = 29;   // the palette's flat buttons are this many pixels square

// Drawn on a transparent 24 by 24 pixmap to match the buttons' icon size, with antialiasing to
// smooth the slanted edges of the pointer.
QIcon arrowIcon()
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(30, 40, 60));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(7, 3), QPointF(7, 19), QPointF(11, 15), QPointF(14, 21), QPointF(16.5, 20),
                             QPointF(13.5, 14), QPointF(19, 14)}));
    return QIcon(pm);
}

// The object name is "PaletteArrow" for the empty class and "Palette" plus the class otherwise, so
// "TButton" gives "PaletteTButton".
QToolButton* makeButton(const QIcon& icon, const QString& tip, const QString& className)
{
    auto* b = new QToolButton;
    b->setAutoRaise(true);
    b->setCheckable(true);
    b->setFixedSize(kButton, kButton);
    b->setIconSize(QSize(24, 24));
    b->setIcon(icon);
    b->setToolTip(tip);
    b->setProperty("componentClass", className);
    b->setObjectName(className.isEmpty() ? QStringLiteral("PaletteArrow") : QStringLiteral("Palette") + className);
    return b;
}

} // namespace

ComponentPalette::ComponentPalette(QWidget* parent) : QWidget(parent), mGroup(new QButtonGroup(this))
{
    mGroup->setExclusive(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(1);
    QToolButton* arrow = makeButton(arrowIcon(), QStringLiteral("Select"), QString());
    // The arrow starts checked. Because the group is exclusive, checking it later unchecks any
    // chosen class.
    arrow->setChecked(true);
    mGroup->addButton(arrow);
    row->addWidget(arrow);
    for (const tw::forms::ClassInfo& c : tw::forms::componentClasses()) {
        // The form is never placed on a form, so it gets no button.
        if (c.name == QLatin1String("TForm")) continue;
        QToolButton* b = makeButton(componentIcon(c.name), QStringLiteral("%1: %2").arg(c.name, c.summary), c.name);
        mGroup->addButton(b);
        row->addWidget(b);
    }
    row->addStretch();
    // Only clicks emit buttonClicked, so resetToArrow's setChecked sends no classChosen.
    connect(mGroup, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton* b) { emit classChosen(b->property("componentClass").toString()); });
}

QToolButton* ComponentPalette::button(const QString& className) const
{
    for (QAbstractButton* b : mGroup->buttons())
        if (b->property("componentClass").toString() == className) return static_cast<QToolButton*>(b);
    return nullptr;
}

QString ComponentPalette::chosenClass() const
{
    QAbstractButton* b = mGroup->checkedButton();
    return b ? b->property("componentClass").toString() : QString();
}

void ComponentPalette::resetToArrow()
{
    if (QToolButton* arrow = button(QString())) arrow->setChecked(true);
}

} // namespace tw::ide
