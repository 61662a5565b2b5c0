/*
 * Draws the shapes, shadows, symbols and focus rings that widgets paint with, and keeps colours in
 * step with the theme. Symbols come from SVG files through one cache of renderers, are rendered at
 * the painter's pixel size and then tinted, so one file can serve many colours; symbol icons take
 * the same path. Colours given to a widget are stored as dynamic properties on it and resolved
 * again when KVTheme reports a change. Those connections have the widget or the given object as
 * context, so they end with it.
 */
#include "Views/DesignSystem/KVPainting.hpp"

#include "Views/DesignSystem/KVResources.hpp"
#include "Views/DesignSystem/KVTheme.hpp"

#include <QFile>
#include <QFontMetricsF>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QSvgRenderer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace korvane::desktop {

// A radius larger than half the shorter side is cut to that half, so the corners meet but do not
// cross: a 40 by 20 rectangle asked for 14 gets 10.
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
    // Results go to a separate line because the sum still has to subtract the original values as
    // they leave the window; writing in place would subtract blurred ones.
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
    // Room for the blur to spread on each side. With radius 10 at ratio 2 the box radius below is
    // 12, so three passes reach 36 pixels, within the margin of 21 units or 42 pixels.
    const qreal margin = std::ceil(radius * 2) + 1;
    const QRectF bounds = shape.boundingRect().adjusted(-margin, -margin, margin, margin);
    const int width = static_cast<int>(std::ceil(bounds.width() * ratio));
    const int height = static_cast<int>(std::ceil(bounds.height() * ratio));
    if (width <= 0 || height <= 0) return;

    QImage mask(width, height, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        // The block ends the painter before the mask's pixels are read. The mask is in device
        // pixels, so the scale and shift are set by hand to bring the top left of bounds to pixel
        // 0, 0.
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
            // The format stores channels already multiplied by alpha: a red of 200 at a = 0.5 is
            // stored as 100 with an alpha of 128.
            const float a = alpha[static_cast<std::size_t>(y * width + x)] * static_cast<float>(color.alphaF());
            const auto premultiply = [a](int channel) { return static_cast<int>(std::lround(channel * a)); };
            row[x] = qRgba(premultiply(color.red()), premultiply(color.green()), premultiply(color.blue()),
                           static_cast<int>(std::lround(a * 255)));
        }
    }
    // With the ratio set, drawImage counts the image in logical units; without it the shadow would
    // come out twice as large at a ratio of 2.
    shadow.setDevicePixelRatio(ratio);
    painter.drawImage(bounds.topLeft() + offset, shadow);
}

namespace {

// Loaded once per name; a missing file is remembered as absent.
QSvgRenderer* symbolRenderer(const QString& systemImage)
{
    // The hash keeps the renderers for the life of the process and its entries are never removed,
    // so the raw pointer handed out stays valid.
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    auto found = renderers.constFind(systemImage);
    if (found != renderers.constEnd()) return found->get();
    std::shared_ptr<QSvgRenderer> renderer;
    const QString file = kvResourceFolder() + QStringLiteral("/Icons/") + systemImage + QStringLiteral(".svg");
    if (QFile::exists(file)) {
        renderer = std::make_shared<QSvgRenderer>(file);
        if (!renderer->isValid()) renderer.reset();
    }
    // A null renderer is stored too, for a missing or an invalid file, so the disk is asked once
    // per name; an icon file added later is not seen until the next start.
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
    // A scaled-up painter gets more pixels. The floor of 1 also covers a quarter turn, where m11
    // is about 0 and the symbol would otherwise shrink to one pixel.
    const qreal ratio = devicePixelRatio(painter) * std::max<qreal>(1.0, painter.transform().m11());
    const int pixels = std::max(1, static_cast<int>(std::ceil(side * ratio)));

    // The icons are drawn in one colour, so render the shape and paint the colour into it.
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter imagePainter(&image);
        imagePainter.setRenderHint(QPainter::Antialiasing);
        renderer->render(&imagePainter, QRectF(0, 0, pixels, pixels));
        // SourceIn keeps the alpha already in the image and replaces its colour, so soft edges
        // stay soft and a translucent colour thins the whole symbol.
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

// The connection keeps its own copy of apply, so whatever it captures must live as long as
// context.
void kvFollowTheme(QObject* context, const std::function<void()>& apply)
{
    apply();
    QObject::connect(&KVTheme::shared(), &KVTheme::changed, context, apply);
}

namespace {

// Undoes the sRGB curve of each channel before weighting them, giving 0 for black and 1 for white;
// alpha plays no part.
double relativeLuminance(const QColor& colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

QColor kvInkOn(const QColor& fill)
{
    const QColor white(Qt::white);
    const QColor ink(0x15, 0x10, 0x2E);
    return contrast(white, fill) >= contrast(ink, fill) ? white : ink;
}

// Paints through the subclass's paint into a cleared image, since a new QImage holds undefined
// pixels; the painter has to end before the image is converted.
QPixmap KVPaintedIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        paint(&painter, QRect(QPoint(), size), mode, state);
    }
    return QPixmap::fromImage(image);
}

namespace {

// The token of each role a widget takes from the theme, kept on the widget itself.
constexpr char followedRolesProperty[] = "kvFollowedColorRoles";

QByteArray tokenProperty(QPalette::ColorRole role)
{
    return QByteArrayLiteral("kvColorToken") + QByteArray::number(static_cast<int>(role));
}

void applyTokens(QWidget* widget)
{
    QPalette palette = widget->palette();
    const QList<int> roles = widget->property(followedRolesProperty).value<QList<int>>();
    for (const int role : roles) {
        const QList<uint> argb = widget->property(tokenProperty(static_cast<QPalette::ColorRole>(role))).value<QList<uint>>();
        if (argb.size() != 4) continue;
        const KVDynamicColor token{argb[0], argb[1], argb[2], argb[3]};
        palette.setColor(static_cast<QPalette::ColorRole>(role), kvColor(token));
    }
    widget->setPalette(palette);
}

// Holds the token, not a colour, and resolves it on each paint, which is how the icon follows the
// theme.
class SymbolIconEngine final : public KVPaintedIconEngine {
public:
    SymbolIconEngine(const QString& systemImage, const KVDynamicColor& token, qreal inset, int side)
        : systemImage_(systemImage), token_(token), inset_(inset), side_(side)
    {
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return size.boundedTo(QSize(side_, side_));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(side_, side_)}; }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // The inset is a share of the shorter side: 0.125 of a 32 pixel icon leaves 4 pixels on
        // each edge.
        const qreal margin = std::min(rect.width(), rect.height()) * inset_;
        // Disabled as the design's tertiary text is to its label.
        const QColor color = kvColor(token_, mode == QIcon::Disabled ? 0.45 : 1.0);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        kvDrawSymbol(*painter, QRectF(rect).adjusted(margin, margin, -margin, -margin), systemImage_, color);
        painter->restore();
    }

    QIconEngine* clone() const override { return new SymbolIconEngine(*this); }
    QString key() const override { return QStringLiteral("KVSymbolIconEngine"); }
    bool isNull() override { return !kvHasSymbol(systemImage_); }

private:
    QString systemImage_;
    KVDynamicColor token_;
    qreal inset_;
    int side_;
};

} // namespace

void kvSetColor(QWidget* widget, const KVDynamicColor& token, QPalette::ColorRole role)
{
    QList<int> roles = widget->property(followedRolesProperty).value<QList<int>>();
    // Read before the role is added: a widget that already follows has its connection, and a
    // second one would apply the same tokens twice on each change.
    const bool follows = !roles.isEmpty();
    if (!roles.contains(static_cast<int>(role))) roles.append(static_cast<int>(role));
    widget->setProperty(followedRolesProperty, QVariant::fromValue(roles));
    widget->setProperty(tokenProperty(role), QVariant::fromValue(QList<uint>{
        token.argb(KVAppearance::light), token.argb(KVAppearance::dark), token.argb(KVAppearance::contrastLight),
        token.argb(KVAppearance::contrastDark)}));
    applyTokens(widget);
    if (!follows) QObject::connect(&KVTheme::shared(), &KVTheme::changed, widget, [widget] { applyTokens(widget); });
}

QIcon kvSymbolIcon(const QString& systemImage, const KVDynamicColor& token, qreal inset, int side)
{
    return QIcon(new SymbolIconEngine(systemImage, token, inset, side));
}

bool kvShowsFocusRing(const QWidget* widget)
{
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void kvDrawFocusRing(QPainter& painter, const QRectF& bounds, qreal radius, bool onAccent)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    if (onAccent) {
        // The accent edge stays as the ring's outside; a line of the window's colour inside it reads
        // on the light accent of dark mode as well as on the deep one of light mode.
        constexpr qreal inset = 2.75;
        // The stroke is centred on the path, so it covers 2 to 3.5 units in from the edge.
        painter.setPen(QPen(kvColor(KVSystemColor::windowBackground), 1.5));
        painter.drawPath(kvRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), std::max<qreal>(0, radius - inset)));
    } else {
        // A pen 2 wide on a path moved in by 1 has its outer edge on bounds, and the radius
        // shrinks by the same 1 to keep the corners parallel.
        painter.setPen(QPen(kvColor(KVColor::accent), 2));
        painter.drawPath(kvRoundedRect(bounds.adjusted(1, 1, -1, -1), std::max<qreal>(0, radius - 1)));
    }
    painter.restore();
}

QString kvElided(const QString& text, const QFont& font, qreal width, Qt::TextElideMode mode)
{
    return QFontMetricsF(font).elidedText(text, mode, width);
}

QString kvWithWholeTexts(const QString& toolTip, const QStringList& whole)
{
    // Repeats and a text equal to the tooltip are dropped: the texts A, A, B with the tooltip B
    // give A, then B.
    QStringList lines;
    for (const auto& text : whole)
        if (text != toolTip && !lines.contains(text)) lines << text;
    if (!toolTip.isEmpty()) lines << toolTip;
    return lines.join('\n');
}

} // namespace korvane::desktop
