#include "Views/DesignSystem/KVSheetFit.hpp"

#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace korvane::desktop {

namespace {

class SheetFit : public QObject {
public:
    SheetFit(QWidget* sheet, int designedHeight)
        : QObject(sheet), sheet_(sheet), designed_(sheet->width(), designedHeight), least_(sheet->minimumSize()),
          most_(sheet->maximumSize())
    {
        if (auto* parent = sheet->parentWidget()) window_ = parent->window();
        if (window_) window_->installEventFilter(this);
        sheet->installEventFilter(this);
        fit();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto type = event->type();
        if ((watched == window_ && (type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show)) ||
            (watched == sheet_ && (type == QEvent::Show || type == QEvent::Resize)))
            fit();
        return QObject::eventFilter(watched, event);
    }

private:
    // The window's own area under its menu bar, in its coordinates: a sheet never covers the menus.
    QRect area() const
    {
        QRect inside = window_->rect();
        if (auto* main = qobject_cast<QMainWindow*>(window_.data()))
            if (auto* menus = main->menuWidget(); menus && menus->isVisible())
                inside.setTop(std::max(inside.top(), menus->geometry().bottom() + 1));
        return inside;
    }

    void fit()
    {
        if (!sheet_ || !window_ || fitting_) return;
        fitting_ = true;
        const QRect inside = area();
        // What the sheet was made with, within the room the window has now, so a window that grows
        // again gives the sheet back its designed size.
        const QSize room(std::max(1, inside.width() - 2 * kvSheetMargin), std::max(1, inside.height() - 2 * kvSheetMargin));
        sheet_->setMinimumSize(least_.boundedTo(room));
        sheet_->setMaximumSize(most_.boundedTo(room));
        const QSize size = designed_.boundedTo(room).expandedTo(sheet_->minimumSize());
        if (sheet_->size() != size) sheet_->resize(size);
        // Centred across the window, hanging from the top of its area, wherever the window goes;
        // a window moves by its frame.
        if (sheet_->isWindow()) {
            const QSize outer = sheet_->frameGeometry().size();
            const QPoint top = window_->mapToGlobal(inside.topLeft());
            const QPoint at(top.x() + (inside.width() - outer.width()) / 2,
                            top.y() + std::max(0, std::min(kvSheetMargin, inside.height() - outer.height())));
            if (sheet_->pos() != at) sheet_->move(at);
        }
        fitting_ = false;
    }

    QPointer<QWidget> sheet_;
    QPointer<QWidget> window_;
    QSize designed_;
    QSize least_;
    QSize most_;
    bool fitting_ = false;
};

} // namespace

void kvFitSheetToWindow(QWidget* sheet, int designedHeight)
{
    if (sheet) new SheetFit(sheet, designedHeight);
}

} // namespace korvane::desktop
