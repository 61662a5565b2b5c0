#pragma once

#include <QPointer>
#include <QString>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace korvane::desktop {

// The live log of a command: at most `limit` user-perceived characters (grapheme clusters), the
// oldest cut first. Counting is incremental, so a long install does not rescan the whole log.
class CommandLog {
public:
    static constexpr qsizetype defaultLimit = 200'000;
    // The most code units a log of `limit` characters holds: a character can be any number of
    // them (a letter with endless combining marks), so the size is capped as well.
    static constexpr qsizetype unitLimitFor(qsizetype limit) { return limit * 4; }

    explicit CommandLog(qsizetype limit = defaultLimit) : limit_(limit), unitLimit_(unitLimitFor(limit)) {}

    // Whether the text changed.
    bool append(const QString& text);
    void clear();

    const QString& text() const { return text_; }
    qsizetype graphemeCount() const { return count_; }

    static qsizetype countGraphemes(const QChar* characters, qsizetype length);

private:
    QString text_;
    qsizetype count_ = 0;
    qsizetype limit_;
    qsizetype unitLimit_;
};

// Turns a byte stream into text as it arrives: a character split across two reads is kept
// whole, and bytes that are not UTF-8 become U+FFFD instead of losing the whole read.
class Utf8Stream {
public:
    QString feed(std::string_view bytes);
    // What is left at the end of the stream.
    QString finish();

private:
    std::string pending_;
};

// A tool's output on its way from the thread that reads it to a log on the main thread. However
// fast the tool writes, what waits is a bounded tail of bytes, handed over a few times a second in
// one go: a flood costs neither memory nor a main-thread event per read.
class OutputFeed : public std::enable_shared_from_this<OutputFeed> {
public:
    // `text` is what came since the last hand-over; `restart` says older output was dropped on the
    // way, so the log should start again from `text`.
    using Deliver = std::function<void(const QString& text, bool restart)>;

    static constexpr std::size_t defaultByteLimit = 1u << 20;
    static constexpr std::chrono::milliseconds defaultInterval{250};

    // Hand-overs happen on `receiver`'s thread while it lives.
    static std::shared_ptr<OutputFeed> make(QObject* receiver, Deliver deliver,
                                            std::size_t byteLimit = defaultByteLimit,
                                            std::chrono::milliseconds interval = defaultInterval);

    // From any thread.
    void push(std::string_view bytes);
    // On the receiver's thread: hands over what waits now; `end` also what the stream left
    // unfinished (a character cut short).
    void flush(bool end = false);

private:
    OutputFeed(QObject* receiver, Deliver deliver, std::size_t byteLimit, std::chrono::milliseconds interval);

    QPointer<QObject> receiver_;
    Deliver deliver_;
    std::size_t byteLimit_;
    std::chrono::milliseconds interval_;
    std::mutex mutex_;
    std::string pending_;
    bool dropped_ = false;
    bool scheduled_ = false;
    // Touched on the receiver's thread only.
    Utf8Stream decoder_;
};

} // namespace korvane::desktop
