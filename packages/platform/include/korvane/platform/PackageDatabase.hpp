#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::platform {

struct InstalledPackage {
    std::string name{};
    std::string version{};
    // As the package manager estimates it; absent when it does not say.
    std::optional<std::uint64_t> installedBytes{};
    // Who makes it, as the package names its maintainer (the name without the address): many
    // programs keep their data under their maker's name, not their own.
    std::string maker{};

    bool operator==(const InstalledPackage&) const = default;
};

// The distribution's package manager, asked once per question for many packages.
class PackageDatabase {
public:
    virtual ~PackageDatabase() = default;

    // Packages whose files are on disk (removed ones that kept only their configuration are
    // not); empty when the database cannot be asked.
    virtual std::vector<InstalledPackage> installedPackages() const = 0;

    // The package that owns each of `paths` that one owns.
    virtual std::map<std::string, std::string> owners(const std::vector<std::string>& paths) const = 0;
};

// dpkg, through dpkg-query with a fixed environment and a time limit.
class DpkgPackageDatabase : public PackageDatabase {
public:
    explicit DpkgPackageDatabase(std::string dpkgQuery = "/usr/bin/dpkg-query", double timeLimitSeconds = 30);

    std::vector<InstalledPackage> installedPackages() const override;
    std::map<std::string, std::string> owners(const std::vector<std::string>& paths) const override;

    static constexpr std::string_view packageFormat =
        "${db:Status-Abbrev}\\t${Package}\\t${Version}\\t${Installed-Size}\\t${Maintainer}\\n";

    // Lines of `packageFormat` (the maintainer may be absent); Installed-Size is in KiB.
    static std::vector<InstalledPackage> parsePackages(std::string_view output);
    // Lines "package[:arch][, other]: /path"; diversion notes are passed over.
    static std::map<std::string, std::string> parseOwners(std::string_view output);

private:
    std::string dpkgQuery_;
    double timeLimit_;
};

} // namespace korvane::platform
