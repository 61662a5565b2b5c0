#pragma once

#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;

namespace korvane::desktop {

// The capsule segmented control of the design: titled segments on a filled track, the chosen
// one raised. The owner keeps the choice: it sets it here and hears the user's choice of
// another segment in currentChanged.
class KVSegmentedPicker : public QWidget {
    Q_OBJECT

public:
    KVSegmentedPicker(const QStringList& titles, int current, QWidget* parent = nullptr);

    int current() const { return current_; }
    void setCurrent(int index);
    int count() const;
    QAbstractButton* segment(int index) const;

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int current_;
    QButtonGroup* segments_;
};

} // namespace korvane::desktop
