/*
 * Sets the application's look from the settings file. The choice is a blue look, made of the
 * Fusion style, a palette and the style sheet in kSheet, or the style, palette and sheet the
 * application had before. applyLook saves that earlier state on its first call in a static slot.
 * Switching back to Desktop therefore restores it however many times the look has changed.
 * lookFromSettings only reads the text it is given; reading the file is the caller's part.
 */
#include "app/look.h"

#include "app/inifile.h"
#include "app/settings.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <optional>

namespace tw::app {

namespace {

// The colours of the blue look, from the lightest to the darkest.
constexpr char kSheet[] = R"(
QMainWindow, QDialog { background: #dfe9f5; }
QMainWindow::separator { background: #c5d7ee; }
QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f6f9fd, stop:0.5 #dfe9f6, stop:1 #c3d7ef);
           border: none; border-bottom: 1px solid #a9c2e2; spacing: 2px; padding: 1px; }
QToolBar::separator { background: #a9c2e2; width: 1px; margin: 4px 3px; }
QToolButton { border: 1px solid transparent; border-radius: 2px; padding: 2px; }
QToolButton:hover { border-color: #f2c867; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fffbe8, stop:1 #ffe59a); }
QToolButton:pressed, QToolButton:checked { border-color: #c2953b; background: #ffd46e; }
QMenuBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e9f0fa, stop:1 #cddff4); border-bottom: 1px solid #b6cbe6; }
QMenuBar::item { background: transparent; padding: 3px 8px; }
QMenuBar::item:selected { background: #fde7a8; border: 1px solid #e6c265; }
QMenu { background: #fbfcfe; border: 1px solid #8faed6; }
QMenu::item { padding: 4px 24px 4px 22px; }
QMenu::item:selected { background: #fde7a8; color: black; border: 1px solid #e6c265; }
QMenu::item:disabled { color: #9aa5b4; }
QMenu::separator { height: 1px; background: #c5d5ea; margin: 3px 6px; }
QStatusBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e6eef9, stop:1 #c4d6ee); border-top: 1px solid #a9c2e2; }
QStatusBar::item { border: none; }
QTabBar::tab { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #eef4fb, stop:1 #d3e2f4);
               border: 1px solid #a7bedc; padding: 3px 10px; margin-right: -1px; }
QTabBar::tab:hover { background: #fff3cf; }
QTabBar::tab:selected { background: #ffffff; border-bottom-color: #ffffff; }
QTabWidget::pane { border: 1px solid #a7bedc; background: #f4f8fd; }
QSplitter::handle { background: #cfdcee; }
QHeaderView::section { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f5f8fc, stop:1 #dae6f4);
                       border: none; border-right: 1px solid #b6cbe6; border-bottom: 1px solid #b6cbe6; padding: 2px 4px; }
QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbfdff, stop:1 #dbe7f5);
              border: 1px solid #8faed6; border-radius: 3px; padding: 3px 10px; }
QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fffbe8, stop:1 #ffe59a); border-color: #e6c265; }
QPushButton:pressed { background: #ffd46e; }
QPushButton:default { border-color: #3c7fb1; }
)";

// The palette covers the roles Fusion paints from, so controls the sheet does not name still take
// these colours.
QPalette officeBluePalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0xdf, 0xe9, 0xf5));
    p.setColor(QPalette::WindowText, QColor(0x1e, 0x39, 0x5b));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xf1, 0xf6, 0xfc));
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Button, QColor(0xe4, 0xed, 0xf8));
    p.setColor(QPalette::ButtonText, QColor(0x1e, 0x39, 0x5b));
    p.setColor(QPalette::Highlight, QColor(0x3d, 0x7b, 0xc6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0xfa, 0xfc, 0xfe));
    p.setColor(QPalette::ToolTipText, QColor(0x1e, 0x39, 0x5b));
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, QColor(0xee, 0xf3, 0xfa));
    p.setColor(QPalette::Mid, QColor(0xa9, 0xc2, 0xe2));
    p.setColor(QPalette::Dark, QColor(0x8f, 0xae, 0xd6));
    // The disabled text roles use the same value the sheet gives disabled menu items.
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x9a, 0xa5, 0xb4));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x9a, 0xa5, 0xb4));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x9a, 0xa5, 0xb4));
    return p;
}

// What the application had before a look was set.
struct DesktopLook {
    // Kept by name; the Desktop look asks the style factory for a new style of this name.
    QString styleName;
    QPalette palette;
    QString styleSheet;
};
// A function-local static, empty on first use and filled once by applyLook; it lives until the
// program ends.
std::optional<DesktopLook>& desktopLook()
{
    static std::optional<DesktopLook> saved;
    return saved;
}

} // namespace

Look lookFromSettings(const QByteArray& iniText)
{
    // A missing section, a missing key and any value other than Desktop all give the blue look;
    // the value is trimmed and compared without case, so " desktop " gives Desktop.
    const auto value = IniReadString(iniText, QString::fromLatin1(kSettingsSection), QString::fromLatin1(kLookKey));
    return value && value->trimmed().compare(u"Desktop", Qt::CaseInsensitive) == 0 ? Look::Desktop : Look::OfficeBlue;
}

QString officeBlueStyleSheet()
{
    // Built from the Latin-1 text on each call.
    return QString::fromLatin1(kSheet);
}

void applyLook(QApplication& app, Look look)
{
    // Only the first call records the desktop state, so a later call made while the blue look is
    // on never stores the blue look as the desktop one.
    if (!desktopLook())
        desktopLook() = DesktopLook{app.style()->name(), app.palette(), app.styleSheet()};
    if (look == Look::Desktop) {
        const DesktopLook& saved = *desktopLook();
        QApplication::setStyle(QStyleFactory::create(saved.styleName));
        QApplication::setPalette(saved.palette);
        // A saved empty sheet clears the blue sheet here.
        app.setStyleSheet(saved.styleSheet);
        return;
    }
    // Fusion draws every control from the palette, so the blue reaches the controls
    // the style sheet does not name.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(officeBluePalette());
    app.setStyleSheet(officeBlueStyleSheet());
}

} // namespace tw::app
