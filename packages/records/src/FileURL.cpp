/*
 * Implements file URLs as an absolute path plus a flag that says whether it names a directory.
 * path() and parse() both collapse repeated slashes and drop the trailing one, so the flag alone
 * remembers it and absoluteString() puts it back. Everything here works on text without looking at
 * the disk, apart from asking for the current directory when a path is relative. Dot components
 * survive until standardized() resolves them.
 */
#include "korvane/records/FileURL.hpp"

#include <unistd.h>

#include <climits>
#include <memory>

namespace korvane::records {

namespace {

// getcwd with a null buffer allocates the result itself, so it must be released with free. If it
// fails, for example because the directory was removed, the root stands in and the path stays
// absolute.
std::string currentDirectory()
{
    std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), &free);
    return cwd ? std::string(cwd.get()) : std::string("/");
}

// Collapses runs of "/" and drops a trailing "/", keeping "." and ".." as they are.
std::string cleanSlashes(std::string_view path)
{
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out.push_back(c);
    }
    // The length check keeps the root: "//" collapses to "/" and must not become empty.
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// Characters that stay as they are in a URL path. "/" is among them so that separators survive,
// while "%", "?" and "#" are not, because parse() would read them as an escape or refuse them.
bool isUnreserved(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',':
    case '-': case '.': case '/': case ':': case ';': case '=': case '@': case '_': case '~':
        return true;
    default:
        return false;
    }
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

// Works on bytes, so a multibyte character becomes several escapes: "/é b" gives "/%C3%A9%20b".
// The loop variable is unsigned so that bytes from 0x80 up index the digit table correctly.
std::string percentEncodePath(std::string_view path)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (unsigned char c : path) {
        if (isUnreserved(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 0xF]);
        }
    }
    return out;
}

// Gives nullopt for an escape that is cut short, has a non-hexadecimal digit or stands for NUL.
// "%4A" has the digits 4 and 10, which join to 0x4A, the letter "J".
std::optional<std::string> percentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        int hi = hexValue(text[i + 1]);
        int lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        char decoded = static_cast<char>((hi << 4) | lo);
        // A NUL would end the path early once it is passed to a C file function.
        if (decoded == '\0') return std::nullopt;
        out.push_back(decoded);
        // Skips the two digits; the loop's own step moves past the percent sign.
        i += 2;
    }
    return out;
}

FileURL::FileURL() : path_("/"), directory_(true) {}

// A relative path is joined to the current directory at the time of the call, and an empty one
// means that directory itself. Later changes of directory do not affect the result.
FileURL FileURL::path(std::string_view path, bool isDirectory)
{
    std::string absolute;
    if (path.empty() || path.front() != '/') {
        absolute = currentDirectory();
        if (!path.empty()) {
            absolute += '/';
            absolute += path;
        }
    } else {
        absolute = std::string(path);
    }
    // Must be read before cleanSlashes removes the trailing slash that marks a directory.
    bool trailingSlash = absolute.size() > 1 && absolute.back() == '/';
    std::string cleaned = cleanSlashes(absolute);
    return FileURL(std::move(cleaned), isDirectory || trailingSlash || cleaned == "/");
}

std::optional<FileURL> FileURL::parse(std::string_view text)
{
    constexpr std::string_view scheme = "file://";
    if (text.size() < scheme.size()) return std::nullopt;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != scheme[i]) return std::nullopt;
    }
    std::string_view rest = text.substr(scheme.size());
    auto slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    std::string_view encoded = rest.substr(slash);
    // Tested before decoding, so a raw query or fragment is refused while an escaped "%3F" still
    // becomes a "?" in the path.
    if (encoded.find_first_of("?#") != std::string_view::npos) return std::nullopt;
    auto decoded = percentDecode(encoded);
    if (!decoded) return std::nullopt;
    bool directory = decoded->size() > 1 && decoded->back() == '/';
    std::string cleaned = cleanSlashes(*decoded);
    return FileURL(std::move(cleaned), directory || cleaned == "/");
}

std::string FileURL::absoluteString() const
{
    std::string out = "file://";
    out += percentEncodePath(path_);
    if (directory_ && path_ != "/") out += '/';
    return out;
}

// The root comes first as its own component: "/a/b" gives "/", "a", "b".
std::vector<std::string> FileURL::pathComponents() const
{
    std::vector<std::string> out;
    out.emplace_back("/");
    std::size_t start = 1;
    while (start < path_.size()) {
        auto end = path_.find('/', start);
        if (end == std::string::npos) end = path_.size();
        if (end > start) out.emplace_back(path_.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string FileURL::lastPathComponent() const
{
    if (path_ == "/") return "/";
    auto slash = path_.rfind('/');
    return path_.substr(slash + 1);
}

// Resolves "." and ".." by text alone: "/a/./b/../c" becomes "/a/c". Symbolic links are not
// followed, so the result can name another place than the file system would reach. A ".." at the
// root is dropped.
FileURL FileURL::standardized() const
{
    std::vector<std::string> kept;
    auto components = pathComponents();
    // Starts at 1 to pass over the root component, which is added back as the leading slash below.
    for (std::size_t i = 1; i < components.size(); ++i) {
        const auto& c = components[i];
        if (c == ".") continue;
        if (c == "..") {
            if (!kept.empty()) kept.pop_back();
            continue;
        }
        kept.push_back(c);
    }
    std::string out;
    for (const auto& c : kept) {
        out += '/';
        out += c;
    }
    if (out.empty()) out.push_back('/');
    return FileURL(std::move(out), directory_ || kept.empty());
}

// The directory flag comes from the argument or a trailing slash in the component, not from this
// URL. A ".." in the component is kept as it is.
FileURL FileURL::appending(std::string_view component, bool isDirectory) const
{
    std::string joined = path_;
    // back() needs a non-empty path; the functions here keep at least "/".
    if (joined.back() != '/') joined += '/';
    joined += component;
    bool trailingSlash = !component.empty() && component.back() == '/';
    std::string cleaned = cleanSlashes(joined);
    return FileURL(std::move(cleaned), isDirectory || trailingSlash || cleaned == "/");
}

// The parent is a directory by definition. The root is its own parent, so a loop that climbs must
// stop there itself.
FileURL FileURL::deletingLastPathComponent() const
{
    if (path_ == "/") return FileURL("/", true);
    auto slash = path_.rfind('/');
    // For "/a" the last slash is at 0, and cutting there would leave an empty path.
    std::string parent = slash == 0 ? std::string("/") : path_.substr(0, slash);
    return FileURL(std::move(parent), true);
}

// Orders by path bytes, then puts a non-directory before a directory of the same path, so the two
// stay distinct in sorted containers.
std::strong_ordering FileURL::operator<=>(const FileURL& other) const
{
    if (auto c = path_ <=> other.path_; c != 0) return c;
    return directory_ <=> other.directory_;
}

} // namespace korvane::records
