#pragma once

#include <QPointer>

#include <functional>
#include <string>

class QAccessibleEvent;
// A widget, known here by name only: the layers above stay clear of the widget headers.
class QLabel;

namespace korvane::desktop {

// Speaks an outcome to assistive technology (a screen reader) without moving the focus.
class Announcer {
public:
    virtual ~Announcer() = default;
    virtual void announce(const std::string& text) = 0;
};

// Puts the text on the main window's live status label and raises the accessibility events a screen
// reader follows there. Nothing happens while no label is given or once it is gone.
class AccessibleAnnouncer final : public Announcer {
public:
    // Where the events go; the accessibility framework (QAccessible::updateAccessibility) unless given.
    using EventSink = std::function<void(QAccessibleEvent*)>;

    explicit AccessibleAnnouncer(QLabel* statusLabel = nullptr, EventSink sink = {});

    void setStatusLabel(QLabel* statusLabel);
    void announce(const std::string& text) override;

private:
    QPointer<QLabel> label_;
    EventSink sink_;
};

} // namespace korvane::desktop
