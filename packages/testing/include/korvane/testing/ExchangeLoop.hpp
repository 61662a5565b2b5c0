#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace korvane::testing {

// Someone who can write a folder and races Korvane in it: from a thread of its own it exchanges
// two entries of the folder (renameat2 RENAME_EXCHANGE) over and over, and the moment one of
// them is gone, because Korvane took it, calls `onVanish` with the folder's descriptor and the
// name that vanished. By default that hands the vanished name to whatever holds the other one.
// Stops when destroyed.
class ExchangeLoop {
public:
    using OnVanish = std::function<void(int folder, const std::string& vanished, const std::string& other)>;

    ExchangeLoop(const std::string& folder, std::string first, std::string second, OnVanish onVanish = handBack)
        : folder_(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)), first_(std::move(first)),
          second_(std::move(second)), onVanish_(std::move(onVanish))
    {
        if (folder_ < 0) throw std::runtime_error("cannot open " + folder);
        thread_ = std::thread([this] { run(); });
        // Korvane must meet a loop already turning.
        std::unique_lock lock(mutex_);
        if (!started_.wait_for(lock, std::chrono::minutes(2), [this] { return exchanges_ > 0 || finished_; }))
            throw std::runtime_error("the exchange loop never made its first exchange");
    }
    ExchangeLoop(const ExchangeLoop&) = delete;
    ExchangeLoop& operator=(const ExchangeLoop&) = delete;
    ~ExchangeLoop()
    {
        stop();
        ::close(folder_);
    }

    void stop()
    {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }

    // Moves `other` onto the vanished name, never over anything.
    static void handBack(int folder, const std::string& vanished, const std::string& other)
    {
        ::renameat2(folder, other.c_str(), folder, vanished.c_str(), RENAME_NOREPLACE);
    }

private:
    void run()
    {
        while (!stopping_) {
            if (::renameat2(folder_, first_.c_str(), folder_, second_.c_str(), RENAME_EXCHANGE) == 0) {
                std::lock_guard lock(mutex_);
                if (exchanges_++ == 0) started_.notify_all();
                continue;
            }
            if (errno != ENOENT) break;
            // One name is gone: the loop has lost nothing of its own and acts once, then goes on
            // exchanging, or waits to be stopped when there is nothing left to exchange.
            const bool firstGone = ::faccessat(folder_, first_.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) != 0;
            onVanish_(folder_, firstGone ? first_ : second_, firstGone ? second_ : first_);
            while (!stopping_ && (::faccessat(folder_, first_.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) != 0 ||
                                  ::faccessat(folder_, second_.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) != 0))
                std::this_thread::yield();
        }
        std::lock_guard lock(mutex_);
        finished_ = true;
        started_.notify_all();
    }

    int folder_;
    std::string first_;
    std::string second_;
    OnVanish onVanish_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable started_;
    long exchanges_ = 0;
    bool finished_ = false;
    std::thread thread_;
};

} // namespace korvane::testing
