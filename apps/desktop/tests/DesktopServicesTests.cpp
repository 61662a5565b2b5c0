/*
 * Checks how the application hands work to the desktop around it: showing files in the file
 * manager, starting a terminal in a project folder, and asking for folders through the portal or a
 * dialog. The D-Bus tests each start a private bus, put a fake service on it or leave it out, and
 * connect the code under test separately, so the user's own desktop isn't involved. Answers arrive
 * through callbacks, so a test stores them in an optional or a flag and waits for it with
 * waitUntil(). The terminal tests run small stub scripts that record how they were started. The
 * dialog test drives Qt's own file dialog directly.
 */
#include "Controllers/WorkspaceActions.hpp"
#include "Services/FolderChooser.hpp"
#include "Services/ItemRevealer.hpp"
#include "Services/TerminalLauncher.hpp"
#include "Support/ManualTime.hpp"
#include "Support/DesktopServiceFakes.hpp"
#include "Support/PrivateBus.hpp"

#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <filesystem>

namespace korvane::desktop {
namespace {

namespace fs = std::filesystem;
using records::FileURL;
using korvane::testing::readFile;
using korvane::testing::TemporaryFolder;
using korvane::testing::writeFile;
using korvane::testing::writeScript;
using testing::FakeFileChooserPortal;
using testing::FakeFileManager;
using testing::PrivateBus;
using testing::waitUntil;

// A macro and not a function, because GTEST_SKIP() returns from the function it stands in and so
// has to expand in the test body itself. Without a running bus the test is skipped with the bus's
// own explanation.
#define REQUIRE_BUS(bus) \
    if (!(bus).isRunning()) GTEST_SKIP() << (bus).problem().toStdString()

// Uses the revealer's own conversion to URLs, which suits tests about which items are shown. The
// escaping itself is checked against spelled-out text in the next test.
QString uriOf(const std::string& path) { return FileManagerRevealer::fileUrl(path).toString(QUrl::FullyEncoded); }

TEST(FileManagerRevealer, AsksTheFileManagerForOneWindowSelectingEveryItem)
{
    PrivateBus bus;
    REQUIRE_BUS(bus);
    FakeFileManager fileManager(bus.connect());
    TemporaryFolder trash;
    writeFile(trash / "files/build", "x");
    writeFile(trash / "files/with space & 100%", "y");
    std::vector<QUrl> opened;
    // Stands in for opening a folder, which the revealer does when no file manager answers. It
    // reports success, so only the `opened` list can show that it was called by mistake.
    FileManagerRevealer revealer(bus.connect(), [&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });

    QObject context;
    std::optional<bool> shown;
    revealer.reveal({trash / "files/build", trash / "files/with space & 100%"}, &context, [&](bool s) { shown = s; });

    ASSERT_TRUE(waitUntil([&] { return shown.has_value(); }));
    EXPECT_TRUE(*shown);
    // One recorded call holding two addresses is what makes it one window with both items
    // selected, rather than a window for each. In the address a space becomes %20 and the percent
    // sign %25, while the ampersand stays as it is.
    ASSERT_EQ(fileManager.shownItems.size(), 1u);
    EXPECT_EQ(fileManager.shownItems[0],
              (QStringList{"file://" + QString::fromStdString(trash / "files/build"),
                           "file://" + QString::fromStdString(trash / "files/with%20space%20&%20100%25")}));
    EXPECT_TRUE(opened.empty()) << "no fallback while the file manager answers";
}

// No fake file manager is put on the bus, so the reveal has to fall back. The two items have
// different parents, and just the first one's folder, "files", is opened. The loop runs with an
// opener that succeeds and one that fails, since the callback has to pass on that result.
TEST(FileManagerRevealer, WithoutAFileManagerOpensTheFirstItemsFolder)
{
    PrivateBus bus;
    REQUIRE_BUS(bus);
    TemporaryFolder trash;
    for (bool opens : {true, false}) {
        SCOPED_TRACE(opens);
        std::vector<QUrl> opened;
        FileManagerRevealer revealer(bus.connect(), [&](const QUrl& url) {
            opened.push_back(url);
            return opens;
        });
        QObject context;
        std::optional<bool> shown;
        revealer.reveal({trash / "files/a", trash / "elsewhere/b"}, &context, [&](bool s) { shown = s; });
        ASSERT_TRUE(waitUntil([&] { return shown.has_value(); }));
        EXPECT_EQ(*shown, opens);
        EXPECT_EQ(opened, std::vector{QUrl::fromLocalFile(QString::fromStdString(trash / "files"))});
    }
}

TEST(WorkspaceActions, ShowsOnlyTheItemsStillInTheTrash)
{
    PrivateBus bus;
    REQUIRE_BUS(bus);
    FakeFileManager fileManager(bus.connect());
    TemporaryFolder trash;
    writeFile(trash / "files/node_modules.2/x", "x");
    // A link whose target doesn't exist is still an item in the trash. The expected list below
    // includes it, so the test for presence must look at the link itself and not follow it.
    fs::create_symlink(trash / "nowhere", trash / "files/dangling");
    auto revealer = std::make_shared<FileManagerRevealer>(bus.connect(), [](const QUrl&) { return false; });
    WorkspaceActions actions(revealer, std::make_shared<ProcessTerminalLauncher>());
    QObject context;

    std::optional<WorkspaceActions::TrashReveal> result;
    // Two of the four are there: the folder node_modules.2 and the link. The plain node_modules
    // was never created, which makes sure a similar name isn't taken for it.
    actions.showInTrash({FileURL::directory(trash / "files/node_modules"), FileURL::directory(trash / "files/node_modules.2"),
                         FileURL::path(trash / "files/gone"), FileURL::path(trash / "files/dangling")},
                        &context, [&](WorkspaceActions::TrashReveal r) { result = r; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, WorkspaceActions::TrashReveal::shown);
    ASSERT_EQ(fileManager.shownItems.size(), 1u);
    EXPECT_EQ(fileManager.shownItems[0], (QStringList{uriOf(trash / "files/node_modules.2"), uriOf(trash / "files/dangling")}));

    for (const auto& urls : {std::vector<FileURL>{}, std::vector{FileURL::path(trash / "files/gone")}}) {
        // Cleared before each question; otherwise waitUntil() would return at once with the answer
        // to the previous one.
        result.reset();
        actions.showInTrash(urls, &context, [&](WorkspaceActions::TrashReveal r) { result = r; });
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        EXPECT_EQ(*result, WorkspaceActions::TrashReveal::nothingLeft);
    }
    EXPECT_EQ(fileManager.shownItems.size(), 1u) << "no window for nothing";

    // Items there, but nothing can show them: not reported as shown.
    PrivateBus empty;
    // A second bus with no file manager on it, together with an opener that returns false, leaves
    // no way to show the folder.
    REQUIRE_BUS(empty);
    WorkspaceActions unshown(std::make_shared<FileManagerRevealer>(empty.connect(), [](const QUrl&) { return false; }),
                             std::make_shared<ProcessTerminalLauncher>());
    result.reset();
    unshown.showInTrash({FileURL::directory(trash / "files/node_modules.2")}, &context,
                        [&](WorkspaceActions::TrashReveal r) { result = r; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, WorkspaceActions::TrashReveal::notShown);
}

// Terminals on a search path of the test's own; each stub writes where it started and with what.
struct StubTerminals {
    // Terminals below /tmp would be ones that others could swap.
    TemporaryFolder root{korvane::testing::testProgramFolder()};
    // Initialised from `root`, so it has to stay declared after it.
    std::string bin = root / "bin";
    StubTerminals() { fs::create_directories(bin); }
    // The script writes its working folder, then the number of arguments, then the arguments, one
    // to a line. Started in /p without arguments it leaves "/p", "0". pwd -P gives the folder with
    // links resolved. The return value is the path of the script.
    std::string add(const std::string& name)
    {
        const std::string record = root / ("record-" + name);
        return writeScript(bin + "/" + name, "pwd -P > '" + record + "'\nprintf '%s\\n' \"$#\" \"$@\" >> '" + record + "'");
    }
    std::string record(const std::string& name) const { return root / ("record-" + name); }
};

TEST(TerminalLauncher, FindsTheFirstTerminalPresent)
{
    StubTerminals stubs;
    stubs.add("kitty");
    stubs.add("xterm");
    stubs.add("my-term");
    // Two decoys with the names of terminals: a file that can't be executed and a folder. Neither
    // may be chosen, though both sit on the search path.
    writeFile(stubs.bin + "/konsole", "not executable");
    fs::create_directory(stubs.bin + "/gnome-terminal");
    const std::string path = "relative/bin:" + stubs.bin;
    struct Case {
        std::string name;
        std::optional<std::string> terminal;
        std::optional<TerminalApplication> expected;
    };
    // The expected results show the order of choice: a $TERMINAL that names a usable program wins,
    // by bare name or absolute path. One that is absent, holds several words or is a relative path
    // is passed over, and the search goes on to kitty, which comes ahead of xterm.
    const std::vector<Case> cases{
        {"the known list in order", std::nullopt, TerminalApplication{"kitty", stubs.bin + "/kitty"}},
        {"$TERMINAL by name", "xterm", TerminalApplication{"xterm", stubs.bin + "/xterm"}},
        {"$TERMINAL by path", stubs.bin + "/my-term", TerminalApplication{"my-term", stubs.bin + "/my-term"}},
        {"$TERMINAL not present", "wezterm", TerminalApplication{"kitty", stubs.bin + "/kitty"}},
        {"$TERMINAL is not split into words", "xterm -e sh", TerminalApplication{"kitty", stubs.bin + "/kitty"}},
        {"$TERMINAL relative path", "bin/xterm", TerminalApplication{"kitty", stubs.bin + "/kitty"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(findTerminal(c.terminal, path), c.expected);
    }
    // With nothing to find on the path the result is empty, not a default name.
    EXPECT_FALSE(findTerminal(std::nullopt, "relative:" + (stubs.root / "empty")));

    // Called without arguments, findTerminal() takes both values from the environment. xterm is
    // set because kitty would be found anyway, so the result proves that the variable was read.
    korvane::testing::ScopedEnvironment terminal("TERMINAL", "xterm");
    korvane::testing::ScopedEnvironment searchPath("PATH", stubs.bin);
    EXPECT_EQ(findTerminal(), (TerminalApplication{"xterm", stubs.bin + "/xterm"}));

    // A terminal someone else could have changed would run as the user: the next one serves.
    fs::permissions(stubs.bin + "/kitty", fs::perms::others_write, fs::perm_options::add);
    EXPECT_EQ(findTerminal(std::nullopt, path), (TerminalApplication{"xterm", stubs.bin + "/xterm"}));
    // Naming the terminal outright doesn't lift the condition: kitty is passed over here as well.
    EXPECT_EQ(findTerminal("kitty", path), (TerminalApplication{"xterm", stubs.bin + "/xterm"}));
}

TEST(TerminalLauncher, StartsTheTerminalDirectlyInTheProjectFolder)
{
    StubTerminals stubs;
    const auto kitty = stubs.add("kitty");
    // A name a shell would act on.
    const std::string project = stubs.root / "web $(touch pwned); `touch pwned2` 'app'";
    fs::create_directories(project);
    records::ProjectRecord record;
    record.path = FileURL::directory(project);
    // No connection of this name was opened, so the revealer holds an unconnected one. Starting a
    // terminal doesn't need the bus, and the test therefore runs without it.
    WorkspaceActions actions(std::make_shared<FileManagerRevealer>(QDBusConnection("korvane-no-bus")), std::make_shared<ProcessTerminalLauncher>());

    // An empty optional means the start succeeded; a failure would come back as a message.
    EXPECT_EQ(actions.openTerminal(record, {"kitty", kitty}), std::nullopt);

    // The stub writes its record in two steps, the folder first and the count after it. Waiting
    // for the line with 0 keeps the test from reading a half-written file.
    ASSERT_TRUE(waitUntil([&] { return readFile(stubs.record("kitty")).find("\n0\n") != std::string::npos; }));
    EXPECT_EQ(readFile(stubs.record("kitty")), project + "\n0\n") << "the project as working folder, no arguments";
    // Had a shell read the folder's name, its touch commands would have run and left files like
    // these behind.
    EXPECT_FALSE(fs::exists(stubs.root / "pwned"));
    EXPECT_FALSE(fs::exists(project + "/pwned"));
    EXPECT_FALSE(fs::exists(project + "/pwned2"));
}

TEST(TerminalLauncher, SaysWhyItCouldNotOpen)
{
    StubTerminals stubs;
    const auto kitty = stubs.add("kitty");
    const std::string project = stubs.root / "project";
    fs::create_directories(project);
    ProcessTerminalLauncher launcher;

    // Removed after its path was taken, as when a terminal is uninstalled between being found and
    // being started.
    fs::remove(kitty);
    auto deleted = launcher.open(FileURL::directory(project), {"kitty", kitty});
    ASSERT_TRUE(deleted);
    // The part after the colon is only required not to be empty, so its wording isn't pinned down
    // here.
    EXPECT_EQ(deleted->rfind("Couldn't open kitty: ", 0), 0u) << *deleted;
    EXPECT_GT(deleted->size(), std::string("Couldn't open kitty: ").size()) << *deleted;

    const auto xterm = stubs.add("xterm");
    // Trouble with the folder is told apart from trouble with the terminal: the message names the
    // folder and gives the system's reason, one for a missing path and another for a plain file.
    EXPECT_EQ(launcher.open(FileURL::directory(stubs.root / "gone"), {"xterm", xterm}),
              "Couldn't open xterm: " + (stubs.root / "gone") + ": No such file or directory");
    writeFile(stubs.root / "file", "x");
    EXPECT_EQ(launcher.open(FileURL::directory(stubs.root / "file"), {"xterm", xterm}),
              "Couldn't open xterm: " + (stubs.root / "file") + ": Not a directory");
    // The stub would have left a record had it run, so its absence shows that a bad folder stops
    // the launch and the terminal doesn't open somewhere else.
    EXPECT_FALSE(fs::exists(stubs.record("xterm")));
}

TEST(FolderChooser, AsksThePortalForSeveralFolders)
{
    PrivateBus bus;
    REQUIRE_BUS(bus);
    FakeFileChooserPortal portal(bus.connect());
    // Three answers for three rules: a plain folder, one with an escaped space and a trailing
    // slash, and an address that isn't a file. The last is dropped, and the second comes out as
    // "/home/me/My Code".
    portal.answer = {"file:///home/me/Projects", "file:///home/me/My%20Code/", "https://example.com/not-a-folder"};
    int fallbacks = 0;
    DesktopFolderChooser chooser(bus.connect(), [&](const FolderChoice&, QObject*, FolderChooser::Done) { ++fallbacks; });

    QObject context;
    std::optional<std::vector<FileURL>> chosen;
    chooser.chooseFolders(FolderChoice::additional(FileURL::directory("/home/me/src")), &context,
                          [&](std::vector<FileURL> folders) { chosen = std::move(folders); });

    ASSERT_TRUE(waitUntil([&] { return chosen.has_value(); }));
    EXPECT_EQ(*chosen, (std::vector{FileURL::directory("/home/me/Projects"), FileURL::directory("/home/me/My Code")}));
    EXPECT_EQ(fallbacks, 0);
    ASSERT_EQ(portal.requests.size(), 1u);
    const auto& request = portal.requests[0];
    EXPECT_EQ(request.title, "Add folders to scan");
    EXPECT_EQ(request.options.value("directory"), QVariant(true));
    EXPECT_EQ(request.options.value("multiple"), QVariant(true));
    EXPECT_EQ(request.options.value("accept_label"), QVariant(QString("Add")));
    // The 12 characters of the path and the NUL after them make 13 bytes. The explicit length is
    // needed because the QByteArray constructor would otherwise stop before the NUL.
    EXPECT_EQ(request.options.value("current_folder").toByteArray(), QByteArray("/home/me/src", 13))
        << "a path with its terminating NUL";
}

TEST(FolderChooser, DismissingThePortalChoosesNothingAndAFailedPortalFallsBack)
{
    PrivateBus bus;
    REQUIRE_BUS(bus);
    FakeFileChooserPortal portal(bus.connect());
    std::vector<FolderChoice> fallbacks;
    DesktopFolderChooser chooser(bus.connect(), [&](const FolderChoice& choice, QObject*, FolderChooser::Done done) {
        fallbacks.push_back(choice);
        done({FileURL::directory("/from/dialog")});
    });
    QObject context;

    // The first code stands for a user who dismissed the portal. That is an answer in itself, an
    // empty list, so no dialog may open after it.
    portal.responseCode = 1;
    std::optional<std::vector<FileURL>> chosen;
    chooser.chooseFolders(FolderChoice::root(std::nullopt), &context, [&](auto folders) { chosen = folders; });
    ASSERT_TRUE(waitUntil([&] { return chosen.has_value(); }));
    EXPECT_TRUE(chosen->empty());
    EXPECT_TRUE(fallbacks.empty());
    EXPECT_EQ(portal.requests.back().title, "Choose your projects folders");
    // A choice of root folders without a start folder leaves these two options out altogether
    // instead of sending them empty.
    EXPECT_FALSE(portal.requests.back().options.contains("accept_label"));
    EXPECT_FALSE(portal.requests.back().options.contains("current_folder"));

    // This code means that the portal failed without the user having decided, so the same choice
    // goes on to the dialog, unchanged.
    portal.responseCode = 2;
    chosen.reset();
    chooser.chooseFolders(FolderChoice::root(std::nullopt), &context, [&](auto folders) { chosen = folders; });
    ASSERT_TRUE(waitUntil([&] { return chosen.has_value(); }));
    EXPECT_EQ(*chosen, std::vector{FileURL::directory("/from/dialog")});
    ASSERT_EQ(fallbacks.size(), 1u);
    EXPECT_EQ(fallbacks[0], FolderChoice::root(std::nullopt));
}

TEST(FolderChooser, WithoutAPortalTheDialogIsUsed)
{
    PrivateBus bus;
    REQUIRE_BUS(bus);
    std::vector<FolderChoice> fallbacks;
    DesktopFolderChooser chooser(bus.connect(), [&](const FolderChoice& choice, QObject*, FolderChooser::Done done) {
        fallbacks.push_back(choice);
        // An empty list still has to reach the caller. The test therefore waits on a flag and
        // doesn't look at the folders.
        done({});
    });
    QObject context;
    bool answered = false;
    chooser.chooseFolders(FolderChoice::additional(std::nullopt), &context, [&](auto) { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_EQ(fallbacks, std::vector{FolderChoice::additional(std::nullopt)});
}

TEST(FolderChooser, NoAnswerReachesAContextThatIsGone)
{
    PrivateBus bus;
    REQUIRE_BUS(bus);
    FakeFileChooserPortal portal(bus.connect());
    portal.answer = {"file:///home/me/Projects"};
    DesktopFolderChooser chooser(bus.connect());
    bool answered = false;
    {
        // Lives only for this block, so it is destroyed before the test starts waiting for the
        // portal. The callback must then be dropped, as the objects it would touch may be gone
        // too.
        QObject context;
        chooser.chooseFolders(FolderChoice::root(std::nullopt), &context, [&](auto) { answered = true; });
    }
    // Confirms that the first question did reach the portal. Without this the test would also pass
    // if nothing had been asked at all.
    ASSERT_TRUE(waitUntil([&] { return portal.requests.size() == 1; }));
    // A second question with a living context: the portal answers in order, so once this answer is
    // in, the first one has been handled too.
    QObject living;
    bool secondAnswered = false;
    chooser.chooseFolders(FolderChoice::root(std::nullopt), &living, [&](auto) { secondAnswered = true; });
    ASSERT_TRUE(waitUntil([&] { return secondAnswered; }));
    EXPECT_EQ(portal.requests.size(), 2u);
    EXPECT_FALSE(answered);
}

TEST(FolderChooser, TheDialogTakesSeveralFoldersAndShowsTheMessage)
{
    TemporaryFolder root;
    for (const char* folder : {"a", "b", "c"}) fs::create_directories(root.path() / folder);
    std::optional<std::vector<FileURL>> chosen;
    QObject context;
    DesktopFolderChooser::chooseWithDialog(FolderChoice::additional(FileURL::directory(root.path().string())), &context,
                                           [&](std::vector<FileURL> folders) { chosen = std::move(folders); });

    // chooseWithDialog() hands nothing back here, so the dialog is picked out of the application's
    // top-level windows by its object name.
    QFileDialog* dialog = nullptr;
    for (auto* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "folder-chooser" && widget->isVisible()) dialog = qobject_cast<QFileDialog*>(widget);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "Add folders to scan");
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Add");
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_EQ(dialog->directory().absolutePath(), QString::fromStdString(root.path().string()));
    auto* message = dialog->findChild<QLabel*>("folder-chooser-message");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), "Korvane only scans folders you explicitly choose.");
    // "listView" here and "fileNameEdit" below are object names inside Qt's own dialog. They exist
    // only while the native dialog is switched off, which was checked above.
    auto* list = dialog->findChild<QAbstractItemView*>("listView");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);

    // Two folders typed as the dialog writes a multiple selection.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(name);
    name->setText("\"a\" \"c\"");
    // accept() is protected in QFileDialog, so it is called by name through the meta-object
    // system.
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_TRUE(waitUntil([&] { return chosen.has_value(); }));
    // "b" exists but wasn't typed, so the result is the selection and not the whole content of the
    // folder.
    EXPECT_EQ(*chosen, (std::vector{FileURL::directory(root / "a"), FileURL::directory(root / "c")}));

    // No start folder: the dialog opens at home, not wherever the process was started. Dismissed:
    // nothing chosen.
    chosen.reset();
    // Points home at "b", a folder that differs from both the earlier start folder and the
    // process's working folder, so the directory check can tell them apart. It stays set until the
    // test ends.
    korvane::testing::ScopedEnvironment home{"HOME", root / "b"};
    DesktopFolderChooser::chooseWithDialog(FolderChoice::root(std::nullopt), &context,
                                           [&](std::vector<FileURL> folders) { chosen = std::move(folders); });
    // The first dialog may still exist after being accepted, and the visibility test passes over
    // it. If no dialog were open, nothing would be rejected and the wait below would fail.
    for (auto* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "folder-chooser" && widget->isVisible()) {
            auto* shown = qobject_cast<QFileDialog*>(widget);
            EXPECT_EQ(shown->directory().absolutePath(), QString::fromStdString(root / "b"));
            shown->reject();
        }
    ASSERT_TRUE(waitUntil([&] { return chosen.has_value(); }));
    EXPECT_TRUE(chosen->empty());
}

} // namespace
} // namespace korvane::desktop
