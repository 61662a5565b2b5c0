#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace korvane::desktop {

// The live log of a command: at most `limit` user-perceived characters (grapheme clusters), the
// oldest cut first. Counting is incremental, so a long install does not rescan the whole log.
class WakeLog {
public:
    static constexpr qsizetype defaultLimit = 200'000;

    explicit WakeLog(qsizetype limit = defaultLimit) : limit_(limit) {}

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

} // namespace korvane::desktop
