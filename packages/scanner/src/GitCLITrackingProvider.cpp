/*
 * Runs Git commands in a folder through runner_ and turns their output into three answers: where
 * the folder sits in a working tree, how many tracked files its entries hold, and which entries
 * the ignore rules cover. A query runs its command, checks the exit status, then parses the output
 * and matches it to the names asked about. The listings are checked strictly: one that is cut
 * short, or leaves an asked entry unexplained, throws GitEngineError rather than passing for
 * "nothing tracked". The static overloads at the end work on text alone, so the member queries
 * hand them output to count or match.
 */
#include "korvane/scanner/GitCLITrackingProvider.hpp"

#include "korvane/git/GitEngineError.hpp"
#include "korvane/records/Text.hpp"
#include "korvane/platform/DirectoryWalker.hpp"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

namespace korvane::scanner {

using git::GitEngineError;
using git::GitResult;
using safety::WorkingTreeLocation;

namespace {

// Given to each command separately, so a query that runs two listings has this limit twice.
constexpr double gitTimeout = 20;

std::string trimmed(std::string_view text)
{
    // A fixed ASCII set: unlike isspace, it doesn't vary with the locale and is defined for
    // negative chars, such as the bytes of UTF-8 text.
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

// Git's own words win; the fallback is used when stderr is empty or holds nothing but whitespace.
GitEngineError failure(const GitResult& result, const std::string& fallback)
{
    auto text = trimmed(result.stderr);
    return GitEngineError::commandFailed(text.empty() ? fallback : text);
}

std::optional<std::string> realPath(const std::string& path)
{
    // With a null buffer realpath allocates the result with malloc, so it has to be released with
    // free, which the unique_ptr does on both ways out.
    std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

std::string parentOf(const std::string& path)
{
    auto slash = path.rfind('/');
    // "/a/b" gives "/a", and "/a" gives "/". The root is its own parent, which is what ends the
    // climb in gitEntryInFolderOrAncestors.
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

// The root already ends in a slash: "/" and ".git" must give "/.git", not "//.git".
std::string joined(const std::string& folder, const std::string& name) { return folder == "/" ? "/" + name : folder + "/" + name; }

// A ".git" in the folder or above it, whatever Git thinks of it.
std::optional<std::string> gitEntryInFolderOrAncestors(const records::FileURL& folder)
{
    // Starting from the real path makes the climb follow the physical parents, not those of a
    // link. A folder that can't be resolved is climbed by its standardized path instead.
    std::string current = realPath(folder.path()).value_or(folder.standardized().path());
    while (true) {
        struct stat info {};
        // lstat also finds a ".git" that is a dangling link, and works in a folder that may be
        // entered but not listed.
        if (lstat(joined(current, ".git").c_str(), &info) == 0) return joined(current, ".git");
        // The listing catches other spellings, such as ".Git", on a case-sensitive file system. A
        // folder that can't be listed is passed over and the climb goes on.
        if (auto names = platform::directoryEntryNames(current))
            for (const auto& name : *names)
                if (name.size() == 4 && records::lowercased(name) == ".git") return joined(current, name);
        std::string parent = parentOf(current);
        if (parent == current) return std::nullopt;
        current = parent;
    }
}

// "src/a.c" gives "src" and "build/" gives "build". Without a slash find returns npos, which
// substr clamps, so "README" comes back whole.
std::string_view firstComponent(std::string_view path) { return path.substr(0, path.find('/')); }

int octalDigit(unsigned char c) { return c >= '0' && c <= '7' ? c - '0' : -1; }

GitEngineError garbled() { return GitEngineError::commandFailed("Git\u2019s list of files was cut short or garbled."); }

// The tags `ls-files -t` gives.
bool isListingTag(char tag) { return std::string_view("HSMRCK?").find(tag) != std::string_view::npos; }

// The path is a view into the listing's text, so the GitResult that holds the text must outlive
// the record.
struct ListedRecord {
    char tag = 0; // 0 for a listing without tags
    std::string_view path;
};

// The records of a -z listing. One that doesn't end on a record boundary was cut (or its
// separators were lost or changed), and a record outside every asked name answers something not
// asked: either way nothing of it is believed.
std::vector<ListedRecord> listedRecords(std::string_view output, const std::vector<std::string>& entryNames, bool tagged)
{
    std::vector<ListedRecord> listed;
    // No output is a well-formed listing of nothing; whether that is believable is for the caller
    // to check against the entries on disk.
    if (output.empty()) return listed;
    // This also guarantees that the search for a separator in the loop below finds one, so end is
    // never npos there.
    if (output.back() != '\0') throw garbled();
    std::set<std::string> asked;
    // The pathspecs ignore case, so Git may answer "Build/x" when "build" was asked; both sides
    // are compared in lower case.
    for (const auto& name : entryNames) asked.insert(records::lowercased(name));
    for (std::size_t start = 0; start < output.size();) {
        const auto end = output.find('\0', start);
        ListedRecord record{0, output.substr(start, end - start)};
        start = end + 1;
        if (tagged) {
            // The shortest valid record is a tag, a space and one character of path. "H src/a.c"
            // becomes tag 'H' and path "src/a.c".
            if (record.path.size() < 3 || record.path[1] != ' ' || !isListingTag(record.path[0])) throw garbled();
            record.tag = record.path[0];
            record.path.remove_prefix(2);
        }
        // The emptiness test matters for untagged listings, where two separators in a row give an
        // empty record; a tagged one has at least one character left here.
        if (record.path.empty() || !asked.count(records::lowercased(std::string(firstComponent(record.path)))))
            throw garbled();
        listed.push_back(record);
    }
    return listed;
}

// Restores the NUL-terminated form that the static trackedFileCounts reads, so that both queries
// count by the same rule.
std::string joinedRecords(const std::vector<ListedRecord>& listed)
{
    std::string paths;
    for (const auto& record : listed) {
        paths.append(record.path);
        paths.push_back('\0');
    }
    return paths;
}

} // namespace

WorkingTreeLocation GitCLITrackingProvider::workingTreeLocation(const records::FileURL& folder) const
{
    GitResult result = runner_.execute({"rev-parse", "--show-toplevel"}, folder, gitTimeout, isCancelled_);
    if (result.status == 0) {
        std::string top = result.stdout;
        // Exactly the one newline Git adds is removed. A folder's name may itself end in
        // whitespace, so trimmed would be wrong here.
        if (!top.empty() && top.back() == '\n') top.pop_back();
        auto resolvedTop = top.empty() ? std::nullopt : realPath(top);
        auto resolvedFolder = realPath(folder.path());
        if (!resolvedTop || !resolvedFolder)
            throw GitEngineError::commandFailed("Git reported a repository location Korvane couldn\u2019t resolve.");
        // Both sides are real paths; otherwise a top level reached through a link would look like
        // a folder inside the working tree.
        return *resolvedTop == *resolvedFolder ? WorkingTreeLocation::topLevel : WorkingTreeLocation::insideWorkingTree;
    }
    // Git uses status 128 for fatal errors in general, so the message has to tell "no repository"
    // from the rest. The match is on the English text; any other wording ends in the throw below.
    if (result.status == 128 && result.stderr.find("not a git repository (or any") != std::string::npos) {
        // Git gives the same message for a ".git" it finds but can't use. The folder counts as
        // outside a repository only when no such entry exists up to the root.
        auto entry = gitEntryInFolderOrAncestors(folder);
        if (!entry) return WorkingTreeLocation::notInRepository;
        throw GitEngineError::commandFailed("Git couldn't read the repository at " + *entry + ".");
    }
    throw failure(result, "Git couldn't locate this folder's repository.");
}

namespace {

// Only folders, files and links show in Git's listings at all.
bool listable(const records::FileURL& folder, const std::string& name)
{
    struct stat info {};
    const std::string path = joined(folder.standardized().path(), name);
    // lstat judges a link as a link, wherever it points. An entry that has vanished fails the call
    // and is not listable, so its absence from a listing is no error.
    return lstat(path.c_str(), &info) == 0 && (S_ISDIR(info.st_mode) || S_ISREG(info.st_mode) || S_ISLNK(info.st_mode));
}

// "literal" turns wildcards off, so a name such as "a[1]" matches itself, and "icase" lets other
// spellings match. The arguments must already end in "--", as the names are simply appended.
std::vector<std::string> withPathspecs(std::vector<std::string> arguments, const std::vector<std::string>& entryNames)
{
    for (const auto& name : entryNames) arguments.push_back(":(literal,icase)" + name);
    return arguments;
}

} // namespace

std::map<std::string, std::int64_t> GitCLITrackingProvider::trackedFileCounts(const records::FileURL& folder,
                                                                             const std::vector<std::string>& entryNames) const
{
    // Without a pathspec Git would list the whole folder, so an empty request must not reach it.
    if (entryNames.empty()) return {};
    // Untracked entries are listed too ("?", folders whole), so every entry Git can list shows
    // somewhere: one left out means the answer isn't whole (an empty answer included), never
    // that nothing in it is tracked.
    GitResult result = runner_.execute(
        withPathspecs({"ls-files", "-z", "-t", "-c", "-o", "--directory", "--"}, entryNames), folder, gitTimeout,
        isCancelled_);
    if (result.status != 0) throw failure(result, "Git couldn\u2019t list the tracked files.");
    const auto listed = listedRecords(result.stdout, entryNames, true);
    std::set<std::string> seen;
    std::vector<ListedRecord> tracked;
    for (const auto& record : listed) {
        seen.insert(records::lowercased(std::string(firstComponent(record.path))));
        if (record.tag != '?') tracked.push_back(record);
    }
    // An asked entry that exists on disk but appears under no tag means an incomplete listing. A
    // vanished entry or a socket may be absent and keeps a count of 0.
    for (const auto& name : entryNames)
        if (!seen.count(records::lowercased(name)) && listable(folder, name)) throw garbled();
    return trackedFileCounts(joinedRecords(tracked), entryNames);
}

// Each asked name ends up in one of four ways: tracked in this spelling, undecided, ignored, or
// plainly not ignored. The counts cover all asked names; undecided ones are left for the caller to
// settle with ignoredEntryNames.
GitCLITrackingProvider::TrackedAndIgnored
GitCLITrackingProvider::trackedAndIgnoredEntryNames(const records::FileURL& folder,
                                                    const std::vector<std::string>& entryNames) const
{
    TrackedAndIgnored answer;
    if (entryNames.empty()) return answer;
    // Tracked entries come tagged (H, S or M, once per index entry, as a plain listing has
    // them) and untracked ones that no ignore rule excludes as "?", folders whole. Ignored ones
    // come from a second listing, by name: an entry counts as ignored only where Git lists it as
    // such, never because the first listing left it out. An asked entry Git tracks nothing of
    // in this spelling but does in another is what check-ignore asks about.
    GitResult result = runner_.execute(
        withPathspecs({"ls-files", "-z", "-t", "-c", "-o", "--exclude-standard", "--directory", "--"}, entryNames),
        folder, gitTimeout, isCancelled_);
    if (result.status != 0) throw failure(result, "Git couldn\u2019t list the tracked files.");
    GitResult ignoredResult = runner_.execute(
        withPathspecs({"ls-files", "-z", "-o", "-i", "--exclude-standard", "--directory", "--"}, entryNames), folder,
        gitTimeout, isCancelled_);
    if (ignoredResult.status != 0) throw failure(ignoredResult, "Git couldn\u2019t read the ignore rules.");

    std::vector<ListedRecord> tracked;
    // Exact and lowercased names are kept apart on purpose. If "build" is asked and Git tracks
    // "Build/x", the name is missing from the first set but present in the second, which makes it
    // undecided.
    std::set<std::string> trackedFirsts;
    std::set<std::string> trackedLowercased;
    std::set<std::string> shown;
    for (const auto& record : listedRecords(result.stdout, entryNames, true)) {
        std::string first(firstComponent(record.path));
        if (record.tag == '?') {
            shown.insert(first);
        } else {
            tracked.push_back(record);
            trackedLowercased.insert(records::lowercased(first));
            trackedFirsts.insert(std::move(first));
        }
    }
    std::set<std::string> listedIgnored;
    std::set<std::string> holdingIgnored;
    for (const auto& record : listedRecords(ignoredResult.stdout, entryNames, false)) {
        std::string_view path = record.path;
        // A folder ignored whole is listed as "build/", and must lose its slash to equal the asked
        // "build". "src/out/" still has a slash afterwards, so it marks "src" as holding something
        // ignored, not as ignored itself.
        if (path.back() == '/') path.remove_suffix(1);
        if (path.find('/') == std::string_view::npos) listedIgnored.insert(std::string(path));
        holdingIgnored.insert(std::string(firstComponent(record.path)));
    }
    answer.counts = trackedFileCounts(joinedRecords(tracked), entryNames);
    for (const auto& name : entryNames) {
        // Tracked in this very spelling: check-ignore passes it over too. Tracked in another
        // spelling only: whether it does depends on the repository's core.ignoreCase.
        if (trackedFirsts.count(name)) continue;
        if (trackedLowercased.count(records::lowercased(name)) || !listable(folder, name)) {
            answer.undecided.push_back(name);
            continue;
        }
        // A folder whose sole content is an ignored "src/a.log" is neither shown nor ignored, yet
        // it is in holdingIgnored: a valid answer, and "src" is reported as not ignored.
        const bool ignored = listedIgnored.count(name) > 0;
        const bool isShown = shown.count(name) > 0;
        // Both shown and ignored, or neither shown nor holding anything ignored: the answers
        // don't agree with each other, so neither is believed.
        if ((isShown && ignored) || (!isShown && !holdingIgnored.count(name))) throw garbled();
        if (ignored) answer.ignored.insert(name);
    }
    return answer;
}

std::set<std::string> GitCLITrackingProvider::ignoredEntryNames(const records::FileURL& folder,
                                                                const std::vector<std::string>& entryNames) const
{
    if (entryNames.empty()) return {};
    // The "--" keeps a name that starts with a dash from being read as an option.
    std::vector<std::string> arguments{"check-ignore", "--"};
    arguments.insert(arguments.end(), entryNames.begin(), entryNames.end());
    GitResult result = runner_.execute(arguments, folder, gitTimeout, isCancelled_);
    // check-ignore exits with 1 when none of the paths is ignored, which is an answer and not a
    // failure.
    if (result.status != 0 && result.status != 1) throw failure(result, "Git couldn\u2019t read the ignore rules.");
    return ignoredEntryNames(result.stdout, entryNames);
}

std::map<std::string, std::int64_t> GitCLITrackingProvider::trackedFileCounts(std::string_view nulSeparatedPaths,
                                                                             const std::vector<std::string>& entryNames)
{
    std::map<std::string, std::int64_t> counts;
    std::map<std::string, std::vector<std::string>> namesByLowercased;
    for (const auto& name : entryNames) {
        // The guard drops repeated names: a duplicate in namesByLowercased would make each file
        // found by the lowercase lookup count twice.
        if (counts.emplace(name, 0).second) namesByLowercased[records::lowercased(name)].push_back(name);
    }
    std::size_t start = 0;
    while (start < nulSeparatedPaths.size()) {
        auto end = nulSeparatedPaths.find('\0', start);
        // A last path without a separator still counts; strictness about the ending belongs to
        // listedRecords.
        if (end == std::string_view::npos) end = nulSeparatedPaths.size();
        std::string_view path = nulSeparatedPaths.substr(start, end - start);
        start = end + 1;
        if (path.empty()) continue;
        std::string first(firstComponent(path));
        // On a case-sensitive file system "Build" and "build" are two folders: a file tracked
        // under one spelling is not counted for its twin.
        if (auto exact = counts.find(first); exact != counts.end()) {
            exact->second += 1;
            continue;
        }
        // No asked name has this exact spelling, so the file counts for every one that differs in
        // case alone. With "Build" and "BUILD" asked, "build/a.o" adds 1 to both.
        if (auto same = namesByLowercased.find(records::lowercased(first)); same != namesByLowercased.end())
            for (const auto& name : same->second) counts[name] += 1;
    }
    return counts;
}

std::set<std::string> GitCLITrackingProvider::ignoredEntryNames(std::string_view checkIgnoreOutput,
                                                                const std::vector<std::string>& entryNames)
{
    std::set<std::string> ignored;
    std::size_t start = 0;
    while (start < checkIgnoreOutput.size()) {
        auto end = checkIgnoreOutput.find('\n', start);
        if (end == std::string_view::npos) end = checkIgnoreOutput.size();
        std::string line(checkIgnoreOutput.substr(start, end - start));
        start = end + 1;
        if (line.empty()) continue;
        // Git quotes a name that itself contains a quote, so a leading quote here marks the quoted
        // form.
        if (line.front() == '"') {
            auto decoded = unquoted(line);
            if (!decoded) throw GitEngineError::commandFailed("Git printed a quoted path Korvane couldn\u2019t decode.");
            line = std::move(*decoded);
        }
        const std::string* match = nullptr;
        for (const auto& name : entryNames)
            if (name == line) match = &name;
        if (!match) {
            // An accented letter may be one code point or a letter plus a combining mark. When no
            // name matches byte for byte, comparing composed forms accepts either.
            const std::string composed = records::canonicalComposed(line);
            for (const auto& name : entryNames)
                if (records::canonicalComposed(name) == composed) {
                    match = &name;
                    break;
                }
        }
        if (!match) throw GitEngineError::commandFailed("Git reported an ignore result Korvane didn\u2019t ask for.");
        // The asked spelling goes into the set, not Git's, so the caller can look its own names
        // up.
        ignored.insert(*match);
    }
    return ignored;
}

std::optional<std::string> GitCLITrackingProvider::unquoted(std::string_view quoted)
{
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
    const std::string_view body = quoted.substr(1, quoted.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\') {
            out.push_back(body[i]);
            continue;
        }
        // Moves from the backslash to the character it escapes; a backslash at the very end
        // escapes nothing and makes the text invalid.
        if (++i >= body.size()) return std::nullopt;
        switch (body[i]) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case 'a': out.push_back('\a'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'v': out.push_back('\v'); break;
        default: {
            auto c = static_cast<unsigned char>(body[i]);
            // An octal escape has three digits, and a first digit of at most 3 keeps it within a
            // byte. "\303" is 3*64 + 0*8 + 3 = 195, the first byte of a two-byte UTF-8 character.
            if (c < '0' || c > '3' || i + 2 >= body.size()) return std::nullopt;
            int second = octalDigit(static_cast<unsigned char>(body[i + 1]));
            int third = octalDigit(static_cast<unsigned char>(body[i + 2]));
            if (second < 0 || third < 0) return std::nullopt;
            out.push_back(static_cast<char>((c - '0') * 64 + second * 8 + third));
            // Steps to the last digit; the loop's own increment then moves past it.
            i += 2;
        }
        }
    }
    // One character may span several escapes, so validity can be judged only once all the bytes
    // are together.
    if (!records::isValidUTF8(out)) return std::nullopt;
    return out;
}

} // namespace korvane::scanner
