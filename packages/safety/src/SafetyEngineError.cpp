/*
 * Turns each kind of safety error into the sentence shown to the user. The text is built once,
 * when the error is constructed, by visiting the stored case. Most cases have a fixed sentence or
 * insert a few fields, while a failed receipt also has to say what had already happened to the
 * item before the run stopped.
 */
#include "korvane/safety/SafetyEngineError.hpp"

#include "korvane/records/FileURL.hpp"
#include "korvane/records/RawValue.hpp"

namespace korvane::safety {

namespace {

// Only full stops go: a reason that ends in "!" keeps it.
std::string trimmed(std::string_view reason)
{
    // Compares against fixed characters, so the result doesn't depend on the locale.
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    std::size_t begin = 0;
    std::size_t end = reason.size();
    while (begin < end && isSpace(reason[begin])) ++begin;
    while (end > begin && isSpace(reason[end - 1])) --end;
    while (end > begin && reason[end - 1] == '.') --end;
    // Callers add their own punctuation, hence the trimming: " disk full.. " becomes "disk full".
    // A reason made up of nothing but spaces or full stops, such as "...", would leave a gap in
    // the sentence and gets this wording instead.
    if (begin == end) return "unknown error";
    return std::string(reason.substr(begin, end - begin));
}

std::string notRecordedText(const SafetyEngineError::ReceiptNotRecorded& error)
{
    auto reason = trimmed(error.reason);
    const std::string stopped = " It stopped before changing anything else.";
    // When an item was changed but not recorded, the message must name it, since the receipt won't
    // show it.
    if (error.unrecorded) {
        auto name = records::FileURL::path(error.unrecorded->path).lastPathComponent();
        if (auto* trashed = std::get_if<records::CandidateResult::Trashed>(&error.unrecorded->outcome)) {
            // A move whose place in the Trash is unknown still happened.
            auto where = trashed->trashPath.empty() ? std::string() : " (" + trashed->trashPath + ")";
            return "Korvane moved " + name + " to the Trash" + where + " but couldn't record it: " + reason + "." + stopped;
        }
        if (std::holds_alternative<records::CandidateResult::Removed>(error.unrecorded->outcome))
            return "Korvane permanently removed " + name + " but couldn't record it: " + reason + "." + stopped;
    }
    // Reached when no unrecorded item was given, or when its outcome is neither a move to the
    // Trash nor a permanent removal.
    return "Couldn't record the cleanup receipt (" + reason + "), so Korvane stopped before changing anything else.";
}

// Visitor with one overload for each kind of error. std::visit needs a match for every
// alternative, so a new kind without an overload fails to compile instead of going without a text.
struct Describe {
    std::string operator()(const SafetyEngineError::NoWakeCommand& e) const
    {
        return "No lockfile-compatible wake command is available for " +
               std::string(records::rawValue(e.packageManager)) + ".";
    }
    std::string operator()(const SafetyEngineError::ProjectInUse& e) const
    {
        std::string text = "In use by ";
        // Two users read as "In use by node (pid 12), vim (pid 40)."
        for (std::size_t i = 0; i < e.users.size(); ++i) {
            if (i > 0) text += ", ";
            text += e.users[i].name + " (pid " + std::to_string(e.users[i].pid) + ")";
        }
        return text + ".";
    }
    std::string operator()(const SafetyEngineError::UsageUnknown& e) const { return e.reason; }
    std::string operator()(const SafetyEngineError::ReceiptNotStarted&) const
    {
        return "Couldn't record a receipt, so nothing was changed.";
    }
    std::string operator()(const SafetyEngineError::ReceiptNotRecorded& e) const { return notRecordedText(e); }
    std::string operator()(const SafetyEngineError::ConfirmationRequired&) const
    {
        return "An explicit confirmation is required before changing files.";
    }
    std::string operator()(const SafetyEngineError::StalePlan&) const { return "Files changed since review. Review it again."; }
    std::string operator()(const SafetyEngineError::PlanExpired&) const
    {
        return "This review is more than 10 minutes old. Review it again.";
    }
    std::string operator()(const SafetyEngineError::NothingToClean&) const
    {
        return "There's nothing to clean in this project.";
    }
};

} // namespace

// The visit reads the member, because the parameter has been moved from by then. This relies on
// value_ being declared before description_, as members are initialised in order of declaration.
SafetyEngineError::SafetyEngineError(Case value) : value_(std::move(value)), description_(std::visit(Describe{}, value_)) {}

} // namespace korvane::safety
