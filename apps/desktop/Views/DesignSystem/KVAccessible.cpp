/*
 * Decides what a screen reader is told about painted widgets, scroll areas, plain windows and tab
 * bars. The install functions register factories with QAccessible; when a reader asks for a
 * widget, Qt walks its class names from the most derived up and offers each to the factories, and
 * the first interface returned is used. Marked widgets carry role and value in dynamic properties,
 * which their element reads back, while scroll areas and tab bars work out their children from the
 * live widget on each request. Installation has to come before a reader's first request, since Qt
 * keeps the interface it first got for a widget.
 */
#include "Views/DesignSystem/KVAccessible.hpp"

#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QAbstractButton>
#include <QPointer>
#include <QScrollBar>
#include <QTabBar>
#include <QWindow>
#include <QWidget>

#include <mutex>
#include <vector>

namespace korvane::desktop {

namespace {

// These property names are the whole link between kvSetAccessible, which writes them, and the
// factory and element, which read them. The role property also marks a widget as one for the
// factory to take.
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
        // The value is looked up at each request, so a later kvSetAccessible shows without a new
        // element; name and description come from the widget's ordinary accessible texts.
        if (t == QAccessible::Value) return widget()->property(valueProperty).toString();
        return QAccessibleWidget::text(t);
    }

    // The element speaks for what it draws; nothing inside it is read separately.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

// The class name is ignored: a valid role property is what counts, so a marked widget of any class
// is taken and an unmarked one falls through to the next factory.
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
    // The list is built anew and the index checked against it. With viewport and vertical bar
    // shown the count is 2; if the bar then hides, index 1 gives null instead of a widget no
    // longer listed.
    QAccessibleInterface* child(int index) const override
    {
        const auto shown = children();
        return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Children are matched by widget, not by interface pointer. The widget check makes the
        // cast below valid, and a widget outside the list comes out as -1 from indexOf.
        if (!child || !child->object() || !child->object()->isWidgetType()) return -1;
        return static_cast<int>(children().indexOf(static_cast<QWidget*>(child->object())));
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint at(x, y);
        // Readers pass screen coordinates, so each child's rectangle is moved to global ones
        // before the test.
        for (auto* widget : children())
            if (widget->isVisible() && QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()).contains(at))
                return QAccessible::queryAccessibleInterface(widget);
        return nullptr;
    }

private:
    // The one source of count, index and hit test, so the three agree. The order is viewport,
    // horizontal bar, vertical bar, corner. If the cast fails the list is empty, and every index
    // then gives null.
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
            // Only a direct child of the area is listed, keeping the parent and child relation
            // consistent for readers, and the contains test keeps a container shared by both bars
            // from being counted twice.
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

// A window that is a plain widget (the settings window, a popup of the tray) is a window to a
// reader; Qt's own interface calls it a client, which readers announce as a filler.
QAccessibleInterface* windowFactory(const QString& className, QObject* object)
{
    // "QWidget" comes last among a widget's class names, so windows with an interface for a more
    // derived class, such as QDialog, have been answered before this. Child widgets, tooltips and
    // the desktop get null and keep Qt's interface.
    if (className != QLatin1String("QWidget") || !object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (!widget->isWindow() || widget->windowType() == Qt::ToolTip || widget->windowType() == Qt::Desktop) return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

// One tab of a tab bar, by its index; says which tab is shown, which Qt 6.4's own never does.
class KVTabElement final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    KVTabElement(QTabBar* bar, int index) : bar_(bar), index_(index) {}

    // The guarded pointer turns null when the bar is destroyed, and the index can pass the end
    // once tabs are removed. The element belongs to a position, not to a tab: after a removal,
    // index 1 speaks for whatever tab now stands there.
    bool isValid() const override { return bar_ && index_ < bar_->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return bar_ && bar_->window() ? bar_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return bar_ ? QAccessible::queryAccessibleInterface(bar_.data()) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::PageTab; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid()) return {};
        if (t == QAccessible::Name) {
            // An accessible name set on the tab wins; otherwise the label is used without its
            // mnemonic mark, so "&General" is read as "General".
            const QString name = bar_->accessibleTabName(index_);
            return name.isEmpty() ? QString(bar_->tabText(index_)).remove(QLatin1Char('&')) : name;
        }
        if (t == QAccessible::Description) return bar_->tabToolTip(index_);
        return {};
    }

    QRect rect() const override
    {
        if (!isValid()) return {};
        const QRect tab = bar_->tabRect(index_);
        // tabRect is in the bar's coordinates, while accessibility rectangles are in screen
        // coordinates.
        return QRect(bar_->mapToGlobal(tab.topLeft()), tab.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = bar_->focusPolicy() != Qt::NoFocus;
        s.selected = index_ == bar_->currentIndex();
        // Keyboard focus belongs to the bar as a whole, so the shown tab is the one reported as
        // focused.
        s.focused = s.selected && bar_->hasFocus();
        s.disabled = !bar_->isEnabled() || !bar_->isTabEnabled(index_);
        s.invisible = !bar_->isVisible() || !bar_->isTabVisible(index_);
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Readers reach the press action through this cast; without it the action methods below
        // would not be found.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        if (isValid() && action == pressAction()) bar_->setCurrentIndex(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QTabBar> bar_;
    int index_;
};

// A tab bar: its tabs (one interface per index for as long as the bar lives), then the scroll
// buttons that show.
class KVTabBarElement final : public QAccessibleWidget {
public:
    explicit KVTabBarElement(QTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList), shown_(bar->currentIndex())
    {
        // The tab that was shown and the one that is now are told to a reader that listens.
        QObject::connect(bar, &QTabBar::currentChanged, bar, [bar](int index) {
            // The lambda holds the bar, not this element, and looks the interface up when the
            // signal comes, so it never uses a pointer to a deleted element. The cast skips a bar
            // that has some other interface.
            if (auto* self = dynamic_cast<KVTabBarElement*>(QAccessible::queryAccessibleInterface(bar))) self->currentChanged(index);
        });
    }
    ~KVTabBarElement() override
    {
        // Tab elements have no QObject whose end would remove them from Qt's registry, so the
        // bar's element must delete them itself.
        for (const auto id : ids_) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return bar()->count() + static_cast<int>(buttons().size()); }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0) return nullptr;
        // Tabs come first, then buttons. With 3 tabs and 2 visible buttons, index 1 is a tab, 3
        // and 4 are the buttons, and 5 gives null.
        if (index < bar()->count()) return tab(index);
        const auto rest = buttons();
        index -= bar()->count();
        return index < rest.size() ? QAccessible::queryAccessibleInterface(rest.at(index)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child) return -1;
        // Tab elements have no object, so they are found by interface pointer, and the position in
        // ids_ is the tab index. An element left over from a removed tab gives -1.
        for (std::size_t at = 0; at < ids_.size(); ++at)
            if (QAccessible::accessibleInterface(ids_[at]) == child) return static_cast<int>(at) < bar()->count() ? static_cast<int>(at) : -1;
        if (!child->object() || !child->object()->isWidgetType()) return -1;
        const auto at = buttons().indexOf(static_cast<QWidget*>(child->object()));
        return at < 0 ? -1 : bar()->count() + static_cast<int>(at);
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint at = bar()->mapFromGlobal(QPoint(x, y));
        // Buttons are tested before tabs because they can lie over them. Both rectangles are in
        // the bar's coordinates, as they are its direct children and its tabs.
        for (auto* button : buttons())
            if (button->geometry().contains(at)) return QAccessible::queryAccessibleInterface(button);
        for (int index = 0; index < bar()->count(); ++index)
            if (bar()->tabRect(index).contains(at)) return tab(index);
        return nullptr;
    }

private:
    QTabBar* bar() const { return static_cast<QTabBar*>(widget()); }

    // Elements are made on demand and in order, so ids_[i] stands for tab i: a first request for
    // index 2 registers 0, 1 and 2. The list never shrinks while the bar's element lives, which
    // keeps interfaces stable for readers. The index must not be negative.
    QAccessibleInterface* tab(int index) const
    {
        while (static_cast<int>(ids_.size()) <= index)
            ids_.push_back(QAccessible::registerAccessibleInterface(new KVTabElement(bar(), static_cast<int>(ids_.size()))));
        return QAccessible::accessibleInterface(ids_[static_cast<std::size_t>(index)]);
    }

    QWidgetList buttons() const
    {
        QWidgetList shown;
        for (auto* button : bar()->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
            if (button->isVisible()) shown << button;
        return shown;
    }

    void currentChanged(int index)
    {
        // In a state change event the flag says which state changed, not its new value; the reader
        // then asks state(). Going from tab 0 to tab 2 sends one event for each.
        QAccessible::State selected;
        selected.selected = true;
        for (const int changed : {shown_, index}) {
            if (changed < 0 || changed >= bar()->count() || !QAccessible::isActive()) continue;
            QAccessibleStateChangeEvent event(tab(changed), selected);
            QAccessible::updateAccessibility(&event);
        }
        // Kept up to date even when no reader listens, so the first event after one starts names
        // the right previous tab. The index is -1 when no tab is left, which the range check above
        // skips.
        shown_ = index;
    }

    mutable std::vector<QAccessible::Id> ids_;
    int shown_;
};

QAccessibleInterface* tabBarFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String("QTabBar")) return nullptr;
    auto* bar = qobject_cast<QTabBar*>(object);
    return bar ? new KVTabBarElement(bar) : nullptr;
}

} // namespace

void kvInstallStandardAccessibility()
{
    kvInstallScrollAreaAccessibility();
    static std::once_flag installed;
    std::call_once(installed, [] {
        QAccessible::installFactory(windowFactory);
        QAccessible::installFactory(tabBarFactory);
    });
}

void kvInstallScrollAreaAccessibility()
{
    static std::once_flag installed;
    // This flag is separate from the one in kvInstallStandardAccessibility, so either function can
    // be called first, or both, and the factory is installed once.
    std::call_once(installed, [] { QAccessible::installFactory(scrollAreaFactory); });
}

void kvSetAccessible(QWidget* widget, QAccessible::Role role, const QString& name, const QString& value)
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(factory); });
    // Compared before the property is overwritten. A missing property reads as empty, so a first
    // call with "50%" counts as a change and a first call without a value does not.
    const bool changed = widget->property(valueProperty).toString() != value;
    widget->setProperty(roleProperty, static_cast<int>(role));
    widget->setProperty(valueProperty, value);
    widget->setAccessibleName(name);
    // Sent after the properties and the name are stored, so a reader that reacts by asking the
    // element gets the new ones.
    if (changed && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(widget, value);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace korvane::desktop
