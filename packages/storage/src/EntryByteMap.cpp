#include "korvane/storage/EntryByteMap.hpp"

#include "korvane/records/Text.hpp"

#include <algorithm>

namespace korvane::storage {

namespace {

auto keyBelow = [](const EntryByteMap::Totals::value_type& total, std::string_view key) { return total.first < key; };

} // namespace

EntryByteMap::EntryByteMap(const Map& totalsByKey) : byKey_(totalsByKey.begin(), totalsByKey.end())
{
    for (const auto& [key, bytes] : totalsByKey) unspelled_.insert(key);
}

EntryByteMap::Totals::const_iterator EntryByteMap::find(std::string_view key) const
{
    auto at = std::lower_bound(byKey_.begin(), byKey_.end(), key, keyBelow);
    return at != byKey_.end() && at->first == key ? at : byKey_.end();
}

void EntryByteMap::add(std::string key, std::string_view entryName, std::uint64_t bytes)
{
    std::uint64_t before = 0;
    bool existed = true;
    if (byKey_.empty() || byKey_.back().first < key) {
        existed = false;
        byKey_.emplace_back(key, bytes);
    } else {
        auto at = std::lower_bound(byKey_.begin(), byKey_.end(), std::string_view(key), keyBelow);
        if (at != byKey_.end() && at->first == key) {
            before = at->second;
            at->second += bytes;
        } else {
            existed = false;
            byKey_.emplace(at, key, bytes);
        }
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
