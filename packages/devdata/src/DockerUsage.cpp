/*
 * Works out once, in the constructor, how much of a Docker inventory could be freed. Volumes get a
 * figure of their own but stay out of cleanableBytes, which adds only images and build cache.
 */
#include "korvane/devdata/DockerUsage.hpp"
#include "korvane/devdata/DockerInventory.hpp"

#include "DockerSizeText.hpp"

namespace korvane::devdata {

DockerUsage::DockerUsage(const DockerInventory& inventory)
    : imagesReclaimable(inventory.unusedImageBytes()), buildCacheReclaimable(inventory.buildCache.reclaimableBytes),
      totalBytes(inventory.totalBytes())
{
    for (const auto& volume : inventory.volumes)
        if (volume.links <= 0) volumesReclaimable = docker_text::saturatingAdd(volumesReclaimable, volume.sizeBytes);
    // Untagged images without containers are gathered first, because uniqueBytes sizes them as one
    // set.
    std::vector<DockerInventory::Image> dangling;
    for (const auto& image : inventory.images)
        if (image.repository == "<none>" && image.containers <= 0) dangling.push_back(image);
    danglingImagesReclaimable = DockerInventory::uniqueBytes(dangling);
}

std::uint64_t DockerUsage::cleanableBytes() const
{
    return docker_text::saturatingAdd(imagesReclaimable, buildCacheReclaimable);
}

} // namespace korvane::devdata
