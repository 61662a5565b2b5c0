#pragma once

// The ways a tool's output floods a live log, as shell scripts, and how long the calling thread
// stood ready with no processor free, so a wait measured on a busy machine counts only its own.
// Shared by the clean sheet's stall test and the live-log benchmark, with the meter both read.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <fstream>

namespace korvane::desktop::testing {

struct ToolFlood {
    const char* name;
    const char* script;
};

inline constexpr ToolFlood toolFloods[] = {
    {"one line without newlines", "head -c 100000000 /dev/zero | tr '\\0' x"},
    {"a storm of combining marks", "printf e; yes \"$(printf '\\314\\201')\" | tr -d '\\n' | head -c 60000000"},
    {"marks on short lines", "yes \"e$(printf '\\314\\201\\314\\202\\314\\203')\" | head -c 60000000"},
    {"marked letters without newlines",
     "yes \"e$(printf '\\314\\201\\314\\202\\314\\203')\" | tr -d '\\n' | head -c 60000000"},
};

// Milliseconds; zero where the kernel keeps no count.
inline long long readyWithoutProcessorMs()
{
    std::ifstream in("/proc/thread-self/schedstat");
    long long onProcessor = 0, waiting = 0;
    if (!(in >> onProcessor >> waiting)) return 0;
    return waiting / 1'000'000;
}

// From start() to stop(): the longest wait between two turns of the event loop, less what the
// thread stood in line behind others.
class StallMeter {
public:
    StallMeter()
    {
        heartbeat_.setInterval(0);
        QObject::connect(&heartbeat_, &QTimer::timeout, [this] {
            const long long ready = readyWithoutProcessorMs();
            longest_ = std::max(longest_, sinceBeat_.restart() - (ready - readyAtBeat_));
            readyAtBeat_ = ready;
        });
    }
    void start()
    {
        readyAtBeat_ = readyWithoutProcessorMs();
        sinceBeat_.start();
        heartbeat_.start();
    }
    void stop() { heartbeat_.stop(); }
    long long longestMs() const { return longest_; }

private:
    QTimer heartbeat_;
    QElapsedTimer sinceBeat_;
    long long readyAtBeat_ = 0;
    long long longest_ = 0;
};

} // namespace korvane::desktop::testing
