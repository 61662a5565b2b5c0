#include "Views/DesignSystem/KVAccessible.hpp"

#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QScrollBar>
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

// A scroll area's children: its viewport, the scroll bars that show (in their containers), the
// corner widget; asked each time, so a child asked for by a stale index is simply not there.
class KVScrollAreaElement : public QAccessibleWidget {
public:
    explicit KVScrollAreaElement(QAbstractScrollArea* area) : QAccessibleWidget(area, QAccessible::Client) {}

    int childCount() const override { return static_cast<int>(children().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const auto shown = children();
        return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child || !child->object() || !child->object()->isWidgetType()) return -1;
        return static_cast<int>(children().indexOf(static_cast<QWidget*>(child->object())));
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint at(x, y);
        for (auto* widget : children())
            if (widget->isVisible() && QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()).contains(at))
                return QAccessible::queryAccessibleInterface(widget);
        return nullptr;
    }

private:
    QWidgetList children() const
    {
        QWidgetList out;
        auto* area = qobject_cast<QAbstractScrollArea*>(widget());
        if (!area) return out;
        if (auto* viewport = area->viewport()) out << viewport;
        for (auto* bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
            if (!bar || !bar->isVisible()) continue;
            // A bar sits in a container of its own, the area's child.
            QWidget* holder = bar->parentWidget() && bar->parentWidget() != area ? bar->parentWidget() : bar;
            if (holder->parentWidget() == area && !out.contains(holder)) out << holder;
        }
        if (auto* corner = area->cornerWidget(); corner && corner->isVisible() && !out.contains(corner)) out << corner;
        return out;
    }
};

QAccessibleInterface* scrollAreaFactory(const QString& className, QObject* object)
{
    // Only where Qt would give its own scroll-area interface: its text edits and item views keep theirs.
    if (className != QLatin1String("QScrollArea") && className != QLatin1String("QAbstractScrollArea")) return nullptr;
    auto* area = qobject_cast<QAbstractScrollArea*>(object);
    return area ? new KVScrollAreaElement(area) : nullptr;
}

} // namespace

void kvInstallScrollAreaAccessibility()
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(scrollAreaFactory); });
}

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
