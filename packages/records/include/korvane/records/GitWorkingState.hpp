/*
 * Holds whether a Git tree is clean, dirty or of unknown state, and keeps a reason for the unknown
 * case. Values come from the three named factories or from fromJSON, since the constructor is
 * private.
 */
#pragma once

#include "korvane/records/JSONCoding.hpp"

#include <string>

namespace korvane::records {

class GitWorkingState {
public:
    enum class Case { clean, dirty, unknown };

    static GitWorkingState clean() { return GitWorkingState(Case::clean, {}); }
    static GitWorkingState dirty() { return GitWorkingState(Case::dirty, {}); }
    static GitWorkingState unknown(std::string reason) { return GitWorkingState(Case::unknown, std::move(reason)); }

    Case kind() const { return case_; }
    // The reason of an unknown state; empty otherwise.
    const std::string& reason() const { return reason_; }
    // False for an unknown state too, so false does not prove the tree clean; kind() tells the two
    // apart.
    bool hasUncommittedChanges() const { return case_ == Case::dirty; }

    // Compares the reason as well: two unknown states with different reasons are unequal.
    bool operator==(const GitWorkingState&) const = default;

    json::Json toJSON() const;
    static GitWorkingState fromJSON(const json::Json& value);

private:
    GitWorkingState(Case c, std::string reason) : case_(c), reason_(std::move(reason)) {}

    Case case_;
    std::string reason_;
};

} // namespace korvane::records
