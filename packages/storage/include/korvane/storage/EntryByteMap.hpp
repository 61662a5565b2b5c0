#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::storage {

// Bytes per top-level entry, keyed by the lowercased name. On a case-sensitive
// file system "Build" and "build" are two folders under one key: the key holds
// their sum, and each spelling keeps its own figure so that neither folder is
// reported with its sibling's bytes.
class EntryByteMap {
public:
    using Map = std::map<std::string, std::uint64_t, std::less<>>;
    // Held flat, in the order added, with a hash index beside: a root of a million entries costs
    // little more than their names, and is never sorted.
    using Totals = std::deque<std::pair<std::string, std::uint64_t>>;

    EntryByteMap() = default;
    // Totals by lowercased key only, as a caller that knows no spellings passes them.
    EntryByteMap(const Map& totalsByKey);
    EntryByteMap(std::initializer_list<Map::value_type> totalsByKey) : EntryByteMap(Map(totalsByKey)) {}

    // Adds bytes of the entry spelled `entryName` (as listed) under `key`, its lowercased name.
    void add(std::string key, std::string_view entryName, std::uint64_t bytes);
    // Same, computing the key.
    void add(std::string_view entryName, std::uint64_t bytes);

    // The sum under a lowercased key, all spellings together; 0 when absent.
    std::uint64_t total(std::string_view key) const;
    // The entry's own bytes when spellings were recorded under its key (0 for a spelling that
    // held nothing), else the total of its lowercased key.
    std::uint64_t bytesOfEntry(std::string_view entryName) const;
    // Sum of every key.
    std::uint64_t sum() const;

    Map totalsByKey() const { return Map(byKey_.begin(), byKey_.end()); }

    // Read like a map from lowercased key to total, in the order the keys were added.
    Totals::const_iterator begin() const { return byKey_.begin(); }
    Totals::const_iterator end() const { return byKey_.end(); }
    Totals::const_iterator find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != byKey_.end(); }
    std::size_t size() const { return byKey_.size(); }
    bool empty() const { return byKey_.empty(); }

    // The same keys, totals and spellings, in any order.
    bool operator==(const EntryByteMap& other) const;

private:
    // Where `key` is in byKey_, or the empty slot it would take.
    std::size_t slotOf(std::string_view key) const;
    void place(std::size_t slot, std::string_view key, std::size_t position);
    void growIndex();

    Totals byKey_;
    // Open addressing over byKey_: 0 is empty, else a hash of the key and its position plus one.
    std::vector<std::uint64_t> index_;
    // Keys given by their totals alone: every spelling of one answers with the total.
    std::set<std::string, std::less<>> unspelled_;
    // Lowercased key -> spelling as listed -> that entry's own bytes, for the keys that were
    // added under a spelling other than the key itself; a key added only as itself holds it all.
    std::map<std::string, Map, std::less<>> spellingsByKey_;
};

} // namespace korvane::storage
