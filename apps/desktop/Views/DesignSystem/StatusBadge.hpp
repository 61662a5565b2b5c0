#pragma once

#include "Models/ProjectStateDisplay.hpp"
#include "Models/SafetySignalDisplay.hpp"
#include "Models/KVColor.hpp"

#include <QString>
#include <QWidget>

#include <optional>

namespace korvane::desktop {

// A project state or a safety signal: symbol and title, as a tinted capsule or inline
// in the surrounding font. Read and shown as help by its detail, else its title.
class StatusBadge : public QWidget {
    Q_OBJECT

public:
    enum class Style { capsule, inline_ };

    StatusBadge(const QString& title, const KVDynamicColor& tint, const QString& systemImage,
                const std::optional<QString>& detail, Style style, QWidget* parent = nullptr);
    StatusBadge(records::ProjectState state, Style style, QWidget* parent = nullptr);
    StatusBadge(const SafetyBadge& badge, Style style, QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    const QString& systemImage() const { return systemImage_; }
    const KVDynamicColor& tint() const { return tint_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    QString title_;
    KVDynamicColor tint_;
    QString systemImage_;
    std::optional<QString> detail_;
    Style style_;
};

} // namespace korvane::desktop
