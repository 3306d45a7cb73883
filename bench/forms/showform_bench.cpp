// A script form of 200 components (labels, edits, buttons, check boxes, list boxes,
// combo boxes, memos, a grid, panels holding some of them) shown by its script: the
// time from the start of the run, when the design is built into components, until
// the form's window is shown and its first events are processed. Ten runs; the
// median and the slowest are printed. Target: under 100 ms a showing.
//
//   bench_forms_show [COMPONENTS]   (default 200)
#include "common/manyform.h"

#include "engine/engine.h"
#include "forms/formruntime.h"
#include "forms/sfmformat.h"
#include "scriptlib/tapewrightops.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>


int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    tw::RegisterTapewrightOps();
    tw::forms::RegisterFormsLibrary();
    tw::forms::SfmReadResult read = tw::forms::readSfm(tw::bench::manyComponentForm(count), QStringLiteral("Many.sfm"));
    if (!read.form) {
        std::fprintf(stderr, "%s\n", qPrintable(read.error.text()));
        return 1;
    }
    const int components = int(tw::forms::allComponents(*read.form).size()) - 1;
    tw::script::SourceUnit main{QStringLiteral("Project1"), QStringLiteral("uses Many;\nbegin\n  Form1.Show;\nend.\n"),
                                tw::script::Language::Pascal};
    tw::script::SourceUnit unit{QStringLiteral("Many"), QStringLiteral("procedure Nothing;\nbegin\nend;\n"),
                                tw::script::Language::Pascal};
    tw::forms::attachDesign(unit, *read.form);
    tw::script::Engine engine;
    if (!engine.compile({main, unit})) {
        std::fprintf(stderr, "%s\n", qPrintable(engine.compileErrors().front().message));
        return 1;
    }
    std::vector<double> ms;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer timer;
        double shown = 0;
        // The first turn of the event loop after the form is shown: close it.
        QTimer::singleShot(0, &app, [&] {
            shown = timer.nsecsElapsed() * 1e-6;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == u"Form1" && w->isVisible()) w->close();
        });
        timer.start();
        if (!engine.run()) {
            std::fprintf(stderr, "run failed: %s\n", qPrintable(engine.lastError()->message));
            return 1;
        }
        ms.push_back(shown);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("showing a form of %d components: median %.1f ms, slowest %.1f ms (target 100 ms)\n", components,
                ms[ms.size() / 2], ms.back());
    return ms[ms.size() / 2] < 100 ? 0 : 2;
}
