#include "Views/DesignSystem/KVPainting.hpp"

#include "Views/DesignSystem/KVResources.hpp"
#include "Views/DesignSystem/KVTheme.hpp"

#include <QFile>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QSvgRenderer>
#include <QWidget>

#include <cmath>
#include <memory>
#include <vector>

namespace korvane::desktop {

QPainterPath kvRoundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    const qreal r = std::min(radius, std::min(rect.width(), rect.height()) / 2);
    path.addRoundedRect(rect, r, r);
    return path;
}

QPainterPath kvCapsule(const QRectF& rect)
{
    return kvRoundedRect(rect, std::min(rect.width(), rect.height()) / 2);
}

namespace {

// One pass of a running-sum box blur over the alpha channel, along rows or columns.
void boxBlurAlpha(std::vector<float>& alpha, int width, int height, int radius, bool alongRows)
{
    const int lines = alongRows ? height : width;
    const int length = alongRows ? width : height;
    std::vector<float> line(static_cast<std::size_t>(length));
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> float& {
            return alongRows ? alpha[static_cast<std::size_t>(l * width + i)]
                             : alpha[static_cast<std::size_t>(i * width + l)];
        };
        float sum = 0;
        for (int i = -radius; i <= radius; ++i)
            if (i >= 0 && i < length) sum += at(i);
        for (int i = 0; i < length; ++i) {
            line[static_cast<std::size_t>(i)] = sum / static_cast<float>(2 * radius + 1);
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            if (leaving >= 0) sum -= at(leaving);
            if (entering < length) sum += at(entering);
        }
        for (int i = 0; i < length; ++i) at(i) = line[static_cast<std::size_t>(i)];
    }
}

qreal devicePixelRatio(const QPainter& painter)
{
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

} // namespace

void kvDrawShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal radius, QPointF offset)
{
    const qreal ratio = devicePixelRatio(painter);
    const qreal margin = std::ceil(radius * 2) + 1;
    const QRectF bounds = shape.boundingRect().adjusted(-margin, -margin, margin, margin);
    const int width = static_cast<int>(std::ceil(bounds.width() * ratio));
    const int height = static_cast<int>(std::ceil(bounds.height() * ratio));
    if (width <= 0 || height <= 0) return;

    QImage mask(width, height, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        maskPainter.scale(ratio, ratio);
        maskPainter.translate(-bounds.topLeft());
        maskPainter.fillPath(shape, Qt::black);
    }
    std::vector<float> alpha(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < width; ++x) alpha[static_cast<std::size_t>(y * width + x)] = qAlpha(row[x]) / 255.0f;
    }
    // Three box passes come close to a Gaussian of the same radius.
    const int boxRadius = std::max(1, static_cast<int>(std::lround(radius * ratio / 1.7)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurAlpha(alpha, width, height, boxRadius, true);
        boxBlurAlpha(alpha, width, height, boxRadius, false);
    }
    QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float a = alpha[static_cast<std::size_t>(y * width + x)] * static_cast<float>(color.alphaF());
            const auto premultiply = [a](int channel) { return static_cast<int>(std::lround(channel * a)); };
            row[x] = qRgba(premultiply(color.red()), premultiply(color.green()), premultiply(color.blue()),
                           static_cast<int>(std::lround(a * 255)));
        }
    }
    shadow.setDevicePixelRatio(ratio);
    painter.drawImage(bounds.topLeft() + offset, shadow);
}

namespace {

// Loaded once per name; a missing file is remembered as absent.
QSvgRenderer* symbolRenderer(const QString& systemImage)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    auto found = renderers.constFind(systemImage);
    if (found != renderers.constEnd()) return found->get();
    std::shared_ptr<QSvgRenderer> renderer;
    const QString file = kvResourceFolder() + QStringLiteral("/Icons/") + systemImage + QStringLiteral(".svg");
    if (QFile::exists(file)) {
        renderer = std::make_shared<QSvgRenderer>(file);
        if (!renderer->isValid()) renderer.reset();
    }
    renderers.insert(systemImage, renderer);
    return renderer.get();
}

} // namespace

bool kvHasSymbol(const QString& systemImage)
{
    return symbolRenderer(systemImage) != nullptr;
}

void kvDrawSymbol(QPainter& painter, const QRectF& box, const QString& systemImage, const QColor& color)
{
    QSvgRenderer* renderer = symbolRenderer(systemImage);
    if (!renderer || box.isEmpty()) return;
    const qreal side = std::min(box.width(), box.height());
    const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    const qreal ratio = devicePixelRatio(painter) * std::max<qreal>(1.0, painter.transform().m11());
    const int pixels = std::max(1, static_cast<int>(std::ceil(side * ratio)));

    // The icons are drawn in one colour, so render the shape and paint the colour into it.
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter imagePainter(&image);
        imagePainter.setRenderHint(QPainter::Antialiasing);
        renderer->render(&imagePainter, QRectF(0, 0, pixels, pixels));
        imagePainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        imagePainter.fillRect(image.rect(), color);
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(square, image);
    painter.restore();
}

void kvFollowTheme(QWidget* widget)
{
    QObject::connect(&KVTheme::shared(), &KVTheme::changed, widget, [widget] { widget->update(); });
}

QString kvElided(const QString& text, const QFont& font, qreal width, Qt::TextElideMode mode)
{
    return QFontMetricsF(font).elidedText(text, mode, width);
}

} // namespace korvane::desktop
