#pragma once

#include "Views/DesignSystem/Charts/ChartAccessibility.hpp"
#include "Views/DesignSystem/Charts/ChartPart.hpp"
#include "korvane/charts/ProportionBarLayout.hpp"

#include <QVariantAnimation>
#include <QWidget>

#include <optional>
#include <vector>

namespace korvane::desktop {

// The parts of a whole as one horizontal bar of adjoining segments with round ends.
// A selectable bar toggles a part's selection on a click (or Space from the keyboard)
// and dims the other parts while one is selected; a bar that is not selectable only
// draws, and speaks as one element.
class ProportionBar : public QWidget, public ChartAccessibleElements {
    Q_OBJECT

public:
    ProportionBar(std::vector<ChartPart> parts, qreal height, bool selectable, QWidget* parent = nullptr);

    void setParts(std::vector<ChartPart> parts);
    const std::vector<ChartPart>& parts() const { return parts_; }
    bool isSelectable() const { return selectable_; }
    // What a screen reader calls a selectable bar, whose parts are read as its elements.
    void setSpokenName(const QString& name);

    // The caller's side of the selection: set without animation and without a signal.
    const std::optional<QString>& selection() const { return selection_; }
    void setSelection(std::optional<QString> selection);

    // The segments in a bar of the widget's width.
    std::vector<charts::BarSegment> segments() const;
    // The bar's rectangle: `height` tall, vertically centred.
    QRectF barRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    std::vector<ChartElement> accessibleElements() const override;
    void pressAccessibleElement(std::size_t index) override;

signals:
    // A click wrote the selection: the part's id, or nothing when it was the selected one.
    void selectionChanged(const std::optional<QString>& selection);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::optional<std::size_t> segmentAt(QPointF position) const;
    void toggle(std::size_t index);
    std::vector<double> targetOpacities() const;
    std::vector<double> shownOpacities() const;
    void contentChanged();

    QString spokenName_;
    std::vector<ChartPart> parts_;
    qreal height_;
    bool selectable_;
    std::optional<QString> selection_;
    std::optional<std::size_t> pressed_;
    std::size_t focused_ = 0;
    // The focus ring shows only while the keyboard is in use, as on the desktop's own buttons.
    bool showsFocus_ = false;
    std::vector<double> fadeFrom_;
    QVariantAnimation fade_;
};

} // namespace korvane::desktop
