#include "Views/DesignSystem/KVSheetFit.hpp"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace korvane::desktop {

namespace {

class SheetFit : public QObject {
public:
    SheetFit(QWidget* sheet, int designedHeight) : QObject(sheet), sheet_(sheet), designedHeight_(designedHeight)
    {
        if (auto* parent = sheet->parentWidget()) window_ = parent->window();
        if (window_) window_->installEventFilter(this);
        sheet->installEventFilter(this);
        fit();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((watched == window_ && event->type() == QEvent::Resize) ||
            (watched == sheet_ && event->type() == QEvent::Show))
            fit();
        return QObject::eventFilter(watched, event);
    }

private:
    void fit()
    {
        if (!sheet_ || !window_) return;
        const int room = std::max(1, window_->height() - 2 * kvSheetMargin);
        if (sheet_->minimumHeight() > room) sheet_->setMinimumHeight(room);
        sheet_->setMaximumHeight(room);
        const int height = std::min(designedHeight_, room);
        if (sheet_->height() != height) sheet_->resize(sheet_->width(), height);
    }

    QPointer<QWidget> sheet_;
    QPointer<QWidget> window_;
    int designedHeight_;
};

} // namespace

void kvFitSheetToWindow(QWidget* sheet, int designedHeight)
{
    if (sheet) new SheetFit(sheet, designedHeight);
}

} // namespace korvane::desktop
