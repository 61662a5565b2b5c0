#include "korvane/safety/EntryType.hpp"

#include <sys/stat.h>

namespace korvane::safety {

EntryType entryType(const models::FileURL& url)
{
    struct stat info {};
    if (lstat(url.path().c_str(), &info) != 0) return EntryType::missing;
    if (S_ISDIR(info.st_mode)) return EntryType::directory;
    if (S_ISLNK(info.st_mode)) return EntryType::symbolicLink;
    return EntryType::file;
}

} // namespace korvane::safety
