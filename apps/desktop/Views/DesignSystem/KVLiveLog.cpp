/*
 * Feeds a growing log into a text view in batches. setText compares the new log with the part
 * already fed: if that part is unchanged the feed goes on from fed_, otherwise the view is cleared
 * and restarted near the log's end. feed appends one batch and schedules the next turn until fed_
 * reaches the end of source_, while lineLength_ and lineCut_ carry an unfinished line from one
 * batch to the next.
 */
#include "Views/DesignSystem/KVLiveLog.hpp"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>

namespace korvane::desktop {

namespace {

// Never split a surrogate pair.
qsizetype boundaryAtOrAfter(const QString& text, qsizetype at)
{
    // A low surrogate at the position belongs to the character before it, so the boundary moves
    // one unit on.
    if (at > 0 && at < text.size() && text.at(at).isLowSurrogate()) ++at;
    return at;
}

} // namespace

KVLiveLog::KVLiveLog(QPlainTextEdit* view) : QObject(view), view_(view) {}

void KVLiveLog::setText(const QString& log)
{
    if (log.size() == source_.size() && log == source_) return;
    // Only the fed prefix has to match; text not yet fed may differ, since it is read from the new
    // log anyway.
    const bool grew = log.size() >= fed_ && QStringView(log).left(fed_) == QStringView(source_).left(fed_);
    source_ = log;
    if (!grew) {
        // Cut at its front or started again: show its newest part afresh.
        if (view_) view_->clear();
        // A log of 100,000 units restarts at 34,464, a shorter one than the limit at 0.
        fed_ = boundaryAtOrAfter(source_, std::max<qsizetype>(0, source_.size() - restartLimit));
        lineLength_ = 0;
        lineCut_ = false;
    }
    feed();
}

void KVLiveLog::feed()
{
    if (!view_ || isCaughtUp()) return;
    const qsizetype end = boundaryAtOrAfter(source_, std::min(source_.size(), fed_ + batchLimit));
    QString shown;
    shown.reserve(end - fed_ + 1);
    qsizetype at = fed_;
    while (at < end) {
        const qsizetype newline = source_.indexOf(u'\n', at);
        if (lineCut_) {
            // The rest of a cut line is skipped, however long, up to the next one.
            if (newline < 0) {
                at = source_.size();
                break;
            }
            // Stops on the newline itself, so the next pass still adds it and ends the cut line in
            // the view.
            at = newline;
            lineCut_ = false;
            lineLength_ = 0;
            continue;
        }
        const qsizetype contentEnd = newline < 0 || newline >= end ? end : newline;
        const qsizetype room = lineLimit - lineLength_;
        // With 990 units of a line already shown, room is 10: a further 50 units give 10, an
        // ellipsis and then a skip to the newline.
        if (contentEnd - at > room) {
            const qsizetype cut = boundaryAtOrAfter(source_, at + room);
            shown += QStringView(source_).mid(at, cut - at);
            shown += u'\u2026';
            lineCut_ = true;
            at = cut;
            continue;
        }
        const qsizetype segmentEnd = contentEnd < end ? contentEnd + 1 : end;
        shown += QStringView(source_).mid(at, segmentEnd - at);
        // A line that runs past the batch keeps its count, so the limit holds across turns.
        lineLength_ = contentEnd < end ? 0 : lineLength_ + (contentEnd - at);
        at = segmentEnd;
    }
    fed_ = at;
    if (!shown.isEmpty()) {
        QTextCursor cursor(view_->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(shown);
        view_->verticalScrollBar()->setValue(view_->verticalScrollBar()->maximum());
    }
    schedule();
}

void KVLiveLog::schedule()
{
    // One pending turn is enough, however often setText is called before it runs.
    if (isCaughtUp() || scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        scheduled_ = false;
        feed();
    });
}

} // namespace korvane::desktop
