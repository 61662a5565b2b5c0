#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace korvane::desktop {

class KVButton;

// The block an empty list shows: symbol and title, an optional description, and a
// button only when both an action title and an action are given.
class KVEmptyState : public QWidget {
    Q_OBJECT

public:
    KVEmptyState(const QString& title, const QString& systemImage, const std::optional<QString>& detail,
                 const std::optional<QString>& actionTitle, std::function<void()> action, QWidget* parent = nullptr);

    // Absent when the state has no button.
    KVButton* button() const { return button_; }
    bool hasDescription() const { return hasDescription_; }

private:
    KVButton* button_ = nullptr;
    bool hasDescription_ = false;
};

} // namespace korvane::desktop
