#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace korvane::desktop {

// What a background task ended with: a value, or the text of what it threw.
template <class T>
struct BackgroundOutcome {
    std::optional<T> value;
    std::exception_ptr error;
};

// Queues `action` on the main thread's event loop.
void deliverToMainThread(std::function<void()> action);

// Text of a captured exception, for the user-facing message of a failed task.
std::string describeError(const std::exception_ptr& error);

// Runs `work` on `pool` and hands its outcome to `done` on the main thread. When `context` is
// destroyed first, `done` never runs. Exceptions thrown by `work` arrive as `outcome.error`.
// The returned future finishes when `work` has (callers that must wait for it, such as quitting
// during a cleanup, wait on it). Qt 6.4's QFuture::then(context) asserts when its context is gone,
// so the hand-over goes through the application object and checks the context there instead.
template <class Work, class Done>
QFuture<void> runInBackground(QThreadPool* pool, QObject* context, Work work, Done done)
{
    using Result = std::invoke_result_t<Work>;
    QPointer<QObject> guard(context);
    return QtConcurrent::run(pool, [work = std::move(work), done = std::move(done), guard]() mutable {
        if constexpr (std::is_void_v<Result>) {
            std::exception_ptr error;
            try {
                work();
            } catch (...) {
                error = std::current_exception();
            }
            deliverToMainThread([done = std::move(done), guard, error]() mutable {
                if (guard) done(error);
            });
        } else {
            auto outcome = std::make_shared<BackgroundOutcome<Result>>();
            try {
                outcome->value.emplace(work());
            } catch (...) {
                outcome->error = std::current_exception();
            }
            deliverToMainThread([done = std::move(done), guard, outcome]() mutable {
                if (guard) done(std::move(*outcome));
            });
        }
    });
}

// One number per request, so an answer that arrives after a newer request was made is dropped.
class RequestGeneration {
public:
    std::uint64_t next() { return ++current_; }
    bool isCurrent(std::uint64_t generation) const { return generation == current_; }
    // Makes every request made so far stale.
    void invalidate() { ++current_; }
    std::uint64_t current() const { return current_; }

private:
    std::uint64_t current_ = 0;
};

} // namespace korvane::desktop
