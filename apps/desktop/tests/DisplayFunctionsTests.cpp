/*
 * Checks the text, badges and evidence shown for dates, paths, sizes, project states, Git states
 * and running processes. Most tests are tables: each row pairs an input with the exact expected
 * output, and a loop compares them, so a new case is usually just a new row. The functions are
 * called directly with their inputs. The exceptions are the home folder, which one test changes
 * through the environment, and the local time zone, which the midnight test uses to build its
 * dates.
 */
#include "Models/DisplayFunctions.hpp"
#include "Models/ProjectStateDisplay.hpp"
#include "Models/SafetySignalDisplay.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using namespace korvane::desktop;
using korvane::records::Date;
using korvane::records::FileURL;
using korvane::records::GitWorkingState;
using korvane::records::ProjectState;

namespace {

// Mid-month and mid-day, so no time zone moves it across a day or month boundary.
const Date now = Date::fromUnix(1715774400); // 2024-05-15 12:00:00 UTC

constexpr double minute = 60;
constexpr double hour = 3600;
constexpr double day = 86400;

} // namespace

TEST(DisplayFunctions, ActivityTextAtItsBoundaries)
{
    struct Case {
        // Seconds relative to now, negative for the past. The rows sit where the wording changes:
        // 59 seconds are still seconds and 60 become a minute. The longer steps follow the
        // calendar: 31 days before 15 May is 14 April, so "last month", and 366 days before is 15
        // May 2023, because the span contains 29 February 2024.
        double offset;
        const char* text;
    } cases[] = {
        {0, "now"},
        {-30, "30 seconds ago"},
        {-59, "59 seconds ago"},
        {-minute, "1 minute ago"},
        {-59 * minute, "59 minutes ago"},
        {-hour, "1 hour ago"},
        {-11 * hour, "11 hours ago"},
        {-day, "yesterday"},
        {-day - hour, "yesterday"},
        {-2 * day, "2 days ago"},
        {-6 * day, "6 days ago"},
        {-7 * day, "last week"},
        {-14 * day, "2 weeks ago"},
        {-31 * day, "last month"},
        {-366 * day, "last year"},
        {-3 * 366 * day, "3 years ago"},
        {day, "tomorrow"},
        {3 * hour, "in 3 hours"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(korvaneActivity(now.addingTimeInterval(c.offset), now), c.text) << "offset " << c.offset;
}

// Date::distantPast() stands for a date that is not known, and its text does not depend on the
// current time, so it can also be checked without passing one.
TEST(DisplayFunctions, ActivityOfUnknownDateAndAcrossMidnight)
{
    EXPECT_EQ(korvaneActivity(Date::distantPast(), now), "No activity");
    EXPECT_EQ(korvaneActivity(Date::distantPast()), "No activity");

    // A calendar counts the distance, so a few minutes across midnight stay minutes.
    std::tm local{};
    // tm_year counts from 1900 and tm_mon from 0, so this is 15 May 2024 at 00:01. mktime reads it
    // as local time, which puts the midnight where the machine's own calendar has it, and a
    // tm_isdst of -1 lets it work out summer time itself.
    local.tm_year = 124;
    local.tm_mon = 4;
    local.tm_mday = 15;
    local.tm_min = 1;
    local.tm_isdst = -1;
    const Date justAfterMidnight = Date::fromUnix(static_cast<double>(std::mktime(&local)));
    const Date justBeforeMidnight = justAfterMidnight.addingTimeInterval(-2 * minute);
    // The dates are 23:59 and 00:01, on different calendar days, yet the text is not "yesterday".
    EXPECT_EQ(korvaneActivity(justBeforeMidnight, justAfterMidnight), "2 minutes ago");
}

// The home folder must match up to the end of a path component: "/home/meg" and "/home/me-old"
// begin with the same characters but are other folders. A trailing slash survives as "~/". An
// empty home shortens nothing, although every path begins with an empty string.
TEST(DisplayFunctions, CompactPathShortensOnlyTheHomeFolderAndItsContents)
{
    struct Case {
        const char* path;
        const char* home;
        const char* text;
    } cases[] = {
        {"/home/me", "/home/me", "~"},
        {"/home/me/", "/home/me", "~/"},
        {"/home/me/src/app", "/home/me", "~/src/app"},
        {"/home/meg/x", "/home/me", "/home/meg/x"},
        {"/home/me-old", "/home/me", "/home/me-old"},
        {"/srv/data", "/home/me", "/srv/data"},
        {"/home", "/home/me", "/home"},
        {"/home/me/x", "", "/home/me/x"},
    };
    for (const auto& c : cases) EXPECT_EQ(compactHomePath(c.path, c.home), c.text) << c.path << " in " << c.home;
}

TEST(DisplayFunctions, CompactPathReadsTheHomeFolderOnEveryCall)
{
    const char* saved = std::getenv("HOME");
    // Copied before the first setenv, because the pointer from getenv may no longer be valid once
    // the variable changes.
    const std::string original = saved ? saved : "";
    setenv("HOME", "/tmp/korvane-home", 1);
    EXPECT_EQ(korvaneCompactPath(FileURL::directory("/tmp/korvane-home/repo")), "~/repo");
    // The same path now stays whole, which would fail if the first home folder had been
    // remembered.
    setenv("HOME", "/tmp/other-home", 1);
    EXPECT_EQ(korvaneCompactPath(FileURL::directory("/tmp/korvane-home/repo")), "/tmp/korvane-home/repo");
    EXPECT_EQ(korvaneCompactPath(FileURL::directory("/tmp/other-home")), "~");
    // The environment belongs to the whole process, so a changed HOME would reach the tests that
    // run later.
    setenv("HOME", original.c_str(), 1);
}

// Units are powers of 1,000: 1,500,000 bytes are 1.5 MB, where steps of 1,024 would give 1.43.
// 1,234,567,890 bytes are 1.2345… GB and are cut to two decimals. Zero and one have wording of
// their own.
TEST(DisplayFunctions, ByteTextWritesZeroAsZeroKB)
{
    EXPECT_EQ(byteText(0), "0 KB");
    EXPECT_EQ(byteText(1), "1 byte");
    EXPECT_EQ(byteText(1'500'000), "1.5 MB");
    EXPECT_EQ(byteText(1'234'567'890), "1.23 GB");
}

TEST(DisplayFunctions, StateBadgesAndTitles)
{
    struct Case {
        ProjectState state;
        const char* title;
        const char* symbol;
        KVDynamicColor tint;
    } cases[] = {
        {ProjectState::active, "Active", "bolt.fill", KVColor::active},
        {ProjectState::recent, "Recent", "clock", KVColor::recent},
        {ProjectState::dormant, "Dormant", "moon.zzz.fill", KVColor::accent},
        {ProjectState::protected_, "Protected", "lock.shield", KVColor::protected_},
        {ProjectState::locked, "In use", "lock.fill", KVColor::warning},
        {ProjectState::hibernated, "Hibernated", "moon.zzz", KVColor::hibernated},
    };
    // Title and badge come from separate functions, so a new state needs an entry in both.
    for (const auto& c : cases) {
        EXPECT_EQ(title(c.state), c.title);
        EXPECT_EQ(badge(c.state), (ProjectStateBadge{c.tint, c.symbol})) << c.title;
    }
}

// A badge needs both a true second argument and a state other than clean; either one missing gives
// nullopt. The reason carried by an unknown state goes into the detail text unchanged.
TEST(DisplayFunctions, GitRowBadge)
{
    EXPECT_EQ(rowBadge(GitWorkingState::dirty(), false), std::nullopt);
    EXPECT_EQ(rowBadge(GitWorkingState::unknown("x"), false), std::nullopt);
    EXPECT_EQ(rowBadge(GitWorkingState::clean(), true), std::nullopt);
    EXPECT_EQ(rowBadge(GitWorkingState::dirty(), true),
              (SafetyBadge{"Uncommitted changes", KVColor::warning, "pencil.circle",
                           "Uncommitted changes \u2014 cleaning generated folders won't touch them."}));
    EXPECT_EQ(rowBadge(GitWorkingState::unknown("index locked"), true),
              (SafetyBadge{"Git status unknown", KVColor::protected_, "questionmark.circle",
                           "Couldn't read Git status: index locked"}));
    // An empty reason still gives a badge, whose detail then ends after the colon and the space.
    EXPECT_EQ(rowBadge(GitWorkingState::unknown(""), true)->detail, "Couldn't read Git status: ");
}

// Outside a worktree the state is ignored, so dirty and clean give the same neutral line. Unlike
// the row badge, a clean worktree has something to say here, and the warning ends without a full
// stop.
TEST(DisplayFunctions, GitEvidence)
{
    using Kind = SafetyEvidence::Kind;
    struct Case {
        bool isGitWorktree;
        GitWorkingState state;
        SafetyEvidence evidence;
    } cases[] = {
        {false, GitWorkingState::dirty(), {Kind::neutral, "Not a Git worktree"}},
        {false, GitWorkingState::clean(), {Kind::neutral, "Not a Git worktree"}},
        {true, GitWorkingState::clean(), {Kind::good, "No uncommitted changes"}},
        {true, GitWorkingState::dirty(),
         {Kind::warning, "Uncommitted changes \u2014 cleaning generated folders won't touch them"}},
        {true, GitWorkingState::unknown("timed out"), {Kind::unknown, "Couldn't read Git status: timed out"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SafetyEvidence::git(c.isGitWorktree, c.state), c.evidence) << c.evidence.text;
}

TEST(DisplayFunctions, ProcessSummaryOrdersByPidAndJoinsWithAnd)
{
    // summary() accepts a type declared inside this test, so it is generic over the process type.
    // The working directory is the same in each row and never appears in the text.
    struct Process {
        std::int32_t pid;
        std::string name;
        std::string workingDirectory;
    };
    struct Case {
        // Pids are ordered as numbers: 12, 45, 300, where an order by text would put 300 before
        // 45. Commas separate the names except before the last, which gets "and" alone. An empty
        // list leaves just the opening words.
        std::vector<Process> processes;
        const char* text;
    } cases[] = {
        {{}, "In use by "},
        {{{7, "node", "/p"}}, "In use by node (pid 7)"},
        {{{9, "vite", "/p"}, {3, "node", "/p"}}, "In use by node (pid 3) and vite (pid 9)"},
        {{{300, "c", "/p"}, {12, "a", "/p"}, {45, "b", "/p"}}, "In use by a (pid 12), b (pid 45) and c (pid 300)"},
        // Equal pids keep their given order.
        {{{5, "second", "/p"}, {1, "first", "/p"}, {5, "third", "/p"}},
         "In use by first (pid 1), second (pid 5) and third (pid 5)"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProcessUsageDisplay::summary(c.processes), c.text);
}
