#pragma once

#include "korvane/records/FileURL.hpp"

#include <exception>
#include <string>

// How the Git layer reports failure: by exception. A call that cannot run Git or read what it
// said throws GitEngineError, whose description() is the sentence shown to the user; a cancelled
// call throws records::CancellationError. A walk over many repositories keeps going past one that
// fails and reports it in its result (GitDiscoveryFailure); Git's own exit status is an answer
// for the caller to read (GitCommandRunner::run), not a failure.
namespace korvane::git {

// The Git layer's failures, each with the sentence shown to the user.
class GitEngineError : public std::exception {
public:
    enum class Case {
        commandFailed,
        invalidRepository,
        unreadableRoot,
        timedOut,
        undecodableOutput,
        executableUnavailable,
        gitUnavailable,
        unsafeFilterDriver,
        tooManyFilterDrivers,
        outputTooLarge,
    };

    static GitEngineError commandFailed(std::string text) { return {Case::commandFailed, std::move(text), {}}; }
    static GitEngineError invalidRepository(records::FileURL folder) { return {Case::invalidRepository, {}, std::move(folder)}; }
    static GitEngineError unreadableRoot(records::FileURL folder) { return {Case::unreadableRoot, {}, std::move(folder)}; }
    static GitEngineError timedOut(std::string command) { return {Case::timedOut, std::move(command), {}}; }
    static GitEngineError undecodableOutput(std::string command) { return {Case::undecodableOutput, std::move(command), {}}; }
    static GitEngineError executableUnavailable() { return {Case::executableUnavailable, {}, {}}; }
    static GitEngineError gitUnavailable() { return {Case::gitUnavailable, {}, {}}; }
    static GitEngineError unsafeFilterDriver() { return {Case::unsafeFilterDriver, {}, {}}; }
    static GitEngineError tooManyFilterDrivers() { return {Case::tooManyFilterDrivers, {}, {}}; }
    static GitEngineError outputTooLarge(std::string command) { return {Case::outputTooLarge, std::move(command), {}}; }

    Case kind() const { return case_; }
    // The text of commandFailed, or the display command of timedOut, undecodableOutput and outputTooLarge.
    const std::string& text() const { return text_; }
    // The folder of invalidRepository and unreadableRoot.
    const records::FileURL& folder() const { return folder_; }

    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    bool operator==(const GitEngineError& other) const
    {
        return case_ == other.case_ && text_ == other.text_ && folder_ == other.folder_;
    }

private:
    GitEngineError(Case c, std::string text, records::FileURL folder);

    Case case_;
    std::string text_;
    records::FileURL folder_;
    std::string description_;
};

} // namespace korvane::git
