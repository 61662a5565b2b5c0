// Renders the application's mark from its one SVG source into the square PNGs desktops look for.
//   korvane_render_icon <source.svg> <hicolor folder> <side>...
// writes <hicolor folder>/<side>x<side>/apps/korvane.png for every side.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    // Four arguments are the program, the source, the folder and at least one side. Exit status 2
    // means a bad argument, 1 a file that could not be read or written.
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <source.svg> <hicolor folder> <side>...\n", argv[0]);
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "%s: not a readable SVG image\n", argv[1]);
        return 1;
    }
    const QDir hicolor(QString::fromLocal8Bit(argv[2]));
    for (int i = 3; i < argc; ++i) {
        char* end = nullptr;
        const long side = std::strtol(argv[i], &end, 10);
        // The whole argument must be a number: "64px" stops at the p, and an empty one reads as 0,
        // below the minimum.
        if (*end != '\0' || side < 8 || side > 1024) {
            std::fprintf(stderr, "%s: not an icon side\n", argv[i]);
            return 2;
        }
        QImage image(static_cast<int>(side), static_cast<int>(side), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, which would show wherever the mark paints
        // nothing.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, side, side));
        painter.end();
        // One arg() call replaces both markers, so 64 gives 64x64/apps.
        const QString folder = QStringLiteral("%1x%1/apps").arg(side);
        const QString file = hicolor.filePath(folder + QStringLiteral("/korvane.png"));
        // mkpath also succeeds when the folder already exists. Icons written before a failure
        // stay.
        if (!hicolor.mkpath(folder) || !image.save(file, "PNG")) {
            std::fprintf(stderr, "%s: cannot write\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
