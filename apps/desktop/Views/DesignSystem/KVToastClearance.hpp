#pragma once

#include <QObject>

class QWidget;

namespace korvane::desktop {

// Columns the toast keeps clear of, such as an inspector whose review bar sits at the bottom of
// the window where the toast comes up. The toast narrows to the free width beside them.
class KVToastClearance : public QObject {
    Q_OBJECT

public:
    static KVToastClearance& shared();

    // Marks `widget`; the mark goes with the widget.
    void keepClear(QWidget* widget);
    static bool keepsClear(const QWidget* widget);

signals:
    // A marked widget showed, hid, moved or changed size.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

inline void kvKeepClearOfToasts(QWidget* widget) { KVToastClearance::shared().keepClear(widget); }

} // namespace korvane::desktop
