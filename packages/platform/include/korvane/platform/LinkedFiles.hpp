#pragma once

#include "korvane/platform/FileInfo.hpp"

#include <array>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korvane::platform {

// Files with several links met by a walk that runs on several threads at once. Each file is
// kept once, with the earliest walk position it was met at (DirectoryWalker::Entry::position),
// so that which of its links counts does not depend on the threads' timing. Only files that
// have several links go in here: a file with one link cannot be met twice, and memory stays
// flat however many files the walk meets. Sharded, so threads rarely wait on each other.
template <typename Payload>
class LinkedFiles {
public:
    struct Link {
        std::vector<std::uint32_t> position;
        // Links met, this one included.
        std::int64_t count = 0;
        Payload payload{};
    };

    // One link of a file met at `position`. The first time the file is met `make()` gives its
    // payload; `earlier(payload)` updates it when this link comes before the ones met so far.
    // Both run under the shard's lock.
    template <typename Make, typename Earlier>
    void meet(const FileIdentity& identity, std::vector<std::uint32_t> position, Make&& make, Earlier&& earlier)
    {
        Shard& shard = shards_[FileIdentityHash{}(identity) % shardCount];
        std::lock_guard lock(shard.mutex);
        auto [at, inserted] = shard.links.try_emplace(identity);
        Link& link = at->second;
        ++link.count;
        if (inserted) {
            link.position = std::move(position);
            link.payload = make();
        } else if (position < link.position) {
            link.position = std::move(position);
            earlier(link.payload);
        }
    }

    // True the first time a file is met, whichever thread meets it first.
    bool firstMeeting(const FileIdentity& identity)
    {
        Shard& shard = shards_[FileIdentityHash{}(identity) % shardCount];
        std::lock_guard lock(shard.mutex);
        auto [at, inserted] = shard.links.try_emplace(identity);
        ++at->second.count;
        return inserted;
    }

    // Every file, in no particular order; only once the walk is over.
    template <typename Visit>
    void forEach(Visit&& visit)
    {
        for (auto& shard : shards_)
            for (auto& [identity, link] : shard.links) visit(identity, link);
    }

    void clear()
    {
        for (auto& shard : shards_) shard.links.clear();
    }

private:
    static constexpr std::size_t shardCount = 64;
    struct alignas(64) Shard {
        std::mutex mutex;
        std::unordered_map<FileIdentity, Link, FileIdentityHash> links;
    };
    std::array<Shard, shardCount> shards_;
};

} // namespace korvane::platform
