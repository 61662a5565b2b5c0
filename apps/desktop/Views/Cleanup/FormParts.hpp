#pragma once

#include "Models/KVColor.hpp"

#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <initializer_list>

class QBoxLayout;
class QVBoxLayout;

namespace korvane::desktop {

class KVButton;

// Text that comes from outside (paths, names, tool output) drawn exactly as it is: never
// read as rich text, never a link, optionally selectable. Follows the theme's colours.
class PlainLabel : public QLabel {
    Q_OBJECT

public:
    PlainLabel(const QString& text, const QFont& font, const KVDynamicColor& color, QWidget* parent = nullptr);

    void setColor(const KVDynamicColor& color);
    void setSelectable(bool selectable);

private:
    void applyColor();

    KVDynamicColor color_;
};

// A tooltip that shows outside text as it is: a tooltip would otherwise read "<b>" in a path as markup.
QString plainToolTip(const QString& text);

// One grouped block of a form: an optional header above a rounded body holding `content`.
class FormSection : public QWidget {
    Q_OBJECT

public:
    FormSection(QWidget* header, QWidget* content, QWidget* parent = nullptr);

    QWidget* header() const { return header_; }
    QWidget* content() const { return content_; }

private:
    QWidget* header_;
    QWidget* content_;
};

// A section title in the headline font.
QWidget* formSectionTitle(const QString& title);

// A symbol of the design as an icon for tool buttons and menus, in the label colour.
QIcon symbolIcon(const QString& systemImage, qreal side = 16);

// A column or row of widgets without margins.
QWidget* column(std::initializer_list<QWidget*> widgets, int spacing, QWidget* parent = nullptr);
QWidget* row(std::initializer_list<QWidget*> widgets, int spacing, QWidget* parent = nullptr);

// The shell of a sheet: `form` scrolls above a footer bar that spans the full width.
QWidget* sheetWithFooter(QWidget* form, QWidget* footer, QWidget* parent = nullptr);

// A command in selectable fixed-width text beside a copy button that puts it on the clipboard
// as plain text.
class SheetCommandField : public QWidget {
    Q_OBJECT

public:
    explicit SheetCommandField(const QString& command, QWidget* parent = nullptr);

    QString command() const;
    KVButton* copyButton() const { return copy_; }

signals:
    void copied();

private:
    PlainLabel* text_;
    KVButton* copy_;
};

} // namespace korvane::desktop
