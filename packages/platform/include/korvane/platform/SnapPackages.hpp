#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvane::platform {

// One installed snap.
struct SnapPackage {
    std::string name{};
    // The target of "<mount>/<name>/current".
    std::string revision{};
    // "<files>/<name>_<revision>.snap", the file that holds the snap.
    std::string snapFile{};
    std::optional<std::string> version{};
    // "app" unless meta/snap.yaml names another (base, core, kernel, gadget, snapd, os).
    std::string type = "app";

    bool operator==(const SnapPackage&) const = default;
};

// The snaps with a current revision, sorted by name; nothing when the folder cannot be listed.
std::vector<SnapPackage> snapPackages(const std::string& mountFolder = "/snap",
                                      const std::string& filesFolder = "/var/lib/snapd/snaps");

} // namespace korvane::platform
