#pragma once

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace korvane::desktop::testing {

// Collects every message that reaches the output while it lives, from any thread: what a user's
// journal would get. A category's disabled levels never reach it.
class LogCapture {
public:
    struct Line {
        QtMsgType type = QtDebugMsg;
        std::string category;
        std::string text;
    };

    LogCapture()
    {
        std::lock_guard lock(mutex());
        current() = this;
        previous_ = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        std::lock_guard lock(mutex());
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> all() const
    {
        std::lock_guard lock(mutex());
        return lines_;
    }
    // The texts logged in `category`, in order.
    std::vector<std::string> lines(const std::string& category) const
    {
        std::vector<std::string> result;
        for (const auto& line : all())
            if (line.category == category) result.push_back(line.text);
        return result;
    }
    std::size_t total() const { return all().size(); }
    // Whether any message, in any category, holds `text`.
    bool anyHolds(const std::string& text) const
    {
        const auto lines = all();
        return std::any_of(lines.begin(), lines.end(), [&](const Line& line) {
            return line.text.find(text) != std::string::npos || line.category.find(text) != std::string::npos;
        });
    }

private:
    static LogCapture*& current()
    {
        static LogCapture* capture = nullptr;
        return capture;
    }
    static std::mutex& mutex()
    {
        static std::mutex lock;
        return lock;
    }
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        std::lock_guard lock(mutex());
        if (current())
            current()->lines_.push_back({type, context.category ? context.category : "", message.toStdString()});
    }

    QtMessageHandler previous_ = nullptr;
    std::vector<Line> lines_;
};

} // namespace korvane::desktop::testing
