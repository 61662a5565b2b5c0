#pragma once

#include "korvane/models/FileURL.hpp"

#include <stdexcept>
#include <string>

namespace korvane::scanner {

// Why a scan could not start on its folder. what() is the user-readable description.
class ScannerError : public std::runtime_error {
public:
    enum class Case { rootDoesNotExist, rootUnreadable };

    static ScannerError rootDoesNotExist(const models::FileURL& root);
    static ScannerError rootUnreadable(const models::FileURL& root);

    Case kind() const { return case_; }
    const models::FileURL& root() const { return root_; }
    std::string description() const { return what(); }

private:
    ScannerError(Case kind, const models::FileURL& root, const std::string& description);

    Case case_;
    models::FileURL root_;
};

} // namespace korvane::scanner
