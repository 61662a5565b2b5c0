#pragma once

#include "Models/KVColor.hpp"

#include <QString>
#include <QWidget>

#include <optional>

namespace korvane::desktop {

class KVNumericText;

// One labelled figure on a card (radius 20, padding 16): an optional dot and the label,
// the figure in the stat face, and an optional footnote.
class StatTile : public QWidget {
    Q_OBJECT

public:
    StatTile(const QString& label, const QString& value, const std::optional<QString>& footnote,
             const KVDynamicColor& color, const std::optional<KVDynamicColor>& dot = std::nullopt,
             QWidget* parent = nullptr);

    const QString& label() const { return label_; }
    QString value() const;
    const std::optional<QString>& footnote() const { return footnote_; }

    void setLabel(const QString& label);
    // A new figure rolls its changed digits upwards.
    void setValue(const QString& value);
    void setFootnote(const std::optional<QString>& footnote);
    void setColor(const KVDynamicColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The wrapped footnote's height in a content width.
    qreal footnoteHeight(qreal width) const;
    void contentChanged();

    QString label_;
    std::optional<QString> footnote_;
    KVDynamicColor color_;
    std::optional<KVDynamicColor> dot_;
    KVNumericText* value_;
};

} // namespace korvane::desktop
