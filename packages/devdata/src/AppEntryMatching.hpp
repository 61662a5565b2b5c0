#pragma once

#include "korvane/devdata/AppInventoryScanner.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::devdata {

// A data-folder entry with the forms that matching compares, computed once per scan.
struct EntryKey {
    std::string name;
    // Lower-cased, without a ".plist" or ".savedState" extension.
    std::string stem;
    std::string normalizedStem;
    bool longEnough = false;

    explicit EntryKey(std::string entry);
};

// One application's identifier and names in the forms entries are compared with.
class AppMatcher {
public:
    AppMatcher(const std::optional<std::string>& bundleID, const std::vector<std::string>& names, bool loose);

    bool matches(const EntryKey& entry) const;

private:
    std::optional<std::string> identifier_;
    std::vector<std::string> looseWords_;
    std::vector<std::string> names_;
};

struct AppInventoryScanner::Listing {
    std::string kind;
    records::FileURL folder;
    std::vector<EntryKey> entries;
};

// Characters of UTF-8 text, counted by their first bytes.
std::size_t characterCount(std::string_view text);

// The extension as a file manager shows it: after the last ".", unless that begins the name.
std::string_view pathExtension(std::string_view name);

} // namespace korvane::devdata
