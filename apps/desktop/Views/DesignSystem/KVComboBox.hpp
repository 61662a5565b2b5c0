#pragma once

#include <QComboBox>

namespace korvane::desktop {

// A picker a screen reader hears by what it sets. Qt's own interface for a combo box on Linux
// reads the current entry as the name, so a listener would hear "Dark" for the appearance picker;
// this one reads the accessible name (its row's title), with the entry as the value, and opens
// the list as its press.
class KVComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit KVComboBox(QWidget* parent = nullptr);
};

} // namespace korvane::desktop
