/*
 * Builds the parts that sheets are put together from: plain-text labels and tooltips, titled
 * sections, rows and columns, a scrolling body with a footer bar, and a command field with a copy
 * button. The builder functions return new widgets, which belong to the parent or layout they are
 * put in. Text from outside is kept from Qt's rich-text detection, and colours are looked up again
 * when the theme changes.
 */
#include "Views/Cleanup/FormParts.hpp"

#include "Presentation/ActivityPresentation.hpp"
#include "Views/DesignSystem/KVBottomBar.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVCard.hpp"
#include "Views/DesignSystem/KVLayout.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTextDocument>
#include <QVBoxLayout>

namespace korvane::desktop {

// Qt guesses whether a tooltip is markup, so the text is turned into markup that displays as
// itself, with a less-than sign escaped, for instance. Empty text is returned untouched, because
// wrapping it would give a non-empty string and so a blank tooltip.
QString plainToolTip(const QString& text)
{
    return text.isEmpty() ? text : Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
}

PlainLabel::PlainLabel(const QString& text, const QFont& font, const KVDynamicColor& color, QWidget* parent)
    : QLabel(parent), color_(color)
{
    // Set before the text, so that QLabel never gets to guess the format.
    setTextFormat(Qt::PlainText);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFont(font);
    setText(text);
    applyColor();
    connect(&KVTheme::shared(), &KVTheme::changed, this, &PlainLabel::applyColor);
}

void PlainLabel::setColor(const KVDynamicColor& color)
{
    color_ = color;
    applyColor();
}

void PlainLabel::setSelectable(bool selectable)
{
    setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                       : Qt::NoTextInteraction);
}

// The palette stores a resolved colour and not the dynamic one, so it has to be written again
// after each theme change and each setColor().
void PlainLabel::applyColor()
{
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, kvColor(color_));
    colors.setColor(QPalette::Text, kvColor(color_));
    setPalette(colors);
}

namespace {

class FormBackground : public QWidget {
public:
    FormBackground() { kvFollowTheme(this); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), kvColor(KVSystemColor::windowBackground));
    }
};

// Takes a layout without a parent; setLayout() hands it to the holder, which then becomes the
// parent of the widgets added. Null entries are left out, so optional parts can be passed as they
// are: three entries with one null give two widgets and one gap.
QWidget* stacked(QBoxLayout* layout, std::initializer_list<QWidget*> widgets, int spacing, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    holder->setLayout(layout);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (auto* widget : widgets)
        if (widget) layout->addWidget(widget);
    return holder;
}

} // namespace

// Either part may be null, and header() or content() then returns null too.
FormSection::FormSection(QWidget* header, QWidget* content, QWidget* parent)
    : QWidget(parent), header_(header), content_(content)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (header_) layout->addWidget(header_);
    // A section with nothing under its title draws no empty box.
    if (content_) layout->addWidget(new KVSectionBody(content, this));
}

QWidget* formSectionTitle(const QString& title)
{
    return new KVText(title, kvSystemFont(KVTextStyle::headline, QFont::DemiBold), KVSystemColor::label);
}

QIcon symbolIcon(const QString& systemImage, qreal side)
{
    return kvSymbolIcon(systemImage, KVSystemColor::label, 0, qRound(side));
}

QWidget* column(std::initializer_list<QWidget*> widgets, int spacing, QWidget* parent)
{
    return stacked(new QVBoxLayout(), widgets, spacing, parent);
}

QWidget* row(std::initializer_list<QWidget*> widgets, int spacing, QWidget* parent)
{
    return stacked(new QHBoxLayout(), widgets, spacing, parent);
}

QWidget* sheetWithFooter(QWidget* form, QWidget* footer, QWidget* parent)
{
    auto* background = new FormBackground();
    auto* layout = new QVBoxLayout(background);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(form);
    // Takes up the spare height, so that a short form stays at the top instead of being spread
    // over the sheet.
    layout->addStretch(1);

    auto* scroll = kvScrollArea();
    // The scrolling frame is no Tab stop of its own; its controls are.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The scroll area takes ownership of the background, which was created without a parent.
    scroll->setWidget(background);

    auto* sheet = kvBottomBar(scroll, footer);
    sheet->setParent(parent);
    return sheet;
}

SheetCommandField::SheetCommandField(const QString& command, QWidget* parent)
    : QWidget(parent), text_(new PlainLabel(command, kvPathFont(), KVSystemColor::label, this)),
      copy_(new KVButton(QString::fromUtf8(ReceiptDetailPresentation::copyCommandTitle), KVButton::Style::bordered, {},
                         this))
{
    text_->setSelectable(true);
    text_->setWordWrap(true);
    copy_->setToolTip(QString::fromUtf8(ReceiptDetailPresentation::copyCommandHelp));
    copy_->setAccessibleName(QString::fromUtf8(ReceiptDetailPresentation::copyCommandHelp));
    connect(copy_, &QAbstractButton::clicked, this, [this] {
        // Copies the text as it was given; breaks that come from word wrap exist only on screen
        // and do not reach the clipboard.
        QGuiApplication::clipboard()->setText(text_->text());
        emit copied();
    });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(text_, 1);
    layout->addWidget(copy_, 0, Qt::AlignVCenter);
}

// The label is the only store of the command, so what is shown, copied and returned here cannot
// differ.
QString SheetCommandField::command() const
{
    return text_->text();
}

} // namespace korvane::desktop
