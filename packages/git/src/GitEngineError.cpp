/*
 * Turns an error case and its details into the sentence shown to the user, once, when the error is
 * built.
 */
#include "korvane/git/GitEngineError.hpp"

namespace korvane::git {

namespace {

// What text holds depends on the case: the finished message for commandFailed, the command for
// timedOut, undecodableOutput and outputTooLarge. The two folder cases use the folder instead, and
// the others have fixed sentences.
std::string describe(GitEngineError::Case c, const std::string& text, const records::FileURL& folder)
{
    using Case = GitEngineError::Case;
    switch (c) {
    case Case::commandFailed: return text;
    case Case::invalidRepository: return "Not a Git repository: " + folder.path();
    case Case::unreadableRoot: return "Korvane could not read the selected folder: " + folder.path();
    case Case::timedOut: return "Git took too long to answer (`" + text + "`), so Korvane stopped it.";
    case Case::undecodableOutput: return "Git returned output Korvane couldn\u2019t read as text (`" + text + "`).";
    case Case::executableUnavailable: return "The git executable could not be started.";
    case Case::gitUnavailable:
        return "Git wasn\u2019t found on this computer. Install Git with your system\u2019s package manager "
               "(for example `sudo apt install git`), then scan again.";
    case Case::unsafeFilterDriver:
        return "This repository defines a filter Korvane can\u2019t safely disable, so its changes weren\u2019t checked.";
    case Case::tooManyFilterDrivers:
        return "This repository defines more filters than Korvane can switch off, so its changes weren\u2019t checked.";
    case Case::outputTooLarge:
        return "Git answered with more than Korvane reads (`" + text + "`), so Korvane stopped it.";
    }
    return text;
}

} // namespace

// description_ is built from the members because the parameters have been moved from by then. It
// must therefore stay declared after case_, text_ and folder_, as members are initialized in order
// of declaration.
GitEngineError::GitEngineError(Case c, std::string text, records::FileURL folder)
    : case_(c), text_(std::move(text)), folder_(std::move(folder)), description_(describe(case_, text_, folder_))
{
}

} // namespace korvane::git
