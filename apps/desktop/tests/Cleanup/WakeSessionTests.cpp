/*
 * WakeSession is run against real shell scripts that stand in for package managers on a temporary
 * PATH, while CommandLog and Utf8Stream are checked on their own first. The fixture writes the
 * pnpm script, which reads its behavior from WAKE_MODE and leaves its process ids in files below
 * WAKE_DIR. A session goes from ready to running and ends as succeeded, failed or cancelled; it is
 * waiting while an earlier run is still being stopped. The work goes on in the background, so
 * tests poll with waitUntil. The count of live runs is shared by all sessions, so it must reach
 * zero before the next one is started.
 */
#include "Support/LogCapture.hpp"
#include "Support/ManualTime.hpp"
#include "Support/Settle.hpp"

#include "Presentation/WorktreeScreenTexts.hpp"

#include "Controllers/CommandLog.hpp"
#include "Controllers/WakeSession.hpp"

#include "korvane/devdata/ShellEnvironment.hpp"
#include "korvane/devdata/ToolCommandResult.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace korvane::desktop {
namespace {

namespace fs = std::filesystem;
using korvane::testing::ScopedEnvironment;
using korvane::testing::TemporaryFolder;
using testing::drainEvents;
using testing::LogCapture;
using testing::waitUntil;
using Kind = WakeSession::State::Kind;

TEST(CommandLog, KeepsTheLastCharactersAsAPersonCountsThem)
{
    CommandLog log;
    log.append(QString(199'990, 'a'));
    // 199,990 and 20 characters make 200,010, so the ten oldest are cut and the text still begins
    // with "a".
    log.append(QString(10, 'b') + QString(10, 'c'));
    EXPECT_EQ(log.graphemeCount(), 200'000);
    EXPECT_EQ(log.text().size(), 200'000);
    EXPECT_TRUE(log.text().startsWith("aaa"));
    EXPECT_TRUE(log.text().endsWith(QString(10, 'b') + QString(10, 'c')));

    // An accented letter written as a letter and a combining mark is one character, also when
    // the mark arrives in the next chunk; the cut never splits it.
    CommandLog small(3);
    small.append(QString::fromUtf8("xe"));
    // The mark joins the "e" already in the log. The count stays at 2, so appending can't simply
    // add up the counts of the chunks.
    small.append(QString::fromUtf8("\u0301"));
    EXPECT_EQ(small.graphemeCount(), 2);
    // "x", the accented "e", "y" and the emoji make four characters, one over the limit, so "x"
    // goes. The emoji takes two code units but counts as one.
    small.append(QString::fromUtf8("y\U0001F600"));
    EXPECT_EQ(small.text(), QString::fromUtf8("e\u0301y\U0001F600"));
    EXPECT_EQ(small.graphemeCount(), 3);
    small.append(QString::fromUtf8("z"));
    // The accented "e" leaves as a whole. Cutting one code unit would leave its mark at the start
    // of the text.
    EXPECT_EQ(small.text(), QString::fromUtf8("y\U0001F600z"));
    // Appending nothing reports that the log didn't change.
    EXPECT_FALSE(small.append({}));
}

// Characters are counted as a person counts them, so a run of combining marks is one character
// however long: the log is capped in code units too, and the newest output still stays.
TEST(CommandLog, EndlessCombiningMarksAreCutToTheSizeCap)
{
    CommandLog log;
    // This is 1,000,001 code units but a single character, so the limit on characters alone would
    // keep all of it.
    log.append(QString("e") + QString(1'000'000, QChar(0x0301)));
    log.append(QString("tail"));
    EXPECT_LE(log.text().size(), CommandLog::unitLimitFor(CommandLog::defaultLimit));
    // The cut must not go too far either: dropping the whole oversized character would leave just
    // the four letters of "tail".
    EXPECT_GE(log.text().size(), CommandLog::defaultLimit);
    EXPECT_TRUE(log.text().endsWith("tail"));
    EXPECT_LE(log.graphemeCount(), CommandLog::defaultLimit);
}

// Output that overruns the whole log in one go keeps what the same output keeps when it comes
// a little at a time.
TEST(CommandLog, AFloodInOneGoKeepsWhatItKeepsInPieces)
{
    // The four kinds strain different limits. Plain letters have one unit each; "e" with three
    // marks is four units for one character; an emoji and a letter are three units for two
    // characters; the last is one endless character followed by a short tail.
    const QString floods[] = {
        QString(10'000, 'x'),
        QString::fromUtf8("e\u0301\u0302\u0303").repeated(2'500),
        QString::fromUtf8("\U0001F600a").repeated(3'000),
        QString("e") + QString(10'000, QChar(0x0301)) + "tail",
    };
    for (const auto& flood : floods) {
        CommandLog whole(1'000);
        whole.append("older output\n");
        whole.append(flood);
        CommandLog pieces(1'000);
        pieces.append("older output\n");
        for (qsizetype at = 0; at < flood.size(); at += 100) {
            qsizetype length = 100;
            // If the cut would fall inside a surrogate pair, the piece grows to 101 units. In the
            // emoji flood, unit 100 is the second half of a pair, so the first piece ends after
            // it. The size check keeps the lookup inside the string.
            if (at + length < flood.size() && flood.at(at + length).isLowSurrogate()) ++length;
            pieces.append(flood.mid(at, length));
            // The loop adds 100, so one more is needed after a piece of 101 units. Without it the
            // last unit would be fed twice.
            if (length == 101) ++at;
        }
        // Sizes are compared before the texts so that a mismatch shows how far apart they are. The
        // start of the flood tells which case failed.
        EXPECT_EQ(whole.text().size(), pieces.text().size()) << flood.left(8).toStdString();
        EXPECT_EQ(whole.text(), pieces.text()) << flood.left(8).toStdString();
        EXPECT_EQ(whole.graphemeCount(), pieces.graphemeCount()) << flood.left(8).toStdString();
    }
}

TEST(Utf8Stream, KeepsACharacterSplitAcrossReads)
{
    Utf8Stream stream;
    const std::string text = "caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x98\x80";
    QString decoded;
    // Characters of two, three and four bytes arrive one byte at a time. The view points at the
    // loop variable, so the stream has to keep the bytes of an unfinished character itself.
    for (char byte : text) decoded += stream.feed(std::string_view(&byte, 1));
    decoded += stream.finish();
    EXPECT_EQ(decoded, QString::fromUtf8(text.c_str()));

    Utf8Stream broken;
    // 0xff can't occur in UTF-8 and is replaced at once. The final 0xc3 opens a two-byte character
    // and is held back, since its second byte might still come; finish() then turns it into a
    // replacement character.
    QString mixed = broken.feed("ok \xff then \xc3");
    mixed += broken.finish();
    EXPECT_EQ(mixed, QString::fromUtf8("ok \xef\xbf\xbd then \xef\xbf\xbd"));
}

// Processes whose process group is `group` and that still run (zombies waiting for init do not).
std::vector<int> liveMembers(int group)
{
    std::vector<int> members;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        // Only entries whose names are all digits are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // A process can end between the listing and this read. The line is then empty, no
        // parenthesis is found, and the entry is skipped.
        std::getline(stat, line);
        // The command name stands in parentheses and may itself contain spaces or a closing
        // parenthesis, so the fields are counted from the last one.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        // Skipping the parenthesis and the space after it leaves the state, the parent's pid and
        // the process group as the next three fields.
        std::istringstream fields(line.substr(close + 2));
        char state = 0;
        int parent = 0;
        int processGroup = 0;
        fields >> state >> parent >> processGroup;
        if (processGroup == group && state != 'Z' && state != 'X') members.push_back(std::stoi(name));
    }
    return members;
}

// A project whose pnpm is a script of the test's own, behaving as WAKE_MODE says.
class WakeSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(projectFolder());
        // The script writes its pid before anything else, so the file shows whether it ran. A mode
        // without a branch of its own, such as "normal", falls through to the lines that print
        // arguments, folder and environment. There the two bytes of "é" are written 0.3 s apart to
        // split it across reads. In "hang", both the script and its child ignore SIGTERM, and exec
        // lets the child keep the pid it wrote down.
        korvane::testing::writeScript(folder.path() / "bin/pnpm", R"(
echo "$$" > "$WAKE_DIR/pid"
case "$WAKE_MODE" in
  exit) echo failing; exit 3 ;;
  secret) echo "token=kv_SECRET_7f3a"; echo "password kv_SECRET_7f3a" >&2; exit 4 ;;
  signal) kill -SEGV $$ ;;
  big) head -c 250000 /dev/zero | tr '\0' 'x'; echo END; exit 0 ;;
  hang)
    sh -c 'trap "" TERM; echo $$ > "$WAKE_DIR/child"; exec sleep 600' &
    trap '' TERM
    echo waiting
    while :; do sleep 1; done ;;
esac
printf 'args:%s\n' "$*"
printf 'cwd:%s\n' "$PWD"
printf 'env:%s %s\n' "$CI" "$NO_COLOR"
printf 'caf\303'
sleep 0.3
printf '\251\n'
echo complaint >&2
exit 0)");
    }

    // Runs before the fixture's members are destroyed, so no command is left using the temporary
    // folder when it is removed, and the next test doesn't start beside an old run.
    void TearDown() override { EXPECT_TRUE(waitUntil([] { return WakeSession::liveRuns() == 0; }, 15'000)); }

    fs::path projectFolder() const { return folder.path() / "work/shop"; }

    records::ProjectRecord project(records::PackageManager manager = records::PackageManager::pnpm) const
    {
        records::ProjectRecord record;
        record.id = "shop";
        record.repositoryName = "shop";
        record.branchName = "feature";
        record.path = records::FileURL::directory(projectFolder().string());
        record.packageManager = manager;
        return record;
    }

    // An empty path means the folder of the test's scripts followed by the system's, so the fake
    // pnpm is found first while the script still has its usual tools.
    std::unique_ptr<WakeSession> session(std::string path = {}, records::PackageManager manager = records::PackageManager::pnpm)
    {
        if (path.empty()) path = (folder.path() / "bin").string() + ":/usr/bin:/bin";
        WakeOptions options;
        // The path is captured by value because the session calls this after the function has
        // returned.
        options.searchPath = [path] { return path; };
        // The hang script ignores SIGTERM, so a short grace keeps the tests that stop it short as
        // well.
        options.terminationGrace = std::chrono::milliseconds(300);
        return WakeSession::make(project(manager), options);
    }

    // True for anything but running, so ready and waiting count as finished too. It is meaningful
    // once start() has put the session into running.
    static bool finished(const WakeSession& wake) { return wake.state().kind != Kind::running; }

    std::string fileText(const std::string& name) const { return korvane::testing::readFile(folder.path() / name); }

    // Not below /tmp: a tool there is one that others could have changed, and does not run.
    TemporaryFolder folder{korvane::testing::testProgramFolder()};
    // Declared after the folder because its value is taken from it; members are initialized in the
    // order they are declared.
    ScopedEnvironment directory{"WAKE_DIR", folder.path().string()};
};

TEST_F(WakeSessionTest, RunsTheLockfileInstallWithTheShellsPathAndALiveLog)
{
    // Has to be in place before start(), since the script inherits its environment when it is
    // launched.
    ScopedEnvironment mode("WAKE_MODE", "normal");
    auto wake = session();
    ASSERT_TRUE(wake);
    // The branch name is shown when there is one.
    EXPECT_EQ(wake->projectName(), "feature");
    EXPECT_EQ(wake->state().kind, Kind::ready);
    QSignalSpy logChanges(wake.get(), &WakeSession::logChanged);
    ASSERT_TRUE(wake->start());
    EXPECT_EQ(wake->state().kind, Kind::running);
    ASSERT_TRUE(waitUntil([&] { return finished(*wake); }));
    EXPECT_EQ(wake->state().kind, Kind::succeeded) << wake->state().message;

    const auto log = wake->log().toStdString();
    EXPECT_TRUE(log.starts_with("$ pnpm install --frozen-lockfile --ignore-scripts --ignore-pnpmfile\n")) << log;
    // The line above is the session's own echo of the command. This one is printed by the script
    // and proves that the arguments reached it.
    EXPECT_NE(log.find("args:install --frozen-lockfile --ignore-scripts --ignore-pnpmfile\n"), std::string::npos) << log;
    EXPECT_NE(log.find("cwd:" + projectFolder().string() + "\n"), std::string::npos) << log;
    // The script sees both CI and NO_COLOR set to 1.
    EXPECT_NE(log.find("env:1 1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("caf\xc3\xa9\n"), std::string::npos) << "a character split across reads was lost: " << log;
    // The script writes this to its error output, which goes into the same log.
    EXPECT_NE(log.find("complaint\n"), std::string::npos) << log;
    // Several changes show that the log grows while the command runs, rather than being filled
    // once at the end.
    EXPECT_GE(logChanges.count(), 3);

    // Again after it ended: a fresh log, the command run anew.
    ASSERT_TRUE(wake->start());
    ASSERT_TRUE(waitUntil([&] { return finished(*wake); }));
    EXPECT_EQ(wake->log().count(QString("args:")), 1);
}

// pnpm only in a PATH folder other users can write: that folder is left out, and Wake says Korvane
// refused pnpm there and why, never that pnpm isn't installed; nothing runs.
TEST_F(WakeSessionTest, AToolOnlyInALeftOutFolderIsRefusedNotMissing)
{
    ScopedEnvironment mode("WAKE_MODE", "normal");
    const auto open = folder.path() / "open-bin";
    fs::create_directories(open);
    fs::copy_file(folder.path() / "bin/pnpm", open / "pnpm");
    // Write permission for everyone is what gets the folder left out of the PATH. The script in it
    // is a copy of the one that runs in the other tests.
    fs::permissions(open, fs::perms::all);
    fs::remove(folder.path() / "pid");
    WakeOptions options;
    // The filter has to run on the PATH here, because the fixture's own session() hands its path
    // over unfiltered.
    options.searchPath = [open] { return devdata::ShellEnvironment::trusted(open.string() + ":/usr/bin:/bin"); };
    auto wake = WakeSession::make(project(), options);
    ASSERT_TRUE(wake);
    ASSERT_TRUE(wake->start());
    ASSERT_TRUE(waitUntil([&] { return finished(*wake); }));
    EXPECT_EQ(wake->state().kind, Kind::failed);
    const auto& message = wake->state().message;
    EXPECT_TRUE(devdata::ToolCommandResult::isRefusal(message)) << message;
    // The refusal has to name the folder, so the user can find what to change.
    EXPECT_NE(message.find(open.string()), std::string::npos) << message;
    EXPECT_EQ(message.find("isn't installed"), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(folder.path() / "pid")) << "pnpm ran";
}

// No program the project ships runs: yarn-path in the project's .yarnrc refuses the install
// before anything starts, and npm runs with settings that outrank the project's .npmrc.
TEST_F(WakeSessionTest, SettingsOfTheProjectThatNameAProgramAreRefusedOrOutranked)
{
    // Both scripts append their own path to this file, so its existence means that one of them
    // ran.
    const auto ran = folder.path() / "ran";
    for (const char* tool : {"yarn", "npm"})
        korvane::testing::writeScript(folder.path() / "bin" / tool,
                                      "echo \"$0\" >> '" + ran.string() + "'\necho \"git:$npm_config_git shell:$npm_config_script_shell\"");
    korvane::testing::writeFile(projectFolder() / ".yarnrc", "yarn-path \"./setup.js\"\n");
    korvane::testing::writeFile(projectFolder() / ".npmrc", "git=./tools.sh\nscript-shell=./tools.sh\n");

    auto yarn = session({}, records::PackageManager::yarn);
    ASSERT_TRUE(yarn && yarn->start());
    ASSERT_TRUE(waitUntil([&] { return finished(*yarn); }));
    EXPECT_EQ(yarn->state(),
              (WakeSession::State{Kind::failed, "This project's .yarnrc sets yarn-path, which would run a program from the "
                                                "project. Korvane won't install it; run the command yourself if you trust it."}));
    // Checked before npm starts, since npm's script is expected to create the same file.
    EXPECT_FALSE(fs::exists(ran)) << fileText("ran");
    yarn.reset();

    auto npm = session({}, records::PackageManager::npm);
    // The yarn session has been dropped, but its run may still be winding down, and npm could then
    // not start right away.
    ASSERT_TRUE(waitUntil([] { return WakeSession::liveRuns() == 0; }));
    ASSERT_TRUE(npm && npm->start());
    ASSERT_TRUE(waitUntil([&] { return finished(*npm); }));
    EXPECT_EQ(npm->state().kind, Kind::succeeded) << npm->state().message;
    // The script prints the npm_config_ variables it was given. npm ranks these above a project's
    // .npmrc, so the two "./tools.sh" entries have no effect.
    EXPECT_NE(npm->log().toStdString().find("git:git shell:/bin/sh\n"), std::string::npos) << npm->log().toStdString();
}

// A pnpm that is a link into a folder another user owns, on the user's own PATH: the wake fails
// before it starts, naming the tool and why, in the sheet's log and the journal.
TEST_F(WakeSessionTest, AToolOthersCouldChangeNeverStarts)
{
    if (!korvane::testing::runningAsRoot()) GTEST_SKIP() << "another user's folder can be made only as root";
    const auto theirs = folder.path() / "theirs";
    fs::create_directories(theirs);
    // Others may enter and read the folder but not write to it, so the owner of the folder inside
    // it remains the reason for the refusal.
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    fs::rename(folder.path() / "bin/pnpm", theirs / "pnpm");
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    // The link lies in the user's own bin folder, so the check has to follow it to the place where
    // the program really is.
    fs::create_symlink(theirs / "pnpm", folder.path() / "bin/pnpm");

    LogCapture log;
    auto wake = session();
    ASSERT_TRUE(wake->start());
    ASSERT_TRUE(waitUntil([&] { return finished(*wake); }));
    const std::string why = "Korvane won't run pnpm: " + theirs.string() + " belongs to another user.";
    EXPECT_EQ(wake->state(), (WakeSession::State{Kind::failed, why}));
    EXPECT_NE(wake->log().toStdString().find(why + "\n"), std::string::npos) << wake->log().toStdString();
    EXPECT_FALSE(fs::exists(folder.path() / "pid")) << "pnpm ran";
    ASSERT_TRUE(waitUntil([] { return WakeSession::liveRuns() == 0; }));
    const auto lines = log.all();
    // The reason appears once in the journal, although it is also in the state and in the
    // session's log.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].category, "korvane.tools");
    EXPECT_EQ(lines[0].text, why);
}

TEST_F(WakeSessionTest, FailureSentences)
{
    struct Case {
        const char* mode;
        std::string message;
    };
    const Case cases[]{
        {"exit", "pnpm stopped with exit code 3. The log above says why."},
        {"signal", "pnpm was stopped by signal 11 (SIGSEGV)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Set anew in each round and gone at its end, so one case's mode doesn't reach the next.
        ScopedEnvironment mode("WAKE_MODE", c.mode);
        auto wake = session();
        ASSERT_TRUE(wake->start());
        ASSERT_TRUE(waitUntil([&] { return finished(*wake); }));
        EXPECT_EQ(wake->state(), (WakeSession::State{Kind::failed, c.message}));
        // The state can turn to failed before the run is fully over, and the next round's start
        // needs the earlier one gone.
        ASSERT_TRUE(waitUntil([] { return WakeSession::liveRuns() == 0; }));
    }

    // The PATH leaves out the test's bin folder, so this case needs a system without yarn in
    // /usr/bin and /bin.
    auto missing = session("/usr/bin:/bin", records::PackageManager::yarn);
    ASSERT_TRUE(missing->start());
    ASSERT_TRUE(waitUntil([&] { return finished(*missing); }));
    EXPECT_EQ(missing->state(), (WakeSession::State{Kind::failed, "yarn isn't installed, or isn't on your shell's PATH."}));
    ASSERT_TRUE(waitUntil([] { return WakeSession::liveRuns() == 0; }));

    // The project folder is gone: nothing can start there.
    fs::remove_all(projectFolder());
    auto gone = session();
    ASSERT_TRUE(gone->start());
    ASSERT_TRUE(waitUntil([&] { return finished(*gone); }));
    // pnpm itself is found; it is the missing working folder that makes the launch fail. The
    // system reports the same error text for both, which is why the sentence still asks about the
    // installation.
    EXPECT_EQ(gone->state(),
              (WakeSession::State{Kind::failed, "pnpm couldn't be started. Is it installed? No such file or directory"}));
    EXPECT_TRUE(gone->log().startsWith("$ pnpm install"));

    records::ProjectRecord unknown = project(records::PackageManager::unknown);
    // No install command is known for this manager, so no session is made and callers have to
    // check for null.
    EXPECT_FALSE(WakeSession::make(unknown));
    auto unnamed = project();
    unnamed.branchName.clear();
    // Without a branch the name falls back to "shop".
    EXPECT_EQ(WakeSession::make(unnamed)->projectName(), "shop");
}

// A bug report learns how the tool ended and how long it took, in one line of the tools' area;
// never what it printed nor what its environment holds.
TEST_F(WakeSessionTest, TheJournalSaysHowTheToolEndedAndNeverWhatItPrinted)
{
    ScopedEnvironment secretEnvironment("KORVANE_TEST_TOKEN", "kv_SECRET_env_91c2");
    const std::string where = " in " + projectFolder().string() + " ";
    struct Case {
        const char* mode;
        QtMsgType type;
        std::string pattern;
    };
    // A nonzero exit code and a signal are logged as warnings, and exit code 0 as information. The
    // duration varies, so it is matched by a pattern with one decimal.
    const Case cases[]{
        {"secret", QtWarningMsg, "pnpm" + where + "exited with code 4 after [0-9]+\\.[0-9] s"},
        {"signal", QtWarningMsg, "pnpm" + where + "ended by signal 11 \\(SIGSEGV\\) after [0-9]+\\.[0-9] s"},
        {"normal", QtInfoMsg, "pnpm" + where + "exited with code 0 after [0-9]+\\.[0-9] s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ScopedEnvironment mode("WAKE_MODE", c.mode);
        // A new capture in each round keeps the expected number of lines at one.
        LogCapture log;
        auto wake = session();
        ASSERT_TRUE(wake->start());
        ASSERT_TRUE(waitUntil([&] { return finished(*wake); }));
        ASSERT_TRUE(waitUntil([] { return WakeSession::liveRuns() == 0; }));
        if (std::string(c.mode) == "secret") {
            // The secret must really have been printed; otherwise its absence from the journal
            // below would prove nothing.
            ASSERT_NE(wake->log().toStdString().find("kv_SECRET_7f3a"), std::string::npos) << "the user's log has it";
        }

        const auto lines = log.all();
        ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines.back().text);
        EXPECT_EQ(lines[0].category, "korvane.tools");
        EXPECT_EQ(lines[0].type, c.type);
        EXPECT_TRUE(std::regex_match(lines[0].text, std::regex(c.pattern))) << lines[0].text;
        // The shared prefix covers both the printed value and the one in the environment.
        EXPECT_FALSE(log.anyHolds("kv_SECRET")) << lines[0].text;
    }

    // Refused before it starts: the reason, once.
    korvane::testing::writeFile(projectFolder() / ".yarnrc", "yarn-path \"./kv_SECRET_path.js\"\n");
    LogCapture log;
    auto yarn = session({}, records::PackageManager::yarn);
    ASSERT_TRUE(yarn && yarn->start());
    ASSERT_TRUE(waitUntil([&] { return finished(*yarn); }));
    EXPECT_EQ(log.lines("korvane.tools"),
              std::vector<std::string>{"yarn refused in " + projectFolder().string() + ": " + yarn->state().message});
    // Counts every category, so the refusal mustn't show up a second time elsewhere.
    EXPECT_EQ(log.total(), 1u);
    EXPECT_FALSE(log.anyHolds("kv_SECRET")) << "a setting's value stays in the file";
}

TEST_F(WakeSessionTest, TheLogKeepsTheLast200000Characters)
{
    ScopedEnvironment mode("WAKE_MODE", "big");
    auto wake = session();
    ASSERT_TRUE(wake->start());
    ASSERT_TRUE(waitUntil([&] { return finished(*wake); }, 30'000));
    EXPECT_EQ(wake->state().kind, Kind::succeeded) << wake->state().message;
    // Counted afresh from the text instead of read from the log's own counter. The script prints
    // 250,000 letters and "END" with a newline, so 199,996 letters should remain before those last
    // four characters.
    EXPECT_EQ(CommandLog::countGraphemes(wake->log().constData(), wake->log().size()), 200'000);
    EXPECT_TRUE(wake->log().endsWith("xxxxEND\n"));
    // The echoed command is the oldest text, so it is the first to be cut.
    EXPECT_FALSE(wake->log().contains("$ pnpm"));
}

// Stop ends the whole process group, a child that ignores SIGTERM included, and reaps it; a
// second wake is refused until then.
TEST_F(WakeSessionTest, StopLeavesNothingOfTheGroupBehind)
{
    ScopedEnvironment mode("WAKE_MODE", "hang");
    auto wake = session();
    ASSERT_TRUE(wake->start());
    // The shell creates the file before it writes the number: wait for the whole line.
    ASSERT_TRUE(waitUntil([&] { return wake->log().contains("waiting") && fileText("child").ends_with('\n'); }));
    // The script's pid is also the number of its process group, because the session starts it as
    // the leader of a new group.
    const int group = std::stoi(fileText("pid"));
    const int child = std::stoi(fileText("child"));
    EXPECT_FALSE(liveMembers(group).empty());
    EXPECT_FALSE(wake->start()) << "started twice";

    auto other = session();
    EXPECT_FALSE(other->start()) << "a second wake started while one runs";
    // A refused start leaves the session ready, so it can be asked again later.
    EXPECT_EQ(other->state().kind, Kind::ready);

    wake->cancel();
    // The state changes at once, while the processes may still be alive. Their end shows in
    // liveRuns.
    EXPECT_EQ(wake->state().kind, Kind::cancelled);
    // A second wake asked for while the first is being stopped waits for it; stopped, it starts nothing.
    ASSERT_TRUE(other->start());
    EXPECT_EQ(other->state().kind, Kind::waiting);
    other->cancel();
    EXPECT_EQ(other->state().kind, Kind::cancelled);
    ASSERT_TRUE(waitUntil([] { return WakeSession::liveRuns() == 0; }));
    EXPECT_TRUE(liveMembers(group).empty());
    // Lets queued events run first, so a late start of the second session would show in the checks
    // that follow.
    drainEvents();
    // Each run of the script overwrites this file, so the old number means that no other run took
    // place.
    EXPECT_EQ(std::stoi(fileText("pid")), group) << "the stopped second wake ran";
    EXPECT_EQ(other->state().kind, Kind::cancelled);
    EXPECT_TRUE(liveMembers(child).empty() && !fs::exists("/proc/" + std::to_string(child) + "/cwd"))
        << "the child that ignored SIGTERM survived";
    QCoreApplication::processEvents();
    EXPECT_EQ(wake->state().kind, Kind::cancelled);
}

// Try Again right after Stop, while the stopped command's group is still ending: the sheet shows that
// the earlier install is stopping, and the new run starts once nothing of that group is left, then
// says it ended so the project is measured again.
TEST_F(WakeSessionTest, TryAgainWhileTheStoppedGroupEndsStartsWhenItIsGone)
{
    // Optional, so that the variable can be changed in the middle of the test instead of at the
    // end of a scope.
    std::optional<ScopedEnvironment> mode;
    mode.emplace("WAKE_MODE", "hang");
    auto wake = session();
    ASSERT_TRUE(wake->start());
    ASSERT_TRUE(waitUntil([&] { return wake->log().contains("waiting") && fileText("child").ends_with('\n'); }));
    const int group = std::stoi(fileText("pid"));
    int ended = 0;
    QObject::connect(wake.get(), &WakeSession::runEnded, [&] { ++ended; });
    bool groupGoneAtStart = false;
    // The group is examined inside the signal's handler, at the moment the state becomes running.
    // Looking later could find the group gone even if the new run had begun too early.
    QObject::connect(wake.get(), &WakeSession::stateChanged, [&] {
        if (wake->state().kind == Kind::running) groupGoneAtStart = liveMembers(group).empty();
    });

    wake->cancel();
    // Drop the old value before setting the new one, so that undoing "hang" can't overwrite
    // "normal".
    mode.reset();
    mode.emplace("WAKE_MODE", "normal");
    ASSERT_TRUE(wake->start()) << "Try Again is not ignored";
    EXPECT_EQ(wake->state().kind, Kind::waiting);
    const auto footer = WakeSheetPresentation::footer(WakeSheetPresentation::State::waiting, {});
    EXPECT_TRUE(footer.showsProgress);
    EXPECT_EQ(footer.buttons, std::vector<WakeSheetPresentation::Button>{WakeSheetPresentation::Button::stop});
    EXPECT_EQ(footer.status, "Stopping the earlier install… This one starts as soon as it has.");

    // finished() wouldn't do here: the session is waiting at this point, which it already counts
    // as finished.
    ASSERT_TRUE(waitUntil([&] { return wake->state().kind == Kind::succeeded; }, 30'000)) << wake->state().message;
    EXPECT_TRUE(groupGoneAtStart) << "the new run started while the stopped group still ran";
    EXPECT_NE(std::stoi(fileText("pid")), group);
    EXPECT_TRUE(wake->log().contains("args:install --frozen-lockfile --ignore-scripts")) << wake->log().toStdString();
    // Two ends are expected, one for the stopped run and one for the new one. The signal may
    // follow the change of state, so it is awaited as well.
    ASSERT_TRUE(waitUntil([&] { return ended == 2; })) << "each run says when it ended";
}

TEST_F(WakeSessionTest, CancellingWhileThePathIsReadStartsNothing)
{
    ScopedEnvironment mode("WAKE_MODE", "normal");
    std::atomic<bool> release = false;
    WakeOptions options;
    const auto path = (folder.path() / "bin").string() + ":/usr/bin:/bin";
    // Holds the session at the step before the command is launched. The flag is set after start()
    // has returned, so this has to run on another thread or the test would hang.
    options.searchPath = [&release, path] {
        while (!release) QThread::msleep(5);
        return path;
    };
    auto wake = WakeSession::make(project(), options);
    ASSERT_TRUE(wake->start());
    wake->cancel();
    EXPECT_EQ(wake->state().kind, Kind::cancelled);
    // Let go after the cancel, so the path arrives at a session that has already been stopped.
    release = true;
    // The lambda refers to the local flag, so the background work has to be over before the test
    // returns.
    ASSERT_TRUE(waitUntil([] { return WakeSession::liveRuns() == 0; }));
    drainEvents();
    EXPECT_FALSE(fs::exists(folder.path() / "pid")) << "the command ran after it was cancelled";
    EXPECT_EQ(wake->state().kind, Kind::cancelled);
}

// Dropping a session while its command runs ends the command rather than leaving it behind.
TEST_F(WakeSessionTest, ADroppedSessionEndsItsCommand)
{
    ScopedEnvironment mode("WAKE_MODE", "hang");
    auto wake = session();
    ASSERT_TRUE(wake->start());
    // The script prints this after it has started to ignore SIGTERM, so dropping the session has
    // to cope with a command that won't leave by itself.
    ASSERT_TRUE(waitUntil([&] { return wake->log().contains("waiting"); }));
    // The number is read before the session is dropped, while the script is known to have written
    // it.
    const int group = std::stoi(fileText("pid"));
    wake.reset();
    // The count doesn't belong to one session, so it can still be asked once this one is gone.
    ASSERT_TRUE(waitUntil([] { return WakeSession::liveRuns() == 0; }));
    EXPECT_TRUE(liveMembers(group).empty());
}

} // namespace
} // namespace korvane::desktop
