#pragma once

#include "Models/KVColor.hpp"

#include <QWidget>

#include <cstdint>

namespace korvane::desktop {

class KVNumericText;

// A byte count in the one fixed wording, with fixed-width digits that roll when it changes.
// Zero reads "—" when it is what can be reclaimed and "0 KB" as a total.
class SizeLabel : public QWidget {
    Q_OBJECT

public:
    enum class Role { total, reclaimable };

    SizeLabel(std::uint64_t bytes, Role role, QWidget* parent = nullptr);

    std::uint64_t bytes() const { return bytes_; }
    Role role() const { return role_; }
    void setBytes(std::uint64_t bytes);

    // The colour of totals and of zero reclaimable bytes: the surrounding text colour.
    void setForeground(const KVDynamicColor& color);

    QString text() const;
    static QString text(std::uint64_t bytes, Role role);
    KVDynamicColor color() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void described();

    std::uint64_t bytes_;
    Role role_;
    KVDynamicColor foreground_ = {};
    KVNumericText* figure_;
};

} // namespace korvane::desktop
