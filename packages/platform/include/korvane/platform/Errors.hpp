#pragma once

#include <optional>
#include <string>
#include <utility>

// How the platform layer reports a failure. Nothing here throws for a failure of the system or a
// refusal of Korvane's own: every failure comes back as a value whose reason is the errno (for a
// refusal, the nearest one: EPERM, EINVAL, ESTALE, EXDEV, EACCES).
//  - A call that only acts answers an `int`: 0 on success, else the errno.
//  - A call that finds or makes something answers `Result<T>`: the value, or the errno and, where
//    the user reads the failure, a sentence for them.
//  - A call whose failures mean different things to its callers answers a result of its own with a
//    status and the errno (PutBackResult, TrashDeletion, ProcessResult, PrivateFolder's sentence).
//  - A lookup whose only failure worth telling is "not there" answers std::optional.
// Only a broken program throws: the crypto library failing, and a caller's own callback, whose
// exception passes through once the call has cleaned up (a walk's visitor, a child's output).
namespace korvane::platform {

// Why a call produced nothing.
struct Failure {
    // The errno. Never 0 here; 0 above this layer for a failure that is not the system's (an
    // outside tool's answer that Korvane can't use).
    int code = 0;
    // A sentence for the user, for calls whose failures reach them; otherwise empty.
    std::string message;
};

// The value a call produced, or why it produced none.
template <typename T>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Failure failure) : failure_(std::move(failure)) {}

    bool hasValue() const { return value_.has_value(); }
    explicit operator bool() const { return hasValue(); }

    T& operator*() & { return *value_; }
    const T& operator*() const& { return *value_; }
    T&& operator*() && { return std::move(*value_); }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    // Throws std::bad_optional_access without a value, for callers that checked already.
    T& value() & { return value_.value(); }
    const T& value() const& { return value_.value(); }
    T&& value() && { return std::move(value_.value()); }
    template <typename U>
    T valueOr(U&& fallback) const&
    {
        return value_ ? *value_ : static_cast<T>(std::forward<U>(fallback));
    }

    // For a caller that needs only the value: the failure is dropped.
    operator std::optional<T>() const& { return value_; }
    operator std::optional<T>() && { return std::move(value_); }

    // The errno; 0 with a value.
    int error() const { return failure_.code; }
    // The sentence for the user; empty with a value and for calls that give none.
    const std::string& message() const { return failure_.message; }

private:
    std::optional<T> value_;
    Failure failure_;
};

} // namespace korvane::platform
