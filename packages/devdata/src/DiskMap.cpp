/*
 * Looks up nodes of the map by path and adds up its bytes. A lookup asks the roots in turn and
 * goes down only where a node's path is a leading part of the wanted one.
 */
#include "korvane/devdata/DiskMap.hpp"

#include "ByteSums.hpp"

namespace korvane::devdata {

const DiskMapNode* DiskMapNode::node(std::string_view wanted) const
{
    if (wanted == path) return this;
    // The root "/" already ends in the separator; adding another would make "/usr" impossible to
    // find below it.
    const bool endsInSlash = !path.empty() && path.back() == '/';
    const std::size_t prefix = endsInSlash ? path.size() : path.size() + 1;
    if (wanted.size() <= prefix || wanted.substr(0, path.size()) != path || (!endsInSlash && wanted[path.size()] != '/'))
        return nullptr;
    for (const auto& child : children)
        if (const auto* found = child.node(wanted)) return found;
    return nullptr;
}

std::string GeneratedFolderFind::projectPath() const
{
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return path;
    // A folder directly below the root, such as "/build", belongs to "/" and not to an empty path.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::uint64_t DiskMap::totalBytes() const { return sumOfBytes(roots); }
std::uint64_t DiskMap::generatedBytes() const { return sumOfBytes(generated); }

const DiskMapNode* DiskMap::node(std::string_view path) const
{
    for (const auto& root : roots)
        if (const auto* found = root.node(path)) return found;
    return nullptr;
}

} // namespace korvane::devdata
