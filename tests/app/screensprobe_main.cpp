// Takes pictures of the workbench's windows for a person to look at: the main window,
// the DNC Utilities dialog with three rows, and the About box while its labels slide.
// Run on a real display (scripts/screenshot.sh starts a virtual one):
//
//   app_screens_probe OUT_FOLDER
#include "app/aboutbox.h"
#include "app/errorreport.h"
#include "app/mainform.h"
#include "app/startup.h"
#include "app/utilities.h"

#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace {

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool shoot(const QWidget& window, const QString& file)
{
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0, window.x(), window.y(),
                                                                           window.frameGeometry().width(),
                                                                           window.frameGeometry().height());
    const bool saved = picture.save(file);
    std::printf("%s%s\n", qPrintable(file), saved ? "" : " (not saved)");
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    // The application object is created before the argument count is checked, so even the usage
    // error runs with it in place.
    tw::app::TapewrightApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: app_screens_probe OUT_FOLDER\n");
        // 64 is the conventional usage-error exit status (EX_USAGE in sysexits.h).
        return 64;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    tw::app::Workbench workbench;
    tw::app::TMainForm& window = workbench.mainForm();
    // The main window is placed at the screen origin and given 800 ms to paint before it is
    // grabbed.
    window.move(0, 0);
    window.show();
    wait(800);
    bool ok = shoot(window, out.filePath(QStringLiteral("mainwindow.png")));

    tw::app::TUtilitiesForm& utilities = workbench.utilitiesForm();
    // Each row holds three cell texts. The first setCell argument comes from the column index c,
    // and both indexes are offset by one, so the grid's first row and first column are left as
    // they are.
    const char* rows[][3] = {{"Renumber", "/srv/dnc/scripts/renumber.pcu", "Block"},
                             {"Inch to mm", "/srv/dnc/scripts/inch_to_mm.pcu", ""},
                             {"Strip comments", "/srv/dnc/scripts/strip.pcu", "keep (MSG),tool"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            utilities.StringGrid1->setCell(c + 1, r + 1, QString::fromUtf8(rows[r][c]));
    utilities.move(60, 60);
    utilities.show();
    utilities.StringGrid1->setCurrentCell(1, 1);
    wait(500);
    // shoot is called before the && so every picture is still taken after an earlier failure,
    // while ok stays false once any save fails.
    ok = shoot(utilities, out.filePath(QStringLiteral("utilities.png"))) && ok;
    utilities.hide();

    tw::app::TAboutBox& about = workbench.aboutBox();
    about.move(60, 60);
    about.show();
    about.activateWindow();
    // The activation handler is called directly, not left to an activation event.
    about.FormActivate();
    wait(900);
    // The first About picture is taken 900 ms after activation, while the labels are still moving;
    // the second comes 6 s later, about 6.9 s in all.
    ok = shoot(about, out.filePath(QStringLiteral("about_sliding.png"))) && ok;
    wait(6000);
    ok = shoot(about, out.filePath(QStringLiteral("about_rest.png"))) && ok;
    // Exit status is 0 only if all four pictures were saved.
    return ok ? 0 : 1;
}
