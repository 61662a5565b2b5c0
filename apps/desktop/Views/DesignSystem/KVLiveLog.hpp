#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QPlainTextEdit;

namespace korvane::desktop {

// Shows a live log that grows at its end and is cut at its front in a plain-text view, a bounded
// batch per turn of the event loop: however a tool floods it, the window keeps answering. Lines
// longer than `lineLimit` are cut for display ("…"); the log itself keeps them whole.
class KVLiveLog : public QObject {
public:
    static constexpr qsizetype lineLimit = 1'000;
    // What one turn adds to the view, in code units of the log.
    static constexpr qsizetype batchLimit = 8'192;
    // How far back a log that changed at its front is shown again.
    static constexpr qsizetype restartLimit = 65'536;

    explicit KVLiveLog(QPlainTextEdit* view);

    // The whole log as it is now.
    void setText(const QString& log);
    // Whether everything given so far is in the view.
    bool isCaughtUp() const { return fed_ == source_.size(); }

private:
    void feed();
    void schedule();

    QPointer<QPlainTextEdit> view_;
    QString source_;
    // How much of `source_` the view holds, and how long its last line is there.
    qsizetype fed_ = 0;
    qsizetype lineLength_ = 0;
    bool lineCut_ = false;
    bool scheduled_ = false;
};

} // namespace korvane::desktop
