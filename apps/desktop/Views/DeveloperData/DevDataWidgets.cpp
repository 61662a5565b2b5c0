/*
 * Builds the small rows, the copy field and the helpers that the screens above assemble. The row
 * builders return a plain widget whose children and layout belong to it, so the caller only places
 * the row. Each row also sets an accessible name that joins its parts into one spoken line. The
 * remaining helpers take a widget away, report when one is shown, and map a category to its fill.
 */
#include "Views/DeveloperData/DevDataWidgets.hpp"

#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMimeData>

namespace korvane::desktop {

QWidget* valueRow(const QString& label, const QString& value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* name = new KVText(label, KVType::body(), KVSystemColor::label, row);
    // The label takes the spare width and is cut in the middle when space runs out, so the value
    // beside it keeps its full digits.
    name->setElideMode(Qt::ElideMiddle);
    layout->addWidget(name, 1);
    auto* figure = new KVText(value, KVType::body(), KVSystemColor::label, row);
    figure->setTabularDigits(true);
    figure->setAlignment(Qt::AlignRight);
    layout->addWidget(figure);
    row->setAccessibleName(label + ", " + value);
    return row;
}

QWidget* symbolLine(const QString& symbol, const QString& text, const KVDynamicColor& color, const QFont& font,
                    QWidget* parent, const QString& objectName, bool marksCommands)
{
    auto* row = new QWidget(parent);
    row->setObjectName(objectName);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new KVSymbolView(symbol, color, 14, row), 0, Qt::AlignTop);
    auto* line = new KVText(text, font, color, row);
    line->setWordWrap(true);
    line->setMarksCommands(marksCommands);
    layout->addWidget(line, 1);
    // Read back after marksCommands is set, so the row is named by the text as the line shows it,
    // not by the raw argument.
    row->setAccessibleName(line->shownText());
    return row;
}

CommandRow::CommandRow(const QString& shown, const QString& copied, QWidget* parent)
    : QWidget(parent), copied_(copied)
{
    setObjectName("command-field");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* text = kvPath(shown, this);
    // Only a text that already has line breaks may wrap; a single command stays on one line.
    text->setWordWrap(shown.contains('\n'));
    layout->addWidget(text, 1);
    copy_ = new KVButton("Copy", KVButton::Style::bordered, [this] {
        auto* data = new QMimeData();
        // The full command goes on the clipboard, while the row and the button's accessible name
        // use the shown form. The clipboard takes ownership of the mime data, so it is not deleted
        // here.
        data->setText(copied_);
        QGuiApplication::clipboard()->clear();
        QGuiApplication::clipboard()->setMimeData(data);
    });
    copy_->setObjectName("command-copy");
    copy_->setAccessibleName("Copy " + shown);
    layout->addWidget(copy_);
    setAccessibleName(shown);
}

void retire(QWidget* widget)
{
    if (!widget) return;
    widget->hide();
    // Unparenting takes the widget out of its old parent at once, so that parent neither lists it
    // as a child nor deletes it before the deferred deletion runs.
    widget->setParent(nullptr);
    widget->deleteLater();
}

KVDynamicColor categoryColor(devdata::DevDataCategory category)
{
    using C = devdata::DevDataCategory;
    // There is no default case, so a compiler that checks enum switches can point out a new
    // category. Some categories share a fill, such as models with agent data.
    switch (category) {
    case C::packageCaches: return KVKindColor::homebrew;
    case C::xcode: return KVKindColor::apps;
    case C::containers: return KVKindColor::docker;
    case C::toolchains: return KVKindColor::toolchains;
    case C::testBrowsers: return KVKindColor::browsers;
    case C::mlModels: return KVKindColor::ai;
    case C::agentData: return KVKindColor::ai;
    case C::editors: return KVKindColor::toolchains;
    case C::appCaches: break;
    }
    return KVKindColor::browsers;
}

namespace {

// Is a child of the widget it watches, so it lives exactly as long as that widget needs it and
// nobody has to keep a pointer.
class AppearanceWatcher final : public QObject {
public:
    AppearanceWatcher(QWidget* widget, std::function<void()> appeared) : QObject(widget), appeared_(std::move(appeared))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == parent() && appeared_) appeared_();
        // False lets the show event go on to the widget, which still has to handle it.
        return false;
    }

private:
    std::function<void()> appeared_;
};

} // namespace

void onAppearance(QWidget* widget, std::function<void()> appeared)
{
    // Each call adds another watcher, so calling twice for one widget runs both callbacks on every
    // show.
    new AppearanceWatcher(widget, std::move(appeared));
}

} // namespace korvane::desktop
