#include "korvane/safety/WakePlan.hpp"

#include "korvane/safety/SafetyEngineError.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <sstream>

namespace korvane::safety {

namespace json = records::json;

std::string WakePlan::displayCommand() const
{
    auto shown = [](const std::string& part) { return part.find(' ') == std::string::npos ? part : "\"" + part + "\""; };
    std::string text = shown(executable);
    for (const auto& argument : arguments) text += " " + shown(argument);
    return text;
}

json::Json WakePlan::toJSON() const
{
    return json::Json{{"executable", executable},
                      {"arguments", arguments},
                      {"workingDirectory", json::encodeURL(workingDirectory)},
                      {"scriptsEnabled", scriptsEnabled}};
}

WakePlan WakePlan::fromJSON(const json::Json& value)
{
    json::requireObject(value, "WakePlan");
    WakePlan plan;
    plan.executable = json::decodeString(json::require(value, "executable"));
    plan.arguments = json::decodeStrings(json::require(value, "arguments"));
    plan.workingDirectory = json::decodeURL(json::require(value, "workingDirectory"));
    plan.scriptsEnabled = json::decodeBool(json::require(value, "scriptsEnabled"));
    return plan;
}

WakePlan WakeCommandBuilder::make(records::PackageManager packageManager, const records::FileURL& workingDirectory,
                                  bool scriptsEnabled) const
{
    using records::PackageManager;
    WakePlan plan;
    switch (packageManager) {
    case PackageManager::npm:
        plan.executable = "npm";
        plan.arguments = {"ci"};
        break;
    case PackageManager::pnpm:
    case PackageManager::yarn:
    case PackageManager::bun:
        plan.executable = std::string(records::rawValue(packageManager));
        plan.arguments = {"install", "--frozen-lockfile"};
        break;
    case PackageManager::unknown:
        throw SafetyEngineError(SafetyEngineError::NoWakeCommand{packageManager});
    }
    if (!scriptsEnabled) {
        plan.arguments.emplace_back("--ignore-scripts");
        // A .pnpmfile.cjs is code pnpm runs during the install, scripts disabled or not.
        if (packageManager == PackageManager::pnpm) plan.arguments.emplace_back("--ignore-pnpmfile");
    }
    plan.workingDirectory = workingDirectory;
    plan.scriptsEnabled = scriptsEnabled;
    return plan;
}

namespace {

std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

std::string unquoted(std::string text)
{
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        return text.substr(1, text.size() - 2);
    return text;
}

// Settings files are small; one larger than this is not read through but refused.
constexpr std::size_t largestSettingsFile = 1 << 20;

// The text of a settings file: absent when there is none (or it is no regular file, which the
// package manager reads as none either), "too large" past the limit. Never blocks on a FIFO.
struct SettingsText {
    std::optional<std::string> text;
    bool tooLarge = false;
};

SettingsText readSettings(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return {};
    struct stat status {};
    SettingsText out;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        if (static_cast<std::size_t>(status.st_size) > largestSettingsFile) {
            out.tooLarge = true;
        } else {
            std::string text;
            char buffer[65536];
            for (;;) {
                const auto got = ::read(fd, buffer, sizeof buffer);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) break;
                text.append(buffer, static_cast<std::size_t>(got));
                if (text.size() > largestSettingsFile) {
                    out.tooLarge = true;
                    break;
                }
            }
            if (!out.tooLarge) out.text = std::move(text);
        }
    }
    ::close(fd);
    return out;
}

// The key of each setting line, comments and blank lines left out. `.npmrc` writes "key = value",
// `.yarnrc` "key value" (either may be quoted), `.yarnrc.yml` "key: value" (nested keys included,
// which only makes the check stricter).
std::vector<std::string> settingKeys(const std::string& contents, char separator)
{
    std::vector<std::string> keys;
    std::istringstream in(contents);
    std::string line;
    while (std::getline(in, line)) {
        const auto text = trimmed(line);
        if (text.empty() || text.front() == '#' || text.front() == ';') continue;
        std::string key;
        if (separator == ' ') {
            if (text.front() == '"' || text.front() == '\'') {
                const auto close = text.find(text.front(), 1);
                key = close == std::string::npos ? text : text.substr(1, close - 1);
            } else {
                key = text.substr(0, text.find_first_of(" \t"));
            }
            if (key.rfind("--", 0) == 0) key.erase(0, 2);
        } else {
            const auto at = text.find(separator);
            if (at == std::string::npos) continue;
            key = unquoted(trimmed(std::string_view(text).substr(0, at)));
            if (separator == ':' && key.rfind("- ", 0) == 0) key = unquoted(trimmed(std::string_view(key).substr(2)));
        }
        if (separator == '=') {
            std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
            // npm reads "key[]" as a list item of key.
            if (key.size() > 2 && key.compare(key.size() - 2, 2, "[]") == 0) key.resize(key.size() - 2);
        }
        keys.push_back(std::move(key));
    }
    return keys;
}

struct NamedProgramKey {
    const char* file;
    char separator;
    const char* key;
    // As the sentence names it.
    const char* shown;
};

// Keys that name a program the package manager itself starts and that no environment setting
// outranks. The rest are outranked (environment below) or switched off by the install's
// arguments (--ignore-scripts, pnpm's --ignore-pnpmfile).
std::vector<NamedProgramKey> refusedKeys(records::PackageManager packageManager)
{
    using records::PackageManager;
    switch (packageManager) {
    case PackageManager::npm:
        return {{".npmrc", '=', "node-gyp", "node-gyp="}};
    case PackageManager::yarn:
        return {{".yarnrc", ' ', "yarn-path", "yarn-path"},
                {".yarnrc.yml", ':', "yarnPath", "yarnPath"},
                {".yarnrc.yml", ':', "plugins", "plugins"},
                {".npmrc", '=', "node-gyp", "node-gyp="}};
    case PackageManager::pnpm:
    case PackageManager::bun:
    case PackageManager::unknown:
        break;
    }
    return {};
}

std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

} // namespace

WakeGuard::Environment WakeGuard::environment(records::PackageManager packageManager)
{
    // npm, pnpm and yarn 1 all take npm_config_* over any .npmrc. git is then found on the
    // tools' PATH; scripts (and the shells that would run them) stay off whatever a file says.
    Environment environment{
        {"npm_config_git", "git"},
        {"npm_config_script_shell", "/bin/sh"},
        {"npm_config_shell", "/bin/sh"},
        {"npm_config_ignore_scripts", "true"},
        // npm 6 loads this file as code when it starts.
        {"npm_config_onload_script", ""},
    };
    if (packageManager == records::PackageManager::yarn) {
        // yarn 1 and later hand the whole run to the program of yarn-path / yarnPath unless told not to.
        environment.emplace_back("YARN_IGNORE_PATH", "1");
        environment.emplace_back("YARN_ENABLE_SCRIPTS", "0");
    }
    if (packageManager == records::PackageManager::pnpm) environment.emplace_back("npm_config_ignore_pnpmfile", "true");
    return environment;
}

std::optional<std::string> WakeGuard::refusal(records::PackageManager packageManager, const std::string& projectFolder,
                                              const std::string& home)
{
    const auto keys = refusedKeys(packageManager);
    if (keys.empty()) return std::nullopt;
    const auto project = withoutTrailingSlash(projectFolder);
    const auto own = withoutTrailingSlash(home);
    // yarn reads the settings of every folder above the project as well; npm only the project's,
    // but a file above it is no more the user's than one inside it.
    for (std::string folder = project;;) {
        if (folder != own) {
            for (const auto& key : keys) {
                const auto file = (folder == "/" ? std::string() : folder) + "/" + key.file;
                const auto subject = folder == project ? "This project's " + std::string(key.file)
                                                       : "The " + std::string(key.file) + " in " + folder;
                const auto settings = readSettings(file);
                if (settings.tooLarge)
                    return subject + " is too large to check for programs it would run. Korvane won't install it; run "
                                     "the command yourself if you trust it.";
                if (!settings.text) continue;
                const auto found = settingKeys(*settings.text, key.separator);
                if (std::find(found.begin(), found.end(), key.key) == found.end()) continue;
                return subject + " sets " + key.shown +
                       ", which would run a program from the project. Korvane won't install it; run the command "
                       "yourself if you trust it.";
            }
        }
        if (folder == "/" || folder.empty()) break;
        const auto slash = folder.rfind('/');
        folder = slash == 0 ? "/" : folder.substr(0, slash);
    }
    return std::nullopt;
}

} // namespace korvane::safety
