#pragma once

#include <QRectF>
#include <QWidget>

class QPainter;
class QVBoxLayout;

namespace korvane::desktop {

// The card surface that wraps a block of content: padded, full width, content at the
// top leading corner, a faint fill (or the accent gradient) and a 1-point border.
class KVCard : public QWidget {
    Q_OBJECT

public:
    explicit KVCard(QWidget* content = nullptr, qreal radius = 20, qreal padding = 18, bool accented = false,
                    QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    void setContent(QWidget* content);

    qreal radius() const { return radius_; }
    qreal padding() const { return padding_; }
    bool isAccented() const { return accented_; }
    void setPadding(qreal padding);
    // Content that lays itself out over the card's whole height, such as a footer kept at
    // the bottom of cards stretched to match their neighbours.
    void setContentFillsHeight(bool fills);

    // The card's background and border in `rect`, for widgets that paint their own content.
    static void paint(QPainter& painter, const QRectF& rect, qreal radius, bool accented);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    qreal radius_;
    qreal padding_;
    bool accented_;
    bool fillsHeight_ = false;
};

// Wraps `content` in a card; a plain card is radius 20, padding 18, not accented.
KVCard* kvCard(QWidget* content, qreal radius = 20, qreal padding = 18, bool accented = false);

// The grouped body of a form section: a small rounded box, quaternary fill and a separator border.
class KVSectionBody : public QWidget {
public:
    explicit KVSectionBody(QWidget* content, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace korvane::desktop
