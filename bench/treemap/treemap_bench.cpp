// Layout and paint time of a treemap: both must stay well under a 16 ms frame at 10,000 values.
#include "korvane/charts/TreemapLayout.hpp"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#ifdef KORVANE_TREEMAP_PAINT
#include "Views/DesignSystem/Charts/TreemapView.hpp"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#endif

namespace {

using korvane::charts::Rect;

// Folder sizes are heavy-tailed: a few large ones and many small, with ties among the small.
std::vector<double> sizes(std::size_t count)
{
    std::mt19937_64 random(42);
    std::lognormal_distribution<double> bytes(16, 3);
    std::vector<double> values(count);
    for (double& value : values) value = std::round(bytes(random) / 4096) * 4096;
    return values;
}

void layout(benchmark::State& state)
{
    const auto values = sizes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto rects = korvane::charts::TreemapLayout::rects(values, Rect{0, 0, 1200, 800});
        benchmark::DoNotOptimize(rects.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(layout)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

#ifdef KORVANE_TREEMAP_PAINT
// Layout and painting together, as a view's repaint does it: each cell a filled rounded block.
void paint(benchmark::State& state)
{
    const auto values = sizes(static_cast<std::size_t>(state.range(0)));
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    const korvane::desktop::TreemapView::Cell cell = [](QPainter& painter, std::size_t index, QSizeF size) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromHsv(static_cast<int>(index * 37 % 360), 120, 220));
        painter.drawRoundedRect(QRectF(QPointF(0, 0), size), 6, 6);
    };
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        korvane::desktop::TreemapView::paint(painter, image.size(), values, 4, cell);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(paint)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The view's own share: layout, and a painter placed for each cell, with nothing drawn.
void paintEmptyCells(benchmark::State& state)
{
    const auto values = sizes(static_cast<std::size_t>(state.range(0)));
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    std::size_t visits = 0;
    const korvane::desktop::TreemapView::Cell cell = [&](QPainter&, std::size_t, QSizeF) { ++visits; };
    for (auto _ : state) {
        QPainter painter(&image);
        korvane::desktop::TreemapView::paint(painter, image.size(), values, 4, cell);
        painter.end();
    }
    state.counters["cells"] = static_cast<double>(visits) / static_cast<double>(state.iterations());
}
BENCHMARK(paintEmptyCells)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
#endif

} // namespace

int main(int argc, char** argv)
{
#ifdef KORVANE_TREEMAP_PAINT
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
