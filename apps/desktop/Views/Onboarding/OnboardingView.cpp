/*
 * Builds the first-run page: the mark, the pitch, three promises, the suggested folders and a
 * button, in one centred column inside a scroll area. The content is put together once in the
 * constructor from the suggestions that the scan feature gives at that moment. A suggested row
 * passes its own location to chooseRoot and the button calls it without one, so the view keeps no
 * choice of its own. OnboardingPage recomputes its minimum height on each resize, which makes a
 * short window scroll instead of squeezing the wrapped texts.
 */
#include "Views/Onboarding/OnboardingView.hpp"

#include "App/ScanFeature.hpp"
#include "Models/PlatformWords.hpp"
#include "Models/QtText.hpp"
#include "Views/Cleanup/FormParts.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KorvaneMark.hpp"
#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QAbstractButton>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace korvane::desktop {

namespace {

// The screen's one way forward: Return takes it too, as it did the default push button.
class ChooseButton final : public KVButton {
public:
    ChooseButton(std::function<void()> action, QWidget* parent)
        : KVButton(QStringLiteral("Choose Folders\u2026"), Style::prominent, std::move(action), parent)
    {
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // click() runs the same path as the mouse, so the action is started in one place. Space
        // and the other keys stay with KVButton.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) click();
        else KVButton::keyPressEvent(event);
    }
};

// The mark inside its ring, the accent arc drawn over 0.72 of it from the top.
class OnboardingMark final : public QWidget {
public:
    explicit OnboardingMark(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(128, 128);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new KorvaneMark(72, this), 0, Qt::AlignCenter);
        // The colours are looked up while painting, so a repaint is enough to follow a theme
        // change.
        connect(&KVTheme::shared(), &KVTheme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset is half the pen's width of 10, because a stroke is centred on its outline. The
        // ring spans 5 to 123 and its outer edge just reaches 0 and 128; a smaller inset would be
        // clipped by the widget.
        const QRectF ring = QRectF(rect()).adjusted(5, 5, -5, -5);
        painter.setPen(QPen(kvColor(KVSystemColor::tertiaryFill), 10));
        painter.drawEllipse(ring);
        QPen arc(kvColor(KVColor::accent), 10);
        arc.setCapStyle(Qt::RoundCap);
        painter.setPen(arc);
        // Qt counts arc angles in sixteenths of a degree, from three o'clock and anticlockwise.
        // The start of 90 * 16 = 1440 is therefore the top, and the negative span runs clockwise:
        // 0.72 * 360 * 16 = 4147.2, cut to 4147, or about 259 degrees.
        painter.drawArc(ring, 90 * 16, -static_cast<int>(0.72 * 360 * 16));
    }
};

// Makes one column of the promises row: symbol, title and wrapped detail, centred. The caller
// gives each column the same stretch, so they share the width equally.
QWidget* promise(const QString& symbol, const QString& title, const QString& detail, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new KVSymbolView(symbol, KVColor::accent, 28, widget), 0, Qt::AlignHCenter);
    auto* titleLabel = new PlainLabel(title, kvSystemFont(KVTextStyle::headline, QFont::DemiBold), KVSystemColor::label, widget);
    titleLabel->setAlignment(Qt::AlignHCenter);
    layout->addWidget(titleLabel);
    auto* detailLabel = new PlainLabel(detail, kvSystemFont(KVTextStyle::subheadline), KVSystemColor::secondaryLabel, widget);
    detailLabel->setAlignment(Qt::AlignHCenter);
    detailLabel->setWordWrap(true);
    layout->addWidget(detailLabel);
    // Takes the spare height when a neighbour's detail wraps to more lines, so the symbols and
    // titles of the columns stay level.
    layout->addStretch();
    // Joins both texts into one name for a screen reader, for example "Put Back anytime.
    // Everything goes to the Trash."
    widget->setAccessibleName(title + QStringLiteral(". ") + detail);
    return widget;
}

// One suggested folder: the whole row is the button (click, or Space or Return with the focus on
// it), and a screen reader's press is a click.
class LocationRow final : public QAbstractButton {
public:
    LocationRow(const SuggestedLocation& location, bool isSuggested, std::function<void()> action, QWidget* parent)
        : QAbstractButton(parent)
    {
        // The action must be callable: it is connected without a check, and calling an empty
        // std::function throws.
        connect(this, &QAbstractButton::clicked, this, std::move(action));
        const QString title = QString::fromStdString(location.title);
        const QString path = QString::fromStdString(location.displayPath());
        // The name follows the title in lower case, so a title "Code" gives
        // "suggested-location-code". Changing a title changes the name that tests or style rules
        // would look for.
        setObjectName(QStringLiteral("suggested-location-") + title.toLower());
        setAccessibleName(QStringLiteral("Use the %1 folder").arg(title));
        setAccessibleDescription(QStringLiteral("Opens the folder picker at %1").arg(path));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 10, 12, 10);
        layout->setSpacing(12);
        layout->addWidget(new KVSymbolView(QString::fromStdString(location.systemImage), KVColor::accent, 22, this));
        auto* block = new QVBoxLayout;
        block->setSpacing(2);
        auto* titleLine = new QHBoxLayout;
        titleLine->setSpacing(8);
        titleLine->addWidget(new PlainLabel(title, kvSystemFont(KVTextStyle::body, QFont::Medium), KVSystemColor::label, this));
        if (isSuggested) {
            auto* badge = new PlainLabel(QStringLiteral("Suggested"), kvSystemFont(KVTextStyle::caption, QFont::DemiBold),
                                         KVColor::accent, this);
            badge->setObjectName(QStringLiteral("suggested-badge"));
            badge->setContentsMargins(6, 1, 6, 1);
            // The style sheet holds the colour as fixed text, so it has to be written again when
            // the theme changes; that is why the work sits in a lambda. HexArgb keeps the 0.14
            // opacity, which the default name() would drop.
            kvFollowTheme(badge, [badge] {
                badge->setStyleSheet(QStringLiteral("border-radius: 8px; background: %1;")
                                         .arg(kvColor(KVColor::accent, 0.14).name(QColor::HexArgb)));
            });
            titleLine->addWidget(badge);
        }
        titleLine->addStretch();
        block->addLayout(titleLine);
        auto* pathLabel = new PlainLabel(path, kvPathFont(), KVSystemColor::secondaryLabel, this);
        // The path is cut once, to 420 pixels, and does not grow back with a wider row. Cutting in
        // the middle keeps both its start and the folder's own name; the whole path stays in the
        // tooltip and in the accessible description.
        pathLabel->setText(pathLabel->fontMetrics().elidedText(path, Qt::ElideMiddle, 420));
        pathLabel->setToolTip(path);
        block->addWidget(pathLabel);
        // The folders that need a permission on other systems open like any other here.
        layout->addLayout(block, 1);
        layout->addWidget(new KVSymbolView(QStringLiteral("chevron.right"), KVSystemColor::tertiaryLabel, 14, this));
        // The list computes its own fixed height from rowHeight, so each row must be exactly this
        // tall.
        setFixedHeight(rowHeight);
    }

    static constexpr int rowHeight = 60;
    // The height is fixed, so the layout around the row need not ask for a height at each width.
    bool hasHeightForWidth() const override { return false; }
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Space is the button's own; Return and Enter open the chooser too.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) click();
        else QAbstractButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (underMouse()) painter.fillRect(rect(), kvColor(KVSystemColor::quaternaryFill));
        if (kvShowsFocusRing(this)) kvDrawFocusRing(painter, QRectF(rect()), 10);
    }
};

// The scrolled page: as tall as the column needs at the width it has, never squeezed below it.
class OnboardingPage final : public QWidget {
public:
    using QWidget::QWidget;
    // Set by OnboardingView right after the page is made. Until then resizeEvent does nothing
    // beyond the base class; once set, the widget must have a layout, because resizeEvent uses it
    // unchecked.
    QWidget* column = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (!column) return;
        // The column never gets wider than its maximum, so measuring at the page's full width
        // would give too little height: on a page 1000 wide the texts wrap at 600, on one 400 wide
        // they wrap at 400.
        const int width = std::min(column->maximumWidth(), event->size().width());
        const int needed = column->layout()->totalHeightForWidth(width);
        // Setting the minimum only when it differs avoids a needless layout pass on each resize.
        // If the taller page brings up a scroll bar, the narrower width arrives as another resize
        // and is measured again.
        if (minimumHeight() != needed) setMinimumHeight(needed);
    }
};

} // namespace

// Keeps a reference to scan, which must outlive the view because the click handlers use it.
OnboardingView::OnboardingView(ScanFeature& scan, QWidget* parent) : QWidget(parent), scan_(scan)
{
    setObjectName(QStringLiteral("onboarding"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // Lets the scroll area fit the page to its viewport. The page's minimum height is then what
    // decides whether it scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto* page = new OnboardingPage(scroll);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto* columnWidget = new QWidget(page);
    page->column = columnWidget;
    // This limit is also what OnboardingPage reads when it measures the column.
    columnWidget->setMaximumWidth(600);
    auto* column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(32);
    pageLayout->addStretch();
    // Centred by stretches, not by alignment: an aligned item gets its size hint, not the height its
    // wrapped texts need at the width it has.
    auto* centred = new QHBoxLayout;
    centred->addStretch();
    // The column is the only item here with a stretch factor, so it takes the width first, up to
    // its maximum, and the two side stretches share what is left. A page 1000 wide gives 200, 600
    // and 200.
    centred->addWidget(columnWidget, 1);
    centred->addStretch();
    pageLayout->addLayout(centred);
    pageLayout->addStretch();
    scroll->setWidget(page);

    column->addWidget(new OnboardingMark(columnWidget), 0, Qt::AlignHCenter);

    auto* headline = new QVBoxLayout;
    headline->setSpacing(12);
    auto* title = new PlainLabel(QStringLiteral("Make room for what\u2019s next."), kvSystemFont(KVTextStyle::largeTitle, QFont::Bold),
                                 KVSystemColor::label, columnWidget);
    title->setAlignment(Qt::AlignHCenter);
    headline->addWidget(title);
    auto* pitch = new PlainLabel(QStringLiteral("Korvane finds the worktrees you\u2019re not using, shows the rebuildable data inside "
                                                "them, and moves it to the Trash only after you review it."),
                                 kvSystemFont(KVTextStyle::title3), KVSystemColor::secondaryLabel, columnWidget);
    pitch->setAlignment(Qt::AlignHCenter);
    pitch->setWordWrap(true);
    headline->addWidget(pitch);
    column->addLayout(headline);

    auto* promises = new QHBoxLayout;
    promises->setSpacing(24);
    promises->addWidget(promise(QStringLiteral("lock.shield"), QStringLiteral("Local only"),
                                QStringLiteral("Nothing leaves %1.").arg(q(platform_words::thisComputer)), columnWidget),
                        1);
    promises->addWidget(promise(QStringLiteral("checkmark.shield"), QStringLiteral("Review first"),
                                QStringLiteral("Source, Git and lockfiles are never touched."), columnWidget),
                        1);
    promises->addWidget(promise(QStringLiteral("arrow.uturn.backward"), QStringLiteral("Put Back anytime"),
                                QStringLiteral("Everything goes to the Trash."), columnWidget),
                        1);
    column->addLayout(promises);

    auto* folders = new QVBoxLayout;
    folders->setSpacing(12);
    auto* question = new QVBoxLayout;
    question->setSpacing(2);
    question->addWidget(new PlainLabel(QStringLiteral("Where do you keep your projects?"),
                                       kvSystemFont(KVTextStyle::headline, QFont::DemiBold), KVSystemColor::label, columnWidget));
    auto* pick = new PlainLabel(QStringLiteral("Pick one or several folders. Korvane only reads what you choose."),
                                kvSystemFont(KVTextStyle::subheadline), KVSystemColor::secondaryLabel, columnWidget);
    pick->setWordWrap(true);
    question->addWidget(pick);
    folders->addLayout(question);

    // Read once, here. With no suggestions the list is left out and the button below is the way
    // on.
    locations_ = scan.suggestedLocations();
    if (!locations_.empty()) {
        auto* list = new QFrame(columnWidget);
        list->setObjectName(QStringLiteral("suggested-locations"));
        // The selector limits the sheet to this frame. Without it, the rounded background would
        // also apply to the rows and dividers inside.
        kvFollowTheme(list, [list] {
            list->setStyleSheet(QStringLiteral("#suggested-locations { border-radius: 12px; background: %1; }")
                                    .arg(kvColor(KVSystemColor::quaternaryFill).name(QColor::HexArgb)));
        });
        auto* listLayout = new QVBoxLayout(list);
        listLayout->setContentsMargins(0, 0, 0, 0);
        listLayout->setSpacing(0);
        for (std::size_t index = 0; index < locations_.size(); ++index) {
            // Dividers go between rows only, so one row has none and three rows have two.
            if (index > 0) {
                auto* divider = new QFrame(list);
                divider->setFrameShape(QFrame::HLine);
                divider->setFixedHeight(1);
                kvFollowTheme(divider, [divider] {
                    divider->setStyleSheet(QStringLiteral("margin-left: 52px; background: %1; border: none;")
                                               .arg(kvColor(KVSystemColor::separator).name(QColor::HexArgb)));
                });
                listLayout->addWidget(divider);
            }
            // Copied so that the handler holds its own value and does not depend on the vector or
            // the loop index. Only the first location gets the badge.
            const auto url = locations_[index].url;
            listLayout->addWidget(
                new LocationRow(locations_[index], index == 0, [this, url] { scan_.chooseRoot(url); }, list));
        }
        // Counts 60 for each row and 1 for each divider, less the divider the first row does not
        // have: three rows give 3 * 61 - 1 = 182. A change to the divider's height or to the
        // layout's zero spacing has to be matched here.
        list->setFixedHeight(static_cast<int>(locations_.size()) * (LocationRow::rowHeight + 1) - 1);
        folders->addWidget(list);
    }
    column->addLayout(folders);

    // Without a location the chooser is not pointed at a suggested folder.
    choose_ = new ChooseButton([this] { scan_.chooseRoot(); }, columnWidget);
    choose_->setObjectName(QStringLiteral("choose-projects-folder"));
    choose_->setMinimumWidth(180);
    column->addWidget(choose_, 0, Qt::AlignHCenter);
}

} // namespace korvane::desktop
