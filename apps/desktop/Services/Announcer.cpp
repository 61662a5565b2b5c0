#include "Services/Announcer.hpp"

#include <QAccessible>
#include <QAccessibleEvent>


namespace korvane::desktop {

AccessibleAnnouncer::AccessibleAnnouncer(QLabel* statusLabel) : label_(statusLabel) {}

void AccessibleAnnouncer::announce(const std::string& text)
{
    if (!label_) return;
    const auto value = QString::fromStdString(text);
    label_->setText(value);
    label_->setAccessibleName(value);
    QAccessibleEvent nameChanged(label_.data(), QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameChanged);
    // Screen readers that watch live regions speak on the text change; others on the alert.
    QAccessibleEvent alert(label_.data(), QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

} // namespace korvane::desktop
