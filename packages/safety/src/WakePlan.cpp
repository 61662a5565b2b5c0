#include "korvane/safety/WakePlan.hpp"

#include "korvane/safety/SafetyEngineError.hpp"

#include "korvane/platform/FileInfo.hpp"
#include "korvane/platform/Paths.hpp"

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

namespace {

std::optional<std::string> absoluteValue(const WakeGuard::Environment& environment, std::string_view name)
{
    for (const auto& [key, value] : environment)
        if (key == name && !value.empty() && value.front() == '/') return value;
    return std::nullopt;
}

// Corepack's store as the user's own settings place it: a relative one would be found from the
// project's folder.
std::string corepackHome(const WakeGuard::Environment& inherited)
{
    if (auto own = absoluteValue(inherited, "COREPACK_HOME")) return *own;
    if (auto cache = absoluteValue(inherited, "XDG_CACHE_HOME")) return *cache + "/node/corepack";
    return withoutTrailingSlash(absoluteValue(inherited, "HOME").value_or(platform::homeDirectory())) +
           "/.cache/node/corepack";
}

} // namespace

WakeGuard::Environment WakeGuard::environment(records::PackageManager packageManager, const Environment& inherited)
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
    // Corepack's links (`corepack enable`) stand in for yarn, pnpm and npm. Its .corepack.env in
    // the project could name the store it runs "installed" package managers from, the project's
    // own; values set here outrank that file in any case, and it is not read at all. The version
    // of the project's packageManager field is still fetched, from the user's registry into the
    // user's store, never from an address the project gives, and package.json is left as it is.
    environment.emplace_back("COREPACK_ENV_FILE", "0");
    environment.emplace_back("COREPACK_HOME", corepackHome(inherited));
    environment.emplace_back("COREPACK_ENABLE_UNSAFE_CUSTOM_URLS", "0");
    environment.emplace_back("COREPACK_ENABLE_AUTO_PIN", "0");
    return environment;
}

namespace {

constexpr std::string_view yourself = " Korvane won't install it; run the command yourself if you trust it.";

// How a refusal names a settings file: the project's own, or one in a folder above it.
std::string settingsSubject(const std::string& folder, const std::string& project, std::string_view name)
{
    return folder == project ? "This project's " + std::string(name) : "The " + std::string(name) + " in " + folder;
}

std::string tooLargeRefusal(const std::string& subject)
{
    return subject + " is too large to check for programs it would run." + std::string(yourself);
}

std::string runsAProgramRefusal(const std::string& subject, std::string_view key)
{
    return subject + " sets " + std::string(key) + ", which would run a program from the project." + std::string(yourself);
}

} // namespace

namespace {

// A version manager's file that makes a tool a program at a path the file names, rather than a
// version the manager installed for the user: asdf's and mise's `path:` versions, a path in a
// .nvmrc or .node-version (which mise and fnm read too), mise's environment that sources a
// script or puts a folder on the PATH, volta's tool keys in package.json.
struct ToolPathSetting {
    std::string file;
    std::string tool;
    // The path as the file writes it; empty for a setting that runs a program by itself.
    std::string path;
    std::string key;
};

bool looksLikePath(std::string_view value)
{
    return value.rfind("path:", 0) == 0 || value.rfind('/', 0) == 0 || value.rfind("./", 0) == 0 ||
           value.rfind("../", 0) == 0 || value.rfind('~', 0) == 0 || value == "." || value == "..";
}

std::string pathOf(std::string_view value)
{
    return std::string(value.rfind("path:", 0) == 0 ? value.substr(5) : value);
}

std::string withoutComment(std::string_view line)
{
    return trimmed(line.substr(0, line.find('#')));
}

std::optional<ToolPathSetting> toolVersionsPath(const std::string& file, const std::string& contents)
{
    std::istringstream in(contents);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(withoutComment(line));
        std::string tool;
        if (!(words >> tool)) continue;
        for (std::string version; words >> version;)
            if (looksLikePath(version)) return ToolPathSetting{file, tool, pathOf(version), {}};
    }
    return std::nullopt;
}

std::optional<ToolPathSetting> nodeVersionPath(const std::string& file, const std::string& contents)
{
    std::istringstream in(contents);
    for (std::string line; std::getline(in, line);) {
        const auto version = withoutComment(line);
        if (version.empty()) continue;
        if (looksLikePath(version)) return ToolPathSetting{file, "node", pathOf(version), {}};
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<ToolPathSetting> miseConfigPath(const std::string& file, const std::string& contents)
{
    std::istringstream in(contents);
    for (std::string line; std::getline(in, line);) {
        const auto text = withoutComment(line);
        const auto equals = text.find('=');
        if (equals == std::string::npos) continue;
        const auto key = unquoted(trimmed(std::string_view(text).substr(0, equals)));
        const auto value = trimmed(std::string_view(text).substr(equals + 1));
        // `_.source = "./setup.sh"` runs a script; `_.path` puts the project's folder first on the PATH.
        if (key == "_.source" || key == "_.path" || key == "_") return ToolPathSetting{file, {}, {}, key};
        for (const char quote : {'"', '\''}) {
            const auto at = value.find(std::string(1, quote) + "path:");
            if (at == std::string::npos) continue;
            const auto end = value.find(quote, at + 1);
            return ToolPathSetting{file, key, value.substr(at + 6, end == std::string::npos ? std::string::npos : end - at - 6), {}};
        }
    }
    return std::nullopt;
}

std::optional<ToolPathSetting> voltaPath(const std::string& file, const std::string& contents)
{
    const auto manifest = records::json::Json::parse(contents, nullptr, false);
    if (!manifest.is_object()) return std::nullopt;
    const auto volta = manifest.find("volta");
    if (volta == manifest.end() || !volta->is_object()) return std::nullopt;
    for (const auto& [tool, value] : volta->items())
        if (tool != "extends" && value.is_string() && looksLikePath(value.get<std::string>()))
            return ToolPathSetting{file, tool, pathOf(value.get<std::string>()), {}};
    return std::nullopt;
}

struct VersionFile {
    const char* name;
    std::optional<ToolPathSetting> (*read)(const std::string& file, const std::string& contents);
};

const VersionFile versionFiles[] = {
    {".tool-versions", toolVersionsPath},
    {".nvmrc", nodeVersionPath},
    {".node-version", nodeVersionPath},
    {"mise.toml", miseConfigPath},
    {".mise.toml", miseConfigPath},
    {"mise.local.toml", miseConfigPath},
    {".mise.local.toml", miseConfigPath},
    {".mise/config.toml", miseConfigPath},
    {"mise/config.toml", miseConfigPath},
    {".config/mise.toml", miseConfigPath},
    {".config/mise/config.toml", miseConfigPath},
    {".rtx.toml", miseConfigPath},
    {"package.json", voltaPath},
};

// Where a path of a version file leads, as the manager reads it: from the file's own folder.
std::string resolvedAgainst(const std::string& path, const std::string& folder, const std::string& home)
{
    if (path.rfind('~', 0) == 0) return home + path.substr(1);
    if (path.rfind('/', 0) == 0) return path;
    return (folder == "/" ? std::string() : folder) + "/" + path;
}

bool isInside(const std::string& path, const std::string& folder)
{
    std::vector<std::string> parts;
    for (const auto part : platform::splitComponents(path)) {
        if (part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.emplace_back(part);
    }
    std::string normal;
    for (const auto& part : parts) normal += "/" + part;
    return normal == folder || normal.rfind(folder + "/", 0) == 0;
}

// The refusal for the version files of one folder, or nothing.
std::optional<std::string> versionFileRefusal(const std::string& folder, const std::string& project,
                                              const std::string& home)
{
    for (const auto& versionFile : versionFiles) {
        const auto file = (folder == "/" ? std::string() : folder) + "/" + versionFile.name;
        const auto subject = settingsSubject(folder, project, versionFile.name);
        const auto settings = readSettings(file);
        if (settings.tooLarge) return tooLargeRefusal(subject);
        if (!settings.text) continue;
        const auto found = versionFile.read(file, *settings.text);
        if (!found) continue;
        if (found->path.empty()) return runsAProgramRefusal(subject, found->key);
        const auto fileFolder = file.substr(0, file.rfind('/'));
        const auto inProject = isInside(resolvedAgainst(found->path, fileFolder.empty() ? "/" : fileFolder, home), project);
        return subject + " points " + found->tool + " at " + found->path +
               (inProject ? ", which is the project's own program." : ", a program the project's settings choose.") +
               std::string(yourself);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> WakeGuard::refusal(records::PackageManager packageManager, const std::string& projectFolder,
                                              const std::string& home)
{
    const auto keys = refusedKeys(packageManager);
    const auto project = withoutTrailingSlash(projectFolder);
    const auto own = withoutTrailingSlash(home);
    // yarn reads the settings of every folder above the project as well; npm only the project's,
    // but a file above it is no more the user's than one inside it. Version managers' shims
    // look in every folder up too, whichever package manager runs.
    for (std::string folder = project;;) {
        if (folder != own) {
            if (auto refused = versionFileRefusal(folder, project, own)) return refused;
            for (const auto& key : keys) {
                const auto file = (folder == "/" ? std::string() : folder) + "/" + key.file;
                const auto subject = settingsSubject(folder, project, key.file);
                const auto settings = readSettings(file);
                if (settings.tooLarge) return tooLargeRefusal(subject);
                if (!settings.text) continue;
                const auto found = settingKeys(*settings.text, key.separator);
                if (std::find(found.begin(), found.end(), key.key) == found.end()) continue;
                return runsAProgramRefusal(subject, key.shown);
            }
        }
        if (folder == "/" || folder.empty()) break;
        const auto slash = folder.rfind('/');
        folder = slash == 0 ? "/" : folder.substr(0, slash);
    }
    return std::nullopt;
}

} // namespace korvane::safety
