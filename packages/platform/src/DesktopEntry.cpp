/*
 * Turns the .desktop files below a list of data folders into entries, and works out which program
 * an entry's command line starts. desktopEntries passes its folders in order to collect, which
 * walks subfolders and shares one set of ids across them all, so the first readable file with an
 * id wins. Files go through readDesktopEntry to DesktopEntry::parse, which undoes the key-file
 * escapes. program() then splits the stored command with desktopExecArguments, which handles the
 * second layer, the quoting, and so expects text already unescaped.
 */
#include "korvane/platform/DesktopEntry.hpp"

#include "TextFile.hpp"

#include "korvane/platform/DirectoryWalker.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <unordered_set>

namespace korvane::platform {

namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The string escapes of the key-file format.
std::string unescaped(std::string_view value)
{
    // One pass from left to right, so an escaped backslash can't start another escape: \\s gives
    // \s, not a backslash and a space. An unknown escape such as \; keeps both characters, and so
    // does a lone backslash at the end.
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out.push_back(value[i]);
            continue;
        }
        switch (value[++i]) {
        case 's': out.push_back(' '); break;
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case 'r': out.push_back('\r'); break;
        case '\\': out.push_back('\\'); break;
        default:
            out.push_back('\\');
            out.push_back(value[i]);
        }
    }
    return out;
}

bool isBaseName(std::string_view path, std::string_view name)
{
    auto slash = path.rfind('/');
    return (slash == std::string_view::npos ? path : path.substr(slash + 1)) == name;
}

// Subfolder names become part of the id: applications/kde/foo.desktop gets "kde-foo.desktop".
void collect(const std::string& folder, const std::string& idPrefix, std::unordered_set<std::string>& seen,
             std::vector<DesktopEntry>& out, int depth)
{
    auto names = directoryEntryNames(folder);
    // stat below follows links, so a link back to a parent folder would recurse without end but
    // for this limit.
    if (!names || depth > 8) return;
    // Makes the winner independent of directory order when two files give one id: a/b.desktop and
    // a-b.desktop both become "a-b.desktop", and the folder "a" sorts first.
    std::sort(names->begin(), names->end());
    for (const auto& name : *names) {
        if (name.empty() || name.front() == '.') continue;
        const std::string path = folder + "/" + name;
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) continue;
        if (S_ISDIR(status.st_mode)) {
            collect(path, idPrefix + name + "-", seen, out, depth + 1);
            continue;
        }
        constexpr std::string_view suffix = ".desktop";
        if (!S_ISREG(status.st_mode) || name.size() <= suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        std::string id = idPrefix + name;
        if (seen.count(id)) continue;
        // The id is recorded only after a successful read, so an unreadable file doesn't hide one
        // with the same id in a later folder. Hidden entries are recorded and returned like
        // others, and do hide later ones.
        if (auto entry = readDesktopEntry(path, id)) {
            seen.insert(id);
            out.push_back(std::move(*entry));
        }
    }
}

} // namespace

DesktopEntry DesktopEntry::parse(std::string_view text)
{
    DesktopEntry entry;
    bool inMainGroup = false;
    std::unordered_set<std::string> keysSeen;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        auto line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        std::string key(trimmed(line.substr(0, equals)));
        // Duplicate keys are invalid; the first one is kept.
        if (!keysSeen.insert(key).second) continue;
        // Trimming comes before unescaping, so a space written as \s at either end of the value
        // survives.
        std::string value = unescaped(trimmed(line.substr(equals + 1)));
        if (key == "Type") entry.type = value;
        else if (key == "Name") entry.name = value;
        else if (key == "Exec") entry.exec = value;
        else if (key == "TryExec") entry.tryExec = value;
        else if (key == "NoDisplay") entry.noDisplay = value == "true";
        else if (key == "Hidden") entry.hidden = value == "true";
        else if (key == "X-Flatpak" && !value.empty()) entry.flatpakID = value;
        else if (key == "X-SnapInstanceName" && !value.empty()) entry.snapInstanceName = value;
    }
    return entry;
}

// For "env -u LANG A=1 /usr/bin/app %U" the loop skips -u with LANG, then A=1, and gives
// /usr/bin/app. Skipping an option's word can move the index past the end, which the last check
// turns into an absent result.
std::optional<std::string> DesktopEntry::program() const
{
    if (tryExec && !tryExec->empty()) return tryExec;
    if (!exec) return std::nullopt;
    auto arguments = desktopExecArguments(*exec);
    std::size_t i = 0;
    if (i < arguments.size() && isBaseName(arguments[i], "env")) {
        ++i;
        while (i < arguments.size() && !arguments[i].empty() &&
               (arguments[i].front() == '-' || arguments[i].find('=') != std::string::npos)) {
            const auto& option = arguments[i++];
            // These name a variable or a folder in the next word.
            if (option == "-u" || option == "--unset" || option == "-C" || option == "--chdir") ++i;
        }
    }
    if (i < arguments.size() && !arguments[i].empty()) return arguments[i];
    return std::nullopt;
}

std::vector<std::string> desktopExecArguments(std::string_view exec)
{
    std::vector<std::string> out;
    std::string current;
    bool inWord = false;
    bool quoted = false;
    // True while the word holds nothing but field codes: "%U" is dropped whole, while "--file=%f"
    // stays as "--file=" and a quoted empty string stays as an empty argument.
    bool onlyFieldCode = false;
    auto finish = [&] {
        if (inWord && !onlyFieldCode) out.push_back(current);
        current.clear();
        inWord = false;
        onlyFieldCode = false;
    };
    for (std::size_t i = 0; i < exec.size(); ++i) {
        char c = exec[i];
        if (quoted) {
            if (c == '"') quoted = false;
            else if (c == '\\' && i + 1 < exec.size()) current.push_back(exec[++i]);
            // A literal "%" is written "%%" inside quotes too, as launchers read it.
            else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') current.push_back(exec[++i]);
            else current.push_back(c);
            continue;
        }
        if (c == ' ' || c == '\t') {
            finish();
            continue;
        }
        if (!inWord) onlyFieldCode = c == '%';
        inWord = true;
        if (c == '"') {
            quoted = true;
            onlyFieldCode = false;
        } else if (c == '%' && i + 1 < exec.size()) {
            char code = exec[++i];
            if (code == '%') {
                current.push_back('%');
                onlyFieldCode = false;
            }
        } else {
            current.push_back(c);
            onlyFieldCode = false;
        }
    }
    finish();
    return out;
}

std::optional<DesktopEntry> readDesktopEntry(const std::string& path, std::string id)
{
    auto text = readTextFile(path);
    if (!text) return std::nullopt;
    auto entry = DesktopEntry::parse(*text);
    entry.id = std::move(id);
    entry.path = path;
    return entry;
}

std::vector<DesktopEntry> desktopEntries(const std::vector<std::string>& dataFolders)
{
    std::vector<DesktopEntry> out;
    std::unordered_set<std::string> seen;
    for (const auto& folder : dataFolders) {
        // An empty name would otherwise lead to /applications at the root.
        if (folder.empty()) continue;
        collect(folder + "/applications", "", seen, out, 0);
    }
    return out;
}

} // namespace korvane::platform
