#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

namespace korvane::storage {

// Bytes per top-level entry, keyed by the lowercased name. On a case-sensitive
// file system "Build" and "build" are two folders under one key: the key holds
// their sum, and each spelling keeps its own figure so that neither folder is
// reported with its sibling's bytes.
class EntryByteMap {
public:
    using Map = std::map<std::string, std::uint64_t, std::less<>>;

    EntryByteMap() = default;
    // Totals by lowercased key only, as a caller that knows no spellings passes them.
    EntryByteMap(Map totalsByKey) : byKey_(std::move(totalsByKey)) {}
    EntryByteMap(std::initializer_list<Map::value_type> totalsByKey) : byKey_(totalsByKey) {}

    // Adds bytes of the entry spelled `entryName` (as listed) under `key`, its lowercased name.
    void add(const std::string& key, std::string_view entryName, std::uint64_t bytes);
    // Same, computing the key.
    void add(std::string_view entryName, std::uint64_t bytes);

    // The sum under a lowercased key, all spellings together; 0 when absent.
    std::uint64_t total(std::string_view key) const;
    // The entry's own bytes when spellings were recorded under its key (0 for a spelling that
    // held nothing), else the total of its lowercased key.
    std::uint64_t bytesOfEntry(std::string_view entryName) const;
    // Sum of every key.
    std::uint64_t sum() const;

    const Map& totalsByKey() const { return byKey_; }

    // Read like a map from lowercased key to total.
    Map::const_iterator begin() const { return byKey_.begin(); }
    Map::const_iterator end() const { return byKey_.end(); }
    Map::const_iterator find(std::string_view key) const { return byKey_.find(key); }
    bool contains(std::string_view key) const { return byKey_.find(key) != byKey_.end(); }
    std::size_t size() const { return byKey_.size(); }
    bool empty() const { return byKey_.empty(); }

    bool operator==(const EntryByteMap&) const = default;

private:
    Map byKey_;
    // Lowercased key -> spelling as listed -> that entry's own bytes.
    std::map<std::string, Map, std::less<>> spellingsByKey_;
};

} // namespace korvane::storage
