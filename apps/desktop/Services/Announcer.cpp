/*
 * Writes each message into a status label, then passes two accessibility events about it to a
 * replaceable sink.
 */
#include "Services/Announcer.hpp"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QLabel>

namespace korvane::desktop {

AccessibleAnnouncer::AccessibleAnnouncer(QLabel* statusLabel, EventSink sink)
    : label_(statusLabel), sink_(std::move(sink))
{
    if (!sink_) sink_ = [](QAccessibleEvent* event) { QAccessible::updateAccessibility(event); };
}

void AccessibleAnnouncer::setStatusLabel(QLabel* statusLabel)
{
    label_ = statusLabel;
}

void AccessibleAnnouncer::announce(const std::string& text)
{
    if (!label_) return;
    const auto value = QString::fromStdString(text);
    label_->setText(value);
    label_->setAccessibleName(value);
    // Text and name are set first, so a reader that queries the label on the event finds the new
    // message. The events live on the stack and end with this call.
    QAccessibleEvent nameChanged(label_.data(), QAccessible::NameChanged);
    sink_(&nameChanged);
    // Screen readers that watch live regions speak on the text change; others on the alert.
    QAccessibleEvent alert(label_.data(), QAccessible::Alert);
    sink_(&alert);
}

} // namespace korvane::desktop
