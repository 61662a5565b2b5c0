#include "korvane/storage/EntryByteMap.hpp"

#include "korvane/models/Text.hpp"

namespace korvane::storage {

void EntryByteMap::add(const std::string& key, std::string_view entryName, std::uint64_t bytes)
{
    auto total = byKey_.find(key);
    if (total == byKey_.end()) total = byKey_.emplace(key, 0).first;
    total->second += bytes;
    auto& spellings = spellingsByKey_[key];
    auto own = spellings.find(entryName);
    if (own == spellings.end()) own = spellings.emplace(std::string(entryName), 0).first;
    own->second += bytes;
}

void EntryByteMap::add(std::string_view entryName, std::uint64_t bytes)
{
    add(models::lowercased(entryName), entryName, bytes);
}

std::uint64_t EntryByteMap::total(std::string_view key) const
{
    auto found = byKey_.find(key);
    return found == byKey_.end() ? 0 : found->second;
}

std::uint64_t EntryByteMap::bytesOfEntry(std::string_view entryName) const
{
    auto key = models::lowercased(entryName);
    auto spellings = spellingsByKey_.find(key);
    if (spellings == spellingsByKey_.end()) return total(key);
    auto own = spellings->second.find(entryName);
    return own == spellings->second.end() ? 0 : own->second;
}

std::uint64_t EntryByteMap::sum() const
{
    std::uint64_t out = 0;
    for (const auto& [key, bytes] : byKey_) out += bytes;
    return out;
}

} // namespace korvane::storage
