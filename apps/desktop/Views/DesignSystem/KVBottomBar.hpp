#pragma once

#include <QKeySequence>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace korvane::desktop {

class KVButton;
class KVText;

// The bar material with a divider along its top edge, holding `content` at full width.
class KVBottomBar : public QWidget {
    Q_OBJECT

public:
    explicit KVBottomBar(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* content_;
};

// `page` with `content` pinned below it; the page (and its scrolling) ends above the bar.
QWidget* kvBottomBar(QWidget* page, QWidget* content);

// What is selected, an optional quieter note under it, and the page's one main action.
class KVActionBar : public QWidget {
    Q_OBJECT

public:
    KVActionBar(const QString& count, const std::optional<QString>& note, const QString& title, bool isEnabled,
                const std::optional<QKeySequence>& shortcut, std::function<void()> action, QWidget* parent = nullptr);

    void setCount(const QString& count);
    void setNote(const std::optional<QString>& note);
    void setTitle(const QString& title);
    void setActionEnabled(bool isEnabled);

    KVButton* button() const { return button_; }
    QString count() const;
    std::optional<QString> note() const;

private:
    KVText* count_;
    KVText* note_;
    KVButton* button_;
};

// `page` with an action bar pinned below it; `bar`, when given, receives the bar for updates.
QWidget* kvActionBar(QWidget* page, const QString& count, const std::optional<QString>& note, const QString& title,
                     bool isEnabled, const std::optional<QKeySequence>& shortcut, std::function<void()> action,
                     KVActionBar** bar = nullptr);

} // namespace korvane::desktop
