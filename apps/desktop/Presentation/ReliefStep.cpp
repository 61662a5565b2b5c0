/*
 * Turns the result a step reports into the status its row keeps, and words the line of a step that
 * was only partly done.
 */
#include "Presentation/ReliefStep.hpp"

namespace korvane::desktop {

std::string partialText(const ReliefStepResult::Partial& partial)
{
    // Clamped at zero, so a total below the succeeded count can't give a negative number; 3 of 5
    // gives "2 of 5 didn't finish".
    const int missing = partial.total > partial.succeeded ? partial.total - partial.succeeded : 0;
    std::string text = std::to_string(missing) + " of " + std::to_string(partial.total) + " didn't finish";
    return partial.message.empty() ? text + "." : text + ": " + partial.message;
}

ReliefRowStatus ReliefRowStatus::of(const ReliefStepResult& result)
{
    return std::visit(
        [](const auto& value) -> ReliefRowStatus {
            using T = std::decay_t<decltype(value)>;
            // Only Freed and Moved need rebuilding; the other cases share their types with the row
            // status and pass through whole.
            if constexpr (std::is_same_v<T, ReliefStepResult::Freed>)
                return {Done{value.bytes, value.note}};
            else if constexpr (std::is_same_v<T, ReliefStepResult::Moved>)
                return {Moved{value.bytes}};
            else
                return {value};
        },
        result.value);
}

} // namespace korvane::desktop
