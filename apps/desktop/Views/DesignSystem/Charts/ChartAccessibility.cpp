/*
 * Presents the painted elements of a chart widget to assistive technology as accessible children.
 * A widget is marked with a property, a factory recognises the mark and builds an interface for
 * the chart, and that one builds an interface for each element on request. The child interfaces
 * keep only the chart and an index and ask the chart for its elements on every call, so they
 * follow its data without being updated. Change and focus events name elements by that same index.
 */
#include "Views/DesignSystem/Charts/ChartAccessibility.hpp"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <mutex>

namespace korvane::desktop {

namespace {

// Serves both as the mark that the factory looks for and as the store of the chart's role.
const char* const chartRoleProperty = "kvChartRole";

// A cast sideways, from the widget base to the other base of the same object; it gives null for a
// widget that doesn't implement the interface.
ChartAccessibleElements* elementsOf(QWidget* widget)
{
    return dynamic_cast<ChartAccessibleElements*>(widget);
}

// A painted element: it exists only while its chart has that many elements.
class ChartElementInterface : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ChartElementInterface(QWidget* chart, int index) : chart_(chart), index_(index) {}

    bool isValid() const override { return chart_ && index_ < static_cast<int>(elements().size()); }
    // A painted element has no object of its own, so clients reach it through its parent and
    // index.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return chart_ ? chart_->window()->windowHandle() : nullptr; }

    QAccessibleInterface* parent() const override
    {
        return chart_ ? QAccessible::queryAccessibleInterface(chart_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        const auto e = element();
        if (t == QAccessible::Name) return e.name;
        if (t == QAccessible::Value) return e.value;
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!chart_) return {};
        // Rounds outwards to whole pixels, so an element from 10.4 to 20.2 covers 10 to 21.
        // Accessibility expects screen coordinates, hence the mapping that follows.
        const QRect local = element().rect.toAlignedRect();
        return QRect(chart_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return element().role; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const auto e = element();
        s.focusable = e.pressable;
        // The element only says which one the keyboard is on; it counts as focused only while the
        // chart itself has the focus.
        s.focused = e.focused && chart_ && chart_->hasFocus();
        s.selectable = e.pressable;
        s.selected = e.selected;
        s.invisible = !chart_ || !chart_->isVisible();
        return s;
    }

    // The cast to the action base is needed before the pointer becomes void*: with two bases, that
    // part of the object lies at another address than this.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface && element().pressable)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override
    {
        return element().pressable ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override
    {
        // Checked again at the time of the call, as the element may have changed or gone since the
        // client read the action's name.
        if (name == pressAction() && chart_ && element().pressable)
            elementsOf(chart_)->pressAccessibleElement(static_cast<std::size_t>(index_));
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    std::vector<ChartElement> elements() const
    {
        auto* source = chart_ ? elementsOf(chart_) : nullptr;
        return source ? source->accessibleElements() : std::vector<ChartElement>{};
    }
    // An index past the end gives a default element, which has no name, an empty rectangle and
    // cannot be pressed.
    ChartElement element() const
    {
        const auto all = elements();
        return index_ < static_cast<int>(all.size()) ? all[static_cast<std::size_t>(index_)] : ChartElement{};
    }

    QPointer<QWidget> chart_;
    int index_;
};

// The chart's own interface. It keeps the identifiers of the children it has created, where
// position i stands for element i; the list grows on demand and does not shrink when the chart has
// fewer elements.
class ChartInterface : public QAccessibleWidget {
public:
    // The role is read once, here, so the property has to be set before the interface is first
    // asked for.
    explicit ChartInterface(QWidget* widget)
        : QAccessibleWidget(widget, static_cast<QAccessible::Role>(widget->property(chartRoleProperty).toInt()))
    {
    }

    ~ChartInterface() override
    {
        // The children were registered with Qt's accessibility cache, which holds them by
        // identifier, so they are removed through it and not with delete.
        for (const QAccessible::Id id : children_) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return static_cast<int>(elements().size()); }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount()) return nullptr;
        // Fills every gap up to the index to keep position and element in step: asking for child 3
        // first creates children 0 to 3.
        while (static_cast<int>(children_.size()) <= index) {
            auto* created = new ChartElementInterface(widget(), static_cast<int>(children_.size()));
            children_.push_back(QAccessible::registerAccessibleInterface(created));
        }
        return QAccessible::accessibleInterface(children_[static_cast<std::size_t>(index)]);
    }

    // Finds only children that were already created, which covers any pointer handed out by
    // child().
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (std::size_t i = 0; i < children_.size(); ++i) {
            if (QAccessible::accessibleInterface(children_[i]) == child) return static_cast<int>(i);
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        const auto all = elements();
        // Searched from the end, so that of overlapping elements the later one wins, which is the
        // upper one in a chart that paints in element order.
        for (std::size_t i = all.size(); i-- > 0;) {
            if (all[i].rect.contains(local)) return child(static_cast<int>(i));
        }
        return nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        const auto all = elements();
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i].focused) return child(static_cast<int>(i));
        }
        return nullptr;
    }

private:
    // Needs no null check, because the factory builds this interface only for widgets that pass
    // the cast.
    std::vector<ChartElement> elements() const { return elementsOf(widget())->accessibleElements(); }

    mutable std::vector<QAccessible::Id> children_;
};

// Returning null leaves the object to Qt's other factories, so ordinary widgets keep their
// standard interfaces.
QAccessibleInterface* factory(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (!widget->property(chartRoleProperty).isValid() || !elementsOf(widget)) return nullptr;
    return new ChartInterface(widget);
}

} // namespace

void kvSetChartAccessible(QWidget* widget, QAccessible::Role role, const QString& name)
{
    static std::once_flag installed;
    // The factory serves the whole process, so it is installed with the first chart and not again
    // for later ones.
    std::call_once(installed, [] { QAccessible::installFactory(factory); });
    widget->setProperty(chartRoleProperty, static_cast<int>(role));
    widget->setAccessibleName(name);
}

void kvChartElementsChanged(QWidget* widget)
{
    // Skips building an event while no accessibility client is active.
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(widget, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

void kvChartElementFocused(QWidget* widget, std::size_t index)
{
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(widget, QAccessible::Focus);
    // Qt resolves this number through child(), so it has to be an index in the order of
    // accessibleElements().
    event.setChild(static_cast<int>(index));
    QAccessible::updateAccessibility(&event);
}

} // namespace korvane::desktop
