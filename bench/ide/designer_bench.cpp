// Opening a project whose form holds 200 components, as Open Project does
// (IdeEngine::openProject: the project file, both units, the form file read and
// checked), and the same followed by what the window does to show that form: the
// designer takes it up in form view and the design surface draws it. Ten times
// each; the median and the slowest are printed. Target: each under 100 ms.
//
//   bench_ide_designer [COMPONENTS]   (default 200)
#include "common/manyform.h"

#include "engine/engine.h"
#include "forms/formdesign.h"
#include "ide/formdesigner.h"
#include "ide/formsurface.h"
#include "ide/ideengine.h"
#include "ide/idebinding.h"
#include "ide/scripteditor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

bool write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Ten timed turns of [turn]; prints the median and the slowest, true when the median
// is under the target.
bool measure(const char* what, const std::function<bool()>& turn)
{
    std::vector<double> ms;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!turn()) return false;
        ms.push_back(double(timer.nsecsElapsed()) * 1e-6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%s: median %.1f ms, slowest %.1f ms (target 100 ms)\n", what, ms[ms.size() / 2], ms.back());
    return ms[ms.size() / 2] < 100;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    QTemporaryDir dir;
    const QString d = dir.path() + u'/';
    const QString project = d + QStringLiteral("Many.ssproj");
    if (!write(d + QStringLiteral("Main.psc"), "uses Many;\r\nbegin\r\n  Form1.ShowModal;\r\nend.\r\n") ||
        !write(d + QStringLiteral("Many.psc"), "// Many: the handlers of Form1.\r\n") ||
        !write(d + QStringLiteral("Many.sfm"), tw::bench::manyComponentForm(count)) ||
        !write(project, "[Project]\r\nName=Many\r\nMain=1\r\n[Units]\r\n1=Main.psc\r\n2=Many.psc\r\n[Forms]\r\n2=Many.sfm\r\n")) {
        std::fprintf(stderr, "cannot write the project in %s\n", qPrintable(d));
        return 1;
    }

    tw::script::Engine engine;
    tw::ide::IdeEngine ide(engine);
    auto open = [&] {
        if (ide.openProject(project)) return true;
        std::fprintf(stderr, "%s\n", qPrintable(ide.lastError()));
        return false;
    };
    if (!open()) return 1;
    const int components = int(tw::forms::allComponents(*ide.file(1)->form).size()) - 1;
    std::printf("a project whose form has %d components\n", components);
    bool fast = measure("opening the project", open);

    // The window's parts: the editor bound to the engine, the designer beside it.
    tw::ide::ScriptEditor editor;
    tw::ide::bindEditor(ide, editor);
    tw::ide::FormDesigner designer(ide, editor);
    designer.editorPlace()->resize(1300, 1000);
    QPixmap target(1300, 1000);
    fast = measure("opening it and showing the form in the designer", [&] {
        if (!open()) return false;
        ide.setActiveFile(ide.file(1));
        ide.setViewMode(tw::ide::ViewMode::vmForm);
        if (!designer.isDesigning()) return false;
        designer.surface()->resize(designer.surface()->sizeHint());
        designer.surface()->render(&target);
        return true;
    }) && fast;
    return fast ? 0 : 2;
}
