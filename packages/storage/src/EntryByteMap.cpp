/*
 * Sums bytes per entry name in a compact hash table: items_ holds fixed-size records, names_ the
 * characters they refer to, and index_ leads from a key's hash to a record's position. slotOf
 * finds either the slot holding a key or the empty one that append then fills; bytes for a key
 * already held go through addTo, which also splits the figures by spelling. Pending collects
 * records that may repeat a name, and the constructor taking it merges them in place. Room in the
 * index is made before a slot is looked up, because a rebuild moves the slots.
 */
#include "korvane/storage/EntryByteMap.hpp"

#include "korvane/records/Text.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>

namespace korvane::storage {

namespace {

// Twelve bits hold 0 to 4095, the same limit as longestName. Two lengths take 24 bits of the
// packed word and leave 40 for the offset.
constexpr unsigned lengthBits = 12;
constexpr std::uint64_t lengthMask = (1u << lengthBits) - 1;
// The index's slots give 32 bits to a hash part and a position: past this many entries, none is left for the hash.
constexpr unsigned widestIndex = 31;

std::uint64_t offsetOf(std::uint64_t names) { return names >> (2 * lengthBits); }
std::size_t keyLengthOf(std::uint64_t names) { return static_cast<std::size_t>((names >> lengthBits) & lengthMask); }
std::size_t spellingLengthOf(std::uint64_t names) { return static_cast<std::size_t>(names & lengthMask); }
// The lengths must have passed checkLength, or they would spill into the field above. For "build"
// stored with "Build", both 5 long, the low 24 bits are 5 * 4096 + 5 = 20485, and the offset sits
// above them.
std::uint64_t packed(std::uint64_t offset, std::size_t keyLength, std::size_t spellingLength)
{
    return offset << (2 * lengthBits) | keyLength << lengthBits | spellingLength;
}

void checkLength(std::string_view name)
{
    // File names are at most 255 bytes; their lowercased forms a few times that.
    if (name.size() > EntryByteMap::longestName) throw std::length_error("an entry name is longer than 4,095 bytes");
}

// The low bits choose the first slot to probe and the bits from 32 up supply the tag, so the two
// parts tell different things about a key.
std::size_t hashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }

// The key as it is where listing it needs no lowercasing: plain ASCII without capitals.
bool isItsOwnKey(std::string_view name)
{
    // A byte of 0x80 or more answers false even if lowercasing would leave it alone; Pending::add
    // then compares the real lowercased form. An empty name answers true.
    return std::all_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x80 && !(c >= 'A' && c <= 'Z');
    });
}

} // namespace

// Key and spelling are stored as one run, so a single offset and two lengths find both. Two names
// of the greatest length take 8190 bytes, which fits in one block of 65536.
std::uint64_t EntryByteMap::Names::put(std::string_view key, std::string_view spelling)
{
    constexpr std::uint64_t blockSize = std::uint64_t{1} << blockBits;
    const std::uint64_t length = key.size() + spelling.size();
    if (length == 0) return end_;
    // The first test covers having no block yet and a last block that is exactly full; the second
    // leaves a tail unused instead of splitting a name. With one block, end_ at 65530 and 10 bytes
    // to store, the run starts at 65536 in a new block.
    if (end_ == blocks_.size() * blockSize || (end_ % blockSize) + length > blockSize) {
        end_ = blocks_.size() * blockSize;
        // An offset that needs more than 40 bits would lose its top when packed.
        if (end_ >> (64 - 2 * lengthBits) != 0) throw std::length_error("too many entry names");
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(blockSize));
    }
    char* out = blocks_[end_ >> blockBits].get() + (end_ % blockSize);
    std::copy(key.begin(), key.end(), out);
    std::copy(spelling.begin(), spelling.end(), out + key.size());
    const std::uint64_t offset = end_;
    end_ += length;
    return offset;
}

EntryByteMap::Names::Names(const Names& other) : end_(other.end_)
{
    constexpr std::size_t blockSize = std::size_t{1} << blockBits;
    // Blocks keep their order and size, so the offsets packed in copied items are valid in the
    // copy too.
    for (const auto& block : other.blocks_) {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(blockSize));
        std::copy(block.get(), block.get() + blockSize, blocks_.back().get());
    }
}

EntryByteMap::Names& EntryByteMap::Names::operator=(const Names& other)
{
    // The copy is built in full before it is moved in, so a failed allocation leaves this object
    // as it was.
    if (this != &other) *this = Names(other);
    return *this;
}

void EntryByteMap::Names::clear()
{
    // The first block is kept for the names to come.
    if (blocks_.size() > 1) blocks_.resize(1);
    end_ = 0;
}

void EntryByteMap::Pending::add(std::string_view entryName, std::uint64_t bytes)
{
    checkLength(entryName);
    std::uint64_t offset = 0;
    std::size_t keyLength = entryName.size(), spellingLength = 0;
    if (isItsOwnKey(entryName)) {
        offset = names_.put(entryName, {});
    } else {
        // Lowercasing can change the length in bytes, so the key is checked as well as the name.
        const std::string key = records::lowercased(entryName);
        checkLength(key);
        if (key == entryName) {
            offset = names_.put(entryName, {});
        } else {
            offset = names_.put(key, entryName);
            keyLength = key.size();
            spellingLength = entryName.size();
        }
    }
    items_.push_back({bytes, packed(offset, keyLength, spellingLength)});
}

// `other` must be a different object, as the loop appends to items_ while it walks other.items_.
// Offsets mean something only within their own blocks, so the names are copied and packed again.
void EntryByteMap::Pending::take(Pending& other)
{
    for (const Item& item : other.items_) {
        const std::size_t keyLength = keyLengthOf(item.names), spellingLength = spellingLengthOf(item.names);
        const std::string_view both = other.names_.at(offsetOf(item.names), keyLength + spellingLength);
        const std::uint64_t offset = names_.put(both.substr(0, keyLength), both.substr(keyLength));
        items_.push_back({item.bytes, packed(offset, keyLength, spellingLength)});
    }
    other.items_.clear();
    other.names_.clear();
}

// The view points into the blocks, not into the item, so it outlives moving or overwriting the
// item.
std::string_view EntryByteMap::keyOf(const Item& item) const
{
    return names_.at(offsetOf(item.names), keyLengthOf(item.names));
}

std::string_view EntryByteMap::spellingOf(const Item& item) const
{
    return names_.at(offsetOf(item.names) + keyLengthOf(item.names), spellingLengthOf(item.names));
}

// Needs an index with at least one empty slot, or the probe for an unknown key would not end.
std::size_t EntryByteMap::slotOf(std::string_view key, std::size_t hash) const
{
    const std::uint32_t positions = (std::uint32_t{1} << indexBits_) - 1;
    const std::uint32_t tag = static_cast<std::uint32_t>(hash >> 32) & ((std::uint32_t{1} << (32 - indexBits_)) - 1);
    for (std::size_t at = hash & positions;; at = (at + 1) & positions) {
        const std::uint32_t slot = index_[at];
        // A name is read only when its part of the hash agrees.
        if (slot == 0 || (slot >> indexBits_ == tag && keyOf(items_[(slot & positions) - 1]) == key)) return at;
    }
}

// Storing the position plus one keeps a used slot from being 0. With 4 index bits, position 2 and
// tag 5 give 5 * 16 + 3 = 83.
void EntryByteMap::place(std::size_t slot, std::size_t hash, std::size_t position)
{
    const std::uint32_t tag = static_cast<std::uint32_t>(hash >> 32) & ((std::uint32_t{1} << (32 - indexBits_)) - 1);
    index_[slot] = tag << indexBits_ | static_cast<std::uint32_t>(position + 1);
}

void EntryByteMap::rebuildIndex(std::size_t room, std::size_t count)
{
    // Never more than half full, so that a probe ends soon.
    unsigned bits = 4;
    while ((std::size_t{1} << bits) < 2 * (room + 1)) ++bits;
    if (bits > widestIndex) throw std::length_error("too many entries to index");
    index_.assign(std::size_t{1} << bits, 0);
    indexBits_ = bits;
    const std::size_t mask = index_.size() - 1;
    // The first `count` items must have distinct keys: each takes the first empty slot without
    // comparing names.
    for (std::size_t position = 0; position < count; ++position) {
        const std::size_t hash = hashOf(keyOf(items_[position]));
        std::size_t at = hash & mask;
        while (index_[at] != 0) at = (at + 1) & mask;
        place(at, hash, position);
    }
}

void EntryByteMap::growIndex()
{
    // With 16 slots and 7 items, 2 * 8 is still within 16; with 8 items it is not, and the index
    // goes to 32 slots. An index not built yet fails the test too.
    if (2 * (items_.size() + 1) <= index_.size()) return;
    rebuildIndex(items_.size() + 1, items_.size());
}

std::size_t EntryByteMap::positionOf(std::string_view key) const
{
    if (index_.empty()) return absent;
    const std::uint32_t slot = index_[slotOf(key, hashOf(key))];
    return slot == 0 ? absent : (slot & ((std::uint32_t{1} << indexBits_) - 1)) - 1;
}

// A spelling equal to its key is stored as length 0, which readers take to mean the key itself.
void EntryByteMap::append(std::size_t slot, std::size_t hash, std::string_view key, std::string_view spelling, std::uint64_t bytes)
{
    if (spelling == key) spelling = {};
    const std::uint64_t offset = names_.put(key, spelling);
    place(slot, hash, items_.size());
    items_.push_back({bytes, packed(offset, key.size(), spelling.size())});
}

EntryByteMap::EntryByteMap(const Map& totalsByKey)
{
    for (const auto& [key, bytes] : totalsByKey) {
        checkLength(key);
        growIndex();
        const std::size_t hash = hashOf(key);
        // Map keys are unique, so the slot found is an empty one. They are taken as already
        // lowercased.
        append(slotOf(key, hash), hash, key, key, bytes);
        unspelled_.insert(key);
    }
}

EntryByteMap::EntryByteMap(Pending&& met) : items_(std::move(met.items_)), names_(std::move(met.names_))
{
    const std::size_t count = items_.size();
    // Sized for all the records but filled with none, since repeated keys are not merged yet.
    rebuildIndex(count, 0);
    // Each entry moves down over those merged into an earlier one; their names stay where they are.
    std::size_t kept = 0;
    // `kept` never passes `read`, so no unread record is overwritten. "Build" 5, "src" 7 and
    // "build" 3 end as two items: "build" with a total of 8, split 5 and 3 by spelling, and "src"
    // with 7.
    for (std::size_t read = 0; read < count; ++read) {
        const Item item = items_[read];
        const std::string_view key = keyOf(item);
        const std::size_t hash = hashOf(key);
        const std::size_t slot = slotOf(key, hash);
        if (index_[slot] == 0) {
            items_[kept] = item;
            place(slot, hash, kept++);
            continue;
        }
        const std::string_view spelling = spellingOf(item);
        addTo((index_[slot] & ((std::uint32_t{1} << indexBits_) - 1)) - 1, spelling.empty() ? key : spelling, item.bytes);
    }
    items_.resize(kept);
}

bool EntryByteMap::sameSpellings(const Item& item, const EntryByteMap& other, const Item& otherItem) const
{
    // The caller has matched the keys, so this item's key serves to look in both maps.
    const bool mapped = spellingsByKey_.count(keyOf(item)) != 0, otherMapped = other.spellingsByKey_.count(keyOf(item)) != 0;
    if (!mapped && !otherMapped) return spellingOf(item) == other.spellingOf(otherItem);
    // An entry met under one spelling alone answers as a map of that spelling to its total would.
    auto spellings = [](const EntryByteMap& map, const Item& at) -> std::optional<Map> {
        if (auto found = map.spellingsByKey_.find(map.keyOf(at)); found != map.spellingsByKey_.end()) return found->second;
        if (spellingLengthOf(at.names) == 0) return std::nullopt;
        return Map{{std::string(map.spellingOf(at)), at.bytes}};
    };
    return spellings(*this, item) == spellings(other, otherItem);
}

bool EntryByteMap::operator==(const EntryByteMap& other) const
{
    if (items_.size() != other.items_.size() || unspelled_ != other.unspelled_) return false;
    // Keys are distinct within each map and the sizes are equal, so finding each key of one in the
    // other is enough.
    for (const Item& item : items_) {
        const std::size_t found = other.positionOf(keyOf(item));
        if (found == absent) return false;
        const Item& otherItem = other.items_[found];
        if (otherItem.bytes != item.bytes || !sameSpellings(item, other, otherItem)) return false;
    }
    return true;
}

void EntryByteMap::addTo(std::size_t position, std::string_view spelling, std::uint64_t bytes)
{
    Item& item = items_[position];
    const std::string_view key = keyOf(item);
    // Until a second spelling comes, this whole figure belongs to the sole spelling, so it is read
    // before the addition.
    const std::uint64_t before = item.bytes;
    item.bytes += bytes;
    if (auto given = unspelled_.find(key); given != unspelled_.end()) {
        // Spellings from now on; the total keeps what was given.
        unspelled_.erase(given);
        // Given 10 for "build" and then 3 under "Build", the total is 13, "Build" answers 3 and
        // "build" answers 0.
        spellingsByKey_[std::string(key)][std::string(spelling)] += bytes;
        return;
    }
    if (auto spellings = spellingsByKey_.find(key); spellings != spellingsByKey_.end()) {
        auto own = spellings->second.find(spelling);
        if (own == spellings->second.end()) own = spellings->second.emplace(std::string(spelling), 0).first;
        own->second += bytes;
        return;
    }
    const std::string_view sole = spellingLengthOf(item.names) == 0 ? key : spellingOf(item);
    if (spelling == sole) return;
    // A second spelling: each keeps its own figure from now on.
    Map spellings{{std::string(sole), before}};
    spellings[std::string(spelling)] += bytes;
    spellingsByKey_.emplace(std::string(key), std::move(spellings));
    // The spelling now lives in spellingsByKey_; its characters stay unused in the block.
    item.names = packed(offsetOf(item.names), keyLengthOf(item.names), 0);
}

void EntryByteMap::add(std::string_view key, std::string_view entryName, std::uint64_t bytes)
{
    checkLength(key);
    checkLength(entryName);
    growIndex();
    const std::size_t hash = hashOf(key);
    const std::size_t slot = slotOf(key, hash);
    if (index_[slot] == 0) append(slot, hash, key, entryName, bytes);
    else addTo((index_[slot] & ((std::uint32_t{1} << indexBits_) - 1)) - 1, entryName, bytes);
}

void EntryByteMap::add(std::string_view entryName, std::uint64_t bytes)
{
    // The temporary key lives until the call returns, and append copies its characters into the
    // blocks.
    add(records::lowercased(entryName), entryName, bytes);
}

std::uint64_t EntryByteMap::total(std::string_view key) const
{
    const std::size_t found = positionOf(key);
    return found == absent ? 0 : items_[found].bytes;
}

std::uint64_t EntryByteMap::bytesOfEntry(std::string_view entryName) const
{
    const auto key = records::lowercased(entryName);
    // A spelling map decides first, even with 0 for a spelling it lacks. Falling through to the
    // total would give one folder its sibling's bytes.
    if (auto spellings = spellingsByKey_.find(key); spellings != spellingsByKey_.end()) {
        auto own = spellings->second.find(entryName);
        return own == spellings->second.end() ? 0 : own->second;
    }
    const std::size_t found = positionOf(key);
    if (found == absent) return 0;
    const Item& item = items_[found];
    if (unspelled_.count(key)) return item.bytes;
    // Met under one spelling alone: another spelling held nothing.
    const std::string_view sole = spellingLengthOf(item.names) == 0 ? std::string_view(key) : spellingOf(item);
    // If only "Build" was met, with 8 bytes, "Build" answers 8 and "build" answers 0.
    return entryName == sole ? item.bytes : 0;
}

// Item totals already include all their spellings, so spellingsByKey_ is not added.
std::uint64_t EntryByteMap::sum() const
{
    std::uint64_t out = 0;
    for (const Item& item : items_) out += item.bytes;
    return out;
}

// The result is sorted by key and drops the spellings, so a map built from it answers with the
// total for any spelling.
EntryByteMap::Map EntryByteMap::totalsByKey() const
{
    Map out;
    for (const Item& item : items_) out.emplace(std::string(keyOf(item)), item.bytes);
    return out;
}

} // namespace korvane::storage
