#include "korvane/storage/EntryByteMap.hpp"

#include "korvane/records/Text.hpp"

#include <algorithm>
#include <functional>

namespace korvane::storage {

std::size_t EntryByteMap::slotOf(std::string_view key) const
{
    const std::size_t mask = index_.size() - 1;
    for (std::size_t at = std::hash<std::string_view>{}(key) & mask;; at = (at + 1) & mask)
        if (index_[at] == 0 || byKey_[index_[at] - 1].first == key) return at;
}

void EntryByteMap::growIndex()
{
    if (2 * (byKey_.size() + 1) <= index_.size()) return;
    index_.assign(std::max<std::size_t>(16, 2 * index_.size()), 0);
    for (std::size_t position = 0; position < byKey_.size(); ++position)
        index_[slotOf(byKey_[position].first)] = static_cast<std::uint32_t>(position + 1);
}

EntryByteMap::EntryByteMap(const Map& totalsByKey)
{
    for (const auto& [key, bytes] : totalsByKey) {
        growIndex();
        index_[slotOf(key)] = static_cast<std::uint32_t>(byKey_.size() + 1);
        byKey_.emplace_back(key, bytes);
        unspelled_.insert(key);
    }
}

EntryByteMap::Totals::const_iterator EntryByteMap::find(std::string_view key) const
{
    if (index_.empty()) return byKey_.end();
    const std::uint32_t found = index_[slotOf(key)];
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
        index_[slot] = static_cast<std::uint32_t>(byKey_.size() + 1);
        byKey_.emplace_back(key, bytes);
    } else {
        auto& total = byKey_[index_[slot] - 1];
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
