#include "Controllers/CommandLog.hpp"

#include "Controllers/BackgroundWork.hpp"

#include <QTextBoundaryFinder>
#include <QTimer>

#include <utility>

#include <algorithm>

namespace korvane::desktop {

namespace {

// Grapheme boundaries depend only on the characters next to them (bar long runs of flags), so a
// short window at either end of the log is enough to find the clusters there.
constexpr qsizetype window = 64;

} // namespace

qsizetype CommandLog::countGraphemes(const QChar* characters, qsizetype length)
{
    if (length <= 0) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, characters, length);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0) ++count;
    return count;
}

bool CommandLog::append(const QString& text)
{
    if (text.isEmpty()) return false;

    if (text.size() >= unitLimit_) {
        // A flood: nothing older survives, and of the new text only its newest part. Counting back
        // from its end finds that part without scanning the rest.
        qsizetype from = text.size() - unitLimit_;
        if (from < text.size() && text.at(from).isLowSurrogate()) ++from;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + from, text.size() - from);
        finder.toEnd();
        qsizetype start = text.size() - from;
        qsizetype found = 0;
        while (found < limit_) {
            const qsizetype previous = finder.toPreviousBoundary();
            if (previous < 0) break;
            start = previous;
            ++found;
        }
        text_ = text.mid(from + start);
        count_ = found;
        return true;
    }

    // The log's last cluster may go on in the new text (a combining mark arriving late): count it
    // again together with what comes.
    qsizetype tailStart = text_.size();
    if (!text_.isEmpty()) {
        const qsizetype from = std::max<qsizetype>(0, text_.size() - window);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text_.constData() + from, text_.size() - from);
        finder.toEnd();
        const qsizetype last = finder.toPreviousBoundary();
        tailStart = from + std::max<qsizetype>(0, last);
        --count_;
    }
    text_ += text;
    count_ += countGraphemes(text_.constData() + tailStart, text_.size() - tailStart);

    if (count_ > limit_) {
        const qsizetype excess = count_ - limit_;
        // Find the end of the first `excess` clusters, looking at no more of the log than needed.
        qsizetype span = std::min<qsizetype>(text_.size(), excess * 2 + window);
        for (;;) {
            QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text_.constData(), span);
            qsizetype cut = 0;
            qsizetype found = 0;
            while (found < excess) {
                const qsizetype next = finder.toNextBoundary();
                if (next < 0) break;
                cut = next;
                ++found;
            }
            // The window's own end is not a real boundary unless it is the log's end.
            if (found == excess && (cut < span || span == text_.size())) {
                text_.remove(0, cut);
                count_ = limit_;
                break;
            }
            if (span == text_.size()) {
                // The running count went astray (long runs of flags): cut what was found and recount.
                text_.remove(0, cut);
                count_ = countGraphemes(text_.constData(), text_.size());
                break;
            }
            span = std::min<qsizetype>(text_.size(), span * 2);
        }
    }
    if (text_.size() > unitLimit_) {
        // One character of endless combining marks: cut by size, never through a surrogate pair.
        qsizetype cut = text_.size() - unitLimit_;
        if (cut < text_.size() && text_.at(cut).isLowSurrogate()) ++cut;
        text_.remove(0, cut);
        count_ = countGraphemes(text_.constData(), text_.size());
    }
    return true;
}

void CommandLog::clear()
{
    text_.clear();
    count_ = 0;
}

QString Utf8Stream::feed(std::string_view bytes)
{
    pending_.append(bytes);
    // Hold back a sequence whose last bytes have not come yet.
    std::size_t complete = pending_.size();
    for (std::size_t back = 1; back <= 3 && back <= pending_.size(); ++back) {
        const auto byte = static_cast<unsigned char>(pending_[pending_.size() - back]);
        if ((byte & 0xC0) == 0x80) continue; // a continuation byte: keep looking for its lead
        std::size_t expected = 1;
        if ((byte & 0xE0) == 0xC0) expected = 2;
        else if ((byte & 0xF0) == 0xE0) expected = 3;
        else if ((byte & 0xF8) == 0xF0) expected = 4;
        if (expected > back) complete = pending_.size() - back;
        break;
    }
    QString text = QString::fromUtf8(pending_.data(), static_cast<qsizetype>(complete));
    pending_.erase(0, complete);
    return text;
}

QString Utf8Stream::finish()
{
    QString text = QString::fromUtf8(pending_.data(), static_cast<qsizetype>(pending_.size()));
    pending_.clear();
    return text;
}

std::shared_ptr<OutputFeed> OutputFeed::make(QObject* receiver, Deliver deliver, std::size_t byteLimit,
                                             std::chrono::milliseconds interval)
{
    return std::shared_ptr<OutputFeed>(new OutputFeed(receiver, std::move(deliver), byteLimit, interval));
}

OutputFeed::OutputFeed(QObject* receiver, Deliver deliver, std::size_t byteLimit, std::chrono::milliseconds interval)
    : receiver_(receiver), deliver_(std::move(deliver)), byteLimit_(byteLimit), interval_(interval)
{
}

void OutputFeed::push(std::string_view bytes)
{
    if (bytes.empty()) return;
    {
        std::lock_guard lock(mutex_);
        pending_.append(bytes);
        if (pending_.size() > byteLimit_) {
            pending_.erase(0, pending_.size() - byteLimit_);
            dropped_ = true;
        }
        if (scheduled_) return;
        scheduled_ = true;
    }
    // One hand-over at a time, a short while after the first byte that waits for it.
    deliverToMainThread([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self || !self->receiver_) return;
        QTimer::singleShot(static_cast<int>(self->interval_.count()), self->receiver_.data(), [weak] {
            if (auto feed = weak.lock()) feed->flush();
        });
    });
}

void OutputFeed::flush(bool end)
{
    std::string bytes;
    bool restart = false;
    {
        std::lock_guard lock(mutex_);
        bytes.swap(pending_);
        restart = std::exchange(dropped_, false);
        scheduled_ = false;
    }
    if (restart) {
        // The cut may have gone through a character: start at the next one.
        decoder_ = Utf8Stream();
        std::size_t first = 0;
        while (first < bytes.size() && first < 3 && (static_cast<unsigned char>(bytes[first]) & 0xC0) == 0x80) ++first;
        bytes.erase(0, first);
    }
    QString text = decoder_.feed(bytes);
    if (end) text += decoder_.finish();
    if (text.isEmpty() && !restart) return;
    if (deliver_) deliver_(text, restart);
}

} // namespace korvane::desktop
