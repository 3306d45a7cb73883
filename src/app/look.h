// The workbench's look: a light blue office look for panels, tool bars, tab sets, menus
// and the status bar, made of one style sheet and one palette and set for the whole
// application; or the desktop's own style.
#pragma once

#include <QByteArray>
#include <QString>

class QApplication;

namespace tw::app {

enum class Look { OfficeBlue, Desktop };

// The settings file key that chooses the look: "Desktop" gives the desktop's own style,
// anything else (or nothing) the blue look.
inline constexpr char kLookKey[] = "Look";

// The look the settings file text [iniText] asks for.
Look lookFromSettings(const QByteArray& iniText);

// The style sheet of the blue look.
QString officeBlueStyleSheet();

// Sets [look] for the whole application. The desktop look puts back the style, palette
// and style sheet the application had before the first call.
void applyLook(QApplication& app, Look look);

} // namespace tw::app
