// How the designer draws components: each class as the control it becomes at run
// time (with the desktop style's own button, edit, check box... drawing), from its
// property values alone, without creating a widget; and the palette's icon of each
// class.
#pragma once

#include "forms/formdesign.h"

#include <QColor>
#include <QIcon>
#include <QPalette>
#include <QRect>

class QPainter;
class QWidget;

namespace tw::ide {

// The color a form's color value stands for: $00BBGGRR, or a system color (the
// clBtnFace family) taken from [palette].
QColor designColor(qint64 value, const QPalette& palette);

// Draws [c] (not the form itself) into [rect] of [painter], in [widget]'s style.
// [shownPage] is the tab sheet a page control shows.
void paintComponent(QPainter& painter, const tw::forms::Component& c, QRect rect, const QWidget* widget,
                    const tw::forms::Component* shownPage = nullptr);
// Draws the form's client area: its color and the design grid.
void paintFormBackground(QPainter& painter, const tw::forms::Component& form, QRect rect, const QWidget* widget,
                         int grid);

// The palette icon of [className] (24 by 24 pixels).
QIcon componentIcon(const QString& className);

} // namespace tw::ide
