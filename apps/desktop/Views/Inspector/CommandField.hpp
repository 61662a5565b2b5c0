#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QToolButton;

namespace korvane::desktop {

class Timer;
class TimerFactory;

// One shell command as selectable monospaced text with a Copy button. The button copies
// `copyText` (the command quoted for a POSIX shell) or runs `onCopy` instead, and reads
// "Copied" for 1.5 seconds after each press.
class CommandField final : public QWidget {
    Q_OBJECT

public:
    CommandField(const QString& command, const QString& copyText, std::function<void()> onCopy = {},
                 std::shared_ptr<TimerFactory> timers = {}, QWidget* parent = nullptr);

    QString command() const;
    bool isCopied() const { return copied_; }
    QToolButton* copyButton() const { return button_; }
    void copy();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setCopied(bool copied);

    QLabel* text_;
    QToolButton* button_;
    QString copyText_;
    std::function<void()> onCopy_;
    std::shared_ptr<TimerFactory> timers_;
    std::vector<std::unique_ptr<Timer>> resets_;
    bool copied_ = false;
};

} // namespace korvane::desktop
