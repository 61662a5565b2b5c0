#pragma once

#include "Models/KVColor.hpp"

#include <QAbstractButton>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace korvane::desktop {

// The clickable head of an ExpandableRow: symbol tile, title and subtitle, figure, chevron.
class ExpandableRowHeader : public QAbstractButton {
    Q_OBJECT

public:
    ExpandableRowHeader(const QString& title, const std::optional<QString>& subtitle, const QString& value,
                        const KVDynamicColor& color, const QString& symbol, QWidget* parent);

    // Degrees of the chevron: 0 collapsed, 90 expanded.
    void setChevronAngle(qreal degrees);
    qreal chevronAngle() const { return chevronAngle_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    std::optional<QString> subtitle_;
    QString value_;
    KVDynamicColor color_;
    QString symbol_;
    qreal chevronAngle_ = 0;
};

// A row that reveals a detail view when clicked. The detail is built only while the
// row is expanded; the row starts collapsed and keeps its state while it lives.
class ExpandableRow : public QWidget {
    Q_OBJECT

public:
    ExpandableRow(const QString& title, const std::optional<QString>& subtitle, const QString& value,
                  const KVDynamicColor& color, const QString& symbol, std::function<QWidget*()> detail,
                  QWidget* parent = nullptr);

    bool isExpanded() const { return expanded_; }
    void toggle();

    ExpandableRowHeader* header() const { return header_; }
    QWidget* detail() const { return detail_; }

private:
    void showDetail();
    void hideDetail();

    ExpandableRowHeader* header_;
    std::function<QWidget*()> makeDetail_;
    QVBoxLayout* layout_;
    QWidget* detail_ = nullptr;
    bool expanded_ = false;
    QVariantAnimation chevron_;
};

} // namespace korvane::desktop
