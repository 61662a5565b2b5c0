#pragma once

#include "Models/Logging.hpp"
#include "Presentation/ReliefStep.hpp"

#include <string>
#include <type_traits>
#include <variant>

namespace korvane::desktop {

// How a care step ended, for `by` (autopilot, free space now). A failure's own words may come from
// a tool's output, so only its kind is logged; a skip's reason is the application's own text.
inline void logStepEnd(const char* by, const std::string& step, const ReliefStepResult& result)
{
    const auto name = logText(step);
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, ReliefStepResult::Freed>)
                qCInfo(careLog, "%s: %s freed %llu bytes", by, name.constData(),
                       static_cast<unsigned long long>(value.bytes));
            else if constexpr (std::is_same_v<T, ReliefStepResult::Moved>)
                qCInfo(careLog, "%s: %s moved %llu bytes to the Trash", by, name.constData(),
                       static_cast<unsigned long long>(value.bytes));
            else if constexpr (std::is_same_v<T, ReliefStepResult::Partial>)
                qCWarning(careLog, "%s: %s did %d of %d parts, %llu bytes", by, name.constData(), value.succeeded,
                          value.total, static_cast<unsigned long long>(value.bytes));
            else if constexpr (std::is_same_v<T, ReliefStepResult::Skipped>)
                qCInfo(careLog, "%s: %s skipped: %s", by, name.constData(), logText(value.reason).constData());
            else qCWarning(careLog, "%s: %s failed", by, name.constData());
        },
        result.value);
}

} // namespace korvane::desktop
