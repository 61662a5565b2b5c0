#include "korvane/storage/EntryByteMap.hpp"

#include "korvane/records/Text.hpp"

#include <algorithm>
#include <functional>

namespace korvane::storage {

namespace {

// A slot of the index: the key's hash above, its position plus one below. Where a key's probe
// starts comes from that hash alone, so that the index grows without reading a name.
std::uint64_t tagOf(std::string_view key) { return std::hash<std::string_view>{}(key) >> 32; }
std::size_t startOf(std::uint64_t tag, std::size_t mask) { return static_cast<std::size_t>((tag * 0x9E3779B97F4A7C15ull) >> 16) & mask; }
std::uint32_t positionIn(std::uint64_t slot) { return static_cast<std::uint32_t>(slot); }

} // namespace

std::size_t EntryByteMap::slotOf(std::string_view key) const
{
    const std::uint64_t tag = tagOf(key);
    const std::size_t mask = index_.size() - 1;
    for (std::size_t at = startOf(tag, mask);; at = (at + 1) & mask) {
        const std::uint64_t slot = index_[at];
        // A name is read only when its hash agrees.
        if (slot == 0 || (slot >> 32 == tag && byKey_[positionIn(slot) - 1].first == key)) return at;
    }
}

void EntryByteMap::place(std::size_t slot, std::string_view key, std::size_t position)
{
    index_[slot] = tagOf(key) << 32 | (position + 1);
}

void EntryByteMap::growIndex()
{
    if (2 * (byKey_.size() + 1) <= index_.size()) return;
    std::vector<std::uint64_t> old(std::max<std::size_t>(16, 2 * index_.size()), 0);
    old.swap(index_);
    const std::size_t mask = index_.size() - 1;
    for (std::uint64_t slot : old) {
        if (slot == 0) continue;
        std::size_t at = startOf(slot >> 32, mask);
        while (index_[at] != 0) at = (at + 1) & mask;
        index_[at] = slot;
    }
}

EntryByteMap::EntryByteMap(const Map& totalsByKey)
{
    for (const auto& [key, bytes] : totalsByKey) {
        growIndex();
        place(slotOf(key), key, byKey_.size());
        byKey_.emplace_back(key, bytes);
        unspelled_.insert(key);
    }
}

EntryByteMap::Totals::const_iterator EntryByteMap::find(std::string_view key) const
{
    if (index_.empty()) return byKey_.end();
    const std::uint32_t found = positionIn(index_[slotOf(key)]);
    return found == 0 ? byKey_.end() : byKey_.begin() + static_cast<std::ptrdiff_t>(found - 1);
}

bool EntryByteMap::operator==(const EntryByteMap& other) const
{
    if (byKey_.size() != other.byKey_.size() || unspelled_ != other.unspelled_ || spellingsByKey_ != other.spellingsByKey_)
        return false;
    for (const auto& [key, bytes] : byKey_) {
        auto found = other.find(key);
        if (found == other.byKey_.end() || found->second != bytes) return false;
    }
    return true;
}

void EntryByteMap::add(std::string key, std::string_view entryName, std::uint64_t bytes)
{
    std::uint64_t before = 0;
    bool existed = true;
    growIndex();
    const std::size_t slot = slotOf(key);
    if (index_[slot] == 0) {
        existed = false;
        place(slot, key, byKey_.size());
        byKey_.emplace_back(key, bytes);
    } else {
        auto& total = byKey_[positionIn(index_[slot]) - 1];
        before = total.second;
        total.second += bytes;
    }

    auto spellings = spellingsByKey_.find(key);
    if (auto given = unspelled_.find(key); given != unspelled_.end()) {
        // Spellings from now on; the total keeps what was given.
        unspelled_.erase(given);
        spellings = spellingsByKey_.emplace(key, Map{}).first;
    } else if (spellings == spellingsByKey_.end()) {
        if (entryName == key) return;
        spellings = spellingsByKey_.emplace(key, Map{}).first;
        if (existed) spellings->second.emplace(key, before);
    }
    auto own = spellings->second.find(entryName);
    if (own == spellings->second.end()) own = spellings->second.emplace(std::string(entryName), 0).first;
    own->second += bytes;
}

void EntryByteMap::add(std::string_view entryName, std::uint64_t bytes)
{
    add(records::lowercased(entryName), entryName, bytes);
}

std::uint64_t EntryByteMap::total(std::string_view key) const
{
    auto found = find(key);
    return found == byKey_.end() ? 0 : found->second;
}

std::uint64_t EntryByteMap::bytesOfEntry(std::string_view entryName) const
{
    auto key = records::lowercased(entryName);
    auto spellings = spellingsByKey_.find(key);
    if (spellings != spellingsByKey_.end()) {
        auto own = spellings->second.find(entryName);
        return own == spellings->second.end() ? 0 : own->second;
    }
    // Added only as the key itself: another spelling held nothing.
    if (!unspelled_.count(key) && contains(key) && entryName != key) return 0;
    return total(key);
}

std::uint64_t EntryByteMap::sum() const
{
    std::uint64_t out = 0;
    for (const auto& [key, bytes] : byKey_) out += bytes;
    return out;
}

} // namespace korvane::storage
