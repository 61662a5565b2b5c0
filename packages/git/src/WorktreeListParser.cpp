/*
 * Turns the NUL-separated output of a worktree listing into entries. An empty piece closes a
 * record, and finishRecord then reduces the collected lines to one entry or none. The lines are
 * views into the caller's output, so only the finished entries own their text.
 */
#include "korvane/git/WorktreeListParser.hpp"

namespace korvane::git::WorktreeListParser {

namespace {

constexpr std::string_view worktreePrefix = "worktree ";
constexpr std::string_view branchPrefix = "branch refs/heads/";

void finishRecord(std::vector<std::string_view>& lines, std::size_t& records, std::vector<WorktreeListEntry>& entries)
{
    if (lines.empty()) return;
    // Taken before the count goes up, and bare records count too: after a bare first record, the
    // second gets an entry with isMain false.
    bool isMain = records == 0;
    ++records;

    bool bare = false;
    const std::string_view* worktree = nullptr;
    const std::string_view* branch = nullptr;
    for (const auto& line : lines) {
        if (line == "bare") bare = true;
        if (!worktree && line.starts_with(worktreePrefix)) worktree = &line;
        if (!branch && line.starts_with(branchPrefix)) branch = &line;
    }
    if (!bare && worktree) {
        entries.push_back({records::FileURL::directory(worktree->substr(worktreePrefix.size())),
                           branch ? std::string(branch->substr(branchPrefix.size())) : std::string("HEAD"), isMain});
    }
    lines.clear();
}

} // namespace

std::vector<WorktreeListEntry> parse(std::string_view output)
{
    std::vector<WorktreeListEntry> entries;
    std::vector<std::string_view> lines;
    std::size_t records = 0;
    std::size_t start = 0;
    for (;;) {
        auto end = output.find('\0', start);
        std::string_view piece = output.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (piece.empty())
            finishRecord(lines, records, entries);
        else
            lines.push_back(piece);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // Closes a last record that no empty piece ended; after one that did, lines is empty and
    // nothing happens.
    finishRecord(lines, records, entries);
    return entries;
}

} // namespace korvane::git::WorktreeListParser
