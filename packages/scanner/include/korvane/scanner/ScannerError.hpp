#pragma once

#include "korvane/records/FileURL.hpp"

#include <stdexcept>
#include <string>

// How the scanner reports failure: by exception, for the scan as a whole. A root it cannot scan
// throws ScannerError, whose what() is the sentence shown to the user; Git's failures come as
// git::GitEngineError; a cancelled scan throws records::CancellationError. A folder below the root
// that can't be read or a repository Git can't answer for is part of the result (a ScanIssue),
// and the scan goes on.
namespace korvane::scanner {

// Why a scan could not start on its folder. what() is the user-readable description.
class ScannerError : public std::runtime_error {
public:
    enum class Case { rootDoesNotExist, rootUnreadable };

    static ScannerError rootDoesNotExist(const records::FileURL& root);
    static ScannerError rootUnreadable(const records::FileURL& root);

    Case kind() const { return case_; }
    const records::FileURL& root() const { return root_; }
    std::string description() const { return what(); }

private:
    ScannerError(Case kind, const records::FileURL& root, const std::string& description);

    Case case_;
    records::FileURL root_;
};

} // namespace korvane::scanner
