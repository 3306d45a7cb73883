// The toolpath of a generated NC program of 1,000,000 (and 10,000,000) lines: reading
// it through the NC editor's lines as the Plot page does, the first drawing at a
// window's size, a redraw after a zoom, and the memory the toolpath takes; beside
// the time to load the same file into the NC editor. Targets: read and first drawn in
// under 1 s for 1,000,000 lines; 10,000,000 lines without running out of memory.
//
//   bench_motion_plot [LINES ...]   (default 1000000)
#include "app/nceditor.h"
#include "app/ncfilecommands.h"
#include "app/plotcanvas.h"
#include "common/benchutil.h"
#include "common/ncprogram.h"
#include "motion/motionreader.h"
#include "motion/plotpicture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Wall time and the CPU time of this thread: the machine is shared, and CPU time is
// the steadier of the two. The targets are judged on CPU time.
struct Timing {
    double wall = 0;
    double cpu = 0;
};

Timing Seconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    const double cpu0 = tw::bench::ThreadCpuSeconds();
    timer.start();
    work();
    return {timer.nsecsElapsed() * 1e-9, tw::bench::ThreadCpuSeconds() - cpu0};
}

void Row(const char* step, const Timing& t, const char* note = "")
{
    std::printf("  %-44s %8.3f %8.3f   %s\n", step, t.wall, t.cpu, note);
}

void Measure(int lineCount)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("program.nc"));
    {
        const QStringList lines = tw::bench::NcProgramGenerator().lines(lineCount);
        if (!tw::bench::NcProgramGenerator::write(lines, input)) {
            std::fprintf(stderr, "bench_motion_plot: cannot write %s\n", qPrintable(input));
            std::exit(1);
        }
    }
    std::printf("%d lines%50s %8s\n", lineCount, "wall s", "cpu s");
    tw::app::NcEditor editor;
    QString error;
    const Timing load = Seconds([&] {
        if (!tw::app::loadNcFile(editor, input, &error)) {
            std::fprintf(stderr, "bench_motion_plot: %s\n", qPrintable(error));
            std::exit(1);
        }
    });
    Row("load into the NC editor", load);

    tw::motion::Toolpath path;
    const Timing read = Seconds([&] {
        tw::motion::MotionReader reader;
        const int count = editor.lineCount();
        for (int i = 0; i < count; ++i)
            reader.readLine(editor.lineText(i));
        path = reader.take();
    });
    Row("read the toolpath from the editor's lines", read);
    std::printf("  (%zu moves, %zu arcs, %zu holes)\n", path.moves.size(), path.arcs.size(), path.holes.size());
    const QStringList lines = editor.lines();
    Row("read the toolpath from a list of the lines", Seconds([&] { (void)tw::motion::readToolpath(lines); }));
    const double megabytes = double(path.moves.capacity() * sizeof(tw::motion::Move) +
                                    path.arcs.capacity() * sizeof(tw::motion::Arc) +
                                    path.holes.capacity() * sizeof(tw::motion::Hole)) / (1 << 20);
    std::printf("  %-44s %8.1f MB\n", "memory of the toolpath", megabytes);

    tw::app::PlotCanvas canvas;
    canvas.resize(900, 700);
    canvas.setPaths(&path, nullptr);
    const Timing first = Seconds([&] { canvas.grab(); });
    Row("first drawing, 900 x 700", first);
    const Timing both{read.wall + first.wall, read.cpu + first.cpu};
    Row("read and first drawing", both, both.cpu < 1.0 ? "met (< 1 s cpu)" : "MISSED (< 1 s cpu)");

    // A zoom into the middle: the whole path is traced again at the new detail.
    tw::motion::PlotPicture picture;
    picture.after = &path;
    tw::motion::ViewTransform view = tw::motion::ViewTransform::fit(tw::motion::pictureBounds(picture), QSizeF(900, 700), 24);
    view.scale *= 8;
    QImage image(900, 700, QImage::Format_ARGB32_Premultiplied);
    const Timing zoomed = Seconds([&] {
        image.fill(Qt::white);
        QPainter painter(&image);
        tw::motion::paintPicture(painter, picture, view);
    });
    Row("redraw after zooming in 8 times", zoomed);
    const Timing before = Seconds([&] {
        picture.before = &path;
        image.fill(Qt::white);
        QPainter painter(&image);
        tw::motion::paintPicture(painter, picture, tw::motion::ViewTransform::fit(tw::motion::pictureBounds(picture), QSizeF(900, 700), 24));
    });
    Row("drawing with a before path of the same size", before);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc < 2) {
        Measure(1'000'000);
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        const int lines = std::atoi(argv[i]);
        if (lines <= 0) {
            std::fprintf(stderr, "bench_motion_plot: LINES must be a positive number, not '%s'\n", argv[i]);
            return 1;
        }
        Measure(lines);
    }
    return 0;
}
