/*
 * Gives a combo box its own accessibility interface, so that its name and its current entry are
 * reported separately. Constructing the first box registers a factory with Qt; when an interface
 * is asked for, the factory matches the class name and wraps the box. The wrapper keeps no state
 * and reads the box on each call.
 */
#include "Views/DesignSystem/KVComboBox.hpp"

#include <QAbstractItemView>
#include <QAccessibleWidget>

#include <mutex>

namespace korvane::desktop {

namespace {

class NamedComboBox : public QAccessibleWidget {
public:
    explicit NamedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        // A box named "Theme" showing "Light" gives "Theme" as name and "Light" as value; without
        // an accessible name both are "Light".
        if (t == QAccessible::Name) return box()->accessibleName().isEmpty() ? box()->currentText() : box()->accessibleName();
        if (t == QAccessible::Value) return box()->currentText();
        return QAccessibleWidget::text(t);
    }

    // The list of entries, as Qt's own interface offers it.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child->object() == box()->view() ? 0 : -1;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = box()->view()->isVisible();
        return s;
    }

    QStringList actionNames() const override
    {
        // Both names lead to the same toggle in doAction; the base class's own actions are kept
        // after them.
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name != showMenuAction() && name != pressAction()) return QAccessibleWidget::doAction(name);
        if (box()->view()->isVisible()) box()->hidePopup();
        else box()->showPopup();
    }

private:
    // The cast holds because the constructor accepts nothing but a QComboBox.
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    // Asked by the most derived class first, before Qt's own answer for a QComboBox.
    if (className != QLatin1String(KVComboBox::staticMetaObject.className())) return nullptr;
    auto* box = qobject_cast<KVComboBox*>(object);
    return box ? new NamedComboBox(box) : nullptr;
}

} // namespace

KVComboBox::KVComboBox(QWidget* parent) : QComboBox(parent)
{
    static std::once_flag installed;
    // The factory is global to the process, so only the first box installs it, however many are
    // made.
    std::call_once(installed, [] { QAccessible::installFactory(factory); });
}

} // namespace korvane::desktop
