#pragma once

#include <QLabel>
#include <QPointer>

#include <string>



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
    explicit AccessibleAnnouncer(QLabel* statusLabel = nullptr);

    void setStatusLabel(QLabel* statusLabel) { label_ = statusLabel; }
    void announce(const std::string& text) override;

private:
    QPointer<QLabel> label_;
};

} // namespace korvane::desktop
