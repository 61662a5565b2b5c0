#include "Views/DesignSystem/KVAccessible.hpp"

#include <QAccessibleWidget>
#include <QWidget>

#include <mutex>

namespace korvane::desktop {

namespace {

const char* const roleProperty = "kvAccessibleRole";
const char* const valueProperty = "kvAccessibleValue";

class KVAccessibleElement : public QAccessibleWidget {
public:
    explicit KVAccessibleElement(QWidget* widget)
        : QAccessibleWidget(widget, static_cast<QAccessible::Role>(widget->property(roleProperty).toInt()))
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) return widget()->property(valueProperty).toString();
        return QAccessibleWidget::text(t);
    }

    // The element speaks for what it draws; nothing inside it is read separately.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    if (object && object->isWidgetType() && object->property(roleProperty).isValid())
        return new KVAccessibleElement(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void kvSetAccessible(QWidget* widget, QAccessible::Role role, const QString& name, const QString& value)
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(factory); });
    const bool changed = widget->property(valueProperty).toString() != value;
    widget->setProperty(roleProperty, static_cast<int>(role));
    widget->setProperty(valueProperty, value);
    widget->setAccessibleName(name);
    if (changed && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(widget, value);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace korvane::desktop
