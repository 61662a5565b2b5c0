#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::storage {

// Bytes per top-level entry, keyed by the lowercased name. On a case-sensitive
// file system "Build" and "build" are two folders under one key: the key holds
// their sum, and each spelling keeps its own figure so that neither folder is
// reported with its sibling's bytes.
//
// A root may hold a million entries: their names are laid end to end in large blocks, each
// entry is 16 bytes beside them, and the index is 32-bit slots, so that the whole costs little
// more than the names themselves and is never sorted.
class EntryByteMap {
public:
    using Map = std::map<std::string, std::uint64_t, std::less<>>;
    class Pending;

    EntryByteMap() = default;
    // Totals by lowercased key only, as a caller that knows no spellings passes them.
    EntryByteMap(const Map& totalsByKey);
    EntryByteMap(std::initializer_list<Map::value_type> totalsByKey) : EntryByteMap(Map(totalsByKey)) {}
    // Keys together what a walk met, in place: a name met twice is held about once.
    explicit EntryByteMap(Pending&& met);

    // Adds bytes of the entry spelled `entryName` (as listed) under `key`, its lowercased name.
    void add(std::string_view key, std::string_view entryName, std::uint64_t bytes);
    // Same, computing the key.
    void add(std::string_view entryName, std::uint64_t bytes);

    // The sum under a lowercased key, all spellings together; 0 when absent.
    std::uint64_t total(std::string_view key) const;
    // The entry's own bytes when spellings were recorded under its key (0 for a spelling that
    // held nothing), else the total of its lowercased key.
    std::uint64_t bytesOfEntry(std::string_view entryName) const;
    // Sum of every key.
    std::uint64_t sum() const;

    Map totalsByKey() const;
    bool contains(std::string_view key) const { return positionOf(key) != absent; }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

    // The same keys, totals and spellings, in any order.
    bool operator==(const EntryByteMap& other) const;

    // The longest key or spelling held.
    static constexpr std::size_t longestName = 4095;

private:
    // An entry's bytes, and where its names are: `names` packs the offset of its key in the
    // blocks, the key's length and that of the spelling stored right after it (0 where the
    // entry was only ever met spelled as its key).
    struct Item {
        std::uint64_t bytes = 0;
        std::uint64_t names = 0;
    };
    // Names end to end in blocks that never move; a name never spans two blocks.
    class Names {
    public:
        static constexpr unsigned blockBits = 16;
        Names() = default;
        Names(const Names& other);
        Names(Names&&) noexcept = default;
        Names& operator=(const Names& other);
        Names& operator=(Names&&) noexcept = default;
        // Where `key` and then `spelling` now are.
        std::uint64_t put(std::string_view key, std::string_view spelling);
        std::string_view at(std::uint64_t offset, std::size_t length) const
        {
            if (length == 0) return {};
            return {blocks_[offset >> blockBits].get() + (offset & ((1u << blockBits) - 1)), length};
        }
        // Empty, keeping room for more.
        void clear();

    private:
        std::vector<std::unique_ptr<char[]>> blocks_;
        std::uint64_t end_ = 0;
    };

    static constexpr std::size_t absent = static_cast<std::size_t>(-1);

    std::string_view keyOf(const Item& item) const;
    std::string_view spellingOf(const Item& item) const;
    // Where `key` is in items_, or absent.
    std::size_t positionOf(std::string_view key) const;
    // The index slot holding `key`, or the empty one it would take.
    std::size_t slotOf(std::string_view key, std::size_t hash) const;
    void place(std::size_t slot, std::size_t hash, std::size_t position);
    // The index over the first `count` items, with room for at least `room` of them.
    void rebuildIndex(std::size_t room, std::size_t count);
    void growIndex();
    // Appends an entry met for the first time; its slot must be `slot`.
    void append(std::size_t slot, std::size_t hash, std::string_view key, std::string_view spelling, std::uint64_t bytes);
    // Adds `bytes` met under `spelling` to the entry at `position`.
    void addTo(std::size_t position, std::string_view spelling, std::uint64_t bytes);
    bool sameSpellings(const Item& item, const EntryByteMap& other, const Item& otherItem) const;

    std::deque<Item> items_;
    Names names_;
    // Open addressing over items_: 0 is empty, else a few bits of the key's hash above its
    // position plus one, so that most probes read no name.
    std::vector<std::uint32_t> index_;
    unsigned indexBits_ = 0;
    // Keys given by their totals alone: every spelling of one answers with the total.
    std::set<std::string, std::less<>> unspelled_;
    // Lowercased key -> spelling as listed -> that entry's own bytes, for the keys met under more
    // than one spelling or given before they were met; an entry met under one spelling alone
    // keeps it beside its key.
    std::map<std::string, Map, std::less<>> spellingsByKey_;
};

// Bytes by entry as a walk meets them, in the order met, one spelling maybe several times;
// lowercased as they come, so that the threads of a walk share that work.
class EntryByteMap::Pending {
public:
    void add(std::string_view entryName, std::uint64_t bytes);
    // Moves `other`'s entries to the end of these, leaving it empty with its room kept: a
    // thread's few since it last handed them over, say.
    void take(Pending& other);
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

private:
    friend class EntryByteMap;
    std::deque<Item> items_;
    Names names_;
};

} // namespace korvane::storage
