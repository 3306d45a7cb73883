// The reference of the start-up benchmark: a Qt main window with a menu bar, a
// toolbar, two plain text panes and a status bar, shown the same way the workbench
// is, and timed the same way (TAPEWRIGHT_QUIT_AFTER_SHOW=1 prints the time to the
// first shown window and quits).
#include "app/firstpaint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

int main(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Exit"));
    window.addToolBar(QStringLiteral("Commands"))->addAction(QStringLiteral("Run"));
    auto* splitter = new QSplitter;
    splitter->addWidget(new QPlainTextEdit);
    splitter->addWidget(new QPlainTextEdit);
    window.setCentralWidget(splitter);
    window.statusBar()->showMessage(QStringLiteral("ready"));
    window.resize(804, 440);
    window.show();
    tw::app::QuitAfterFirstPaintIfAsked(window, clock);
    return app.exec();
}
