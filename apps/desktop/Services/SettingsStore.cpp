#include "Services/SettingsStore.hpp"

#include "Models/Logging.hpp"

#include "korvane/platform/Paths.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

namespace korvane::desktop {

using Json = SettingsStore::Json;

std::optional<bool> SettingsStore::boolValue(std::string_view key) const
{
    auto stored = value(key);
    if (!stored || !stored->is_boolean()) return std::nullopt;
    return stored->get<bool>();
}

std::optional<std::int64_t> SettingsStore::integerValue(std::string_view key) const
{
    auto stored = value(key);
    if (!stored) return std::nullopt;
    if (stored->is_number_unsigned()) {
        auto number = stored->get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (stored->is_number_integer()) return stored->get<std::int64_t>();
    return std::nullopt;
}

std::optional<double> SettingsStore::doubleValue(std::string_view key) const
{
    auto stored = value(key);
    if (!stored || !stored->is_number()) return std::nullopt;
    return stored->get<double>();
}

std::optional<std::string> SettingsStore::stringValue(std::string_view key) const
{
    auto stored = value(key);
    if (!stored || !stored->is_string()) return std::nullopt;
    return stored->get<std::string>();
}

std::optional<std::vector<std::string>> SettingsStore::stringListValue(std::string_view key) const
{
    auto stored = value(key);
    if (!stored || !stored->is_array()) return std::nullopt;
    std::vector<std::string> list;
    list.reserve(stored->size());
    for (const auto& element : *stored) {
        if (!element.is_string()) return std::nullopt;
        list.push_back(element.get<std::string>());
    }
    return list;
}

bool SettingsStore::setValue(std::string_view key, Json value)
{
    return apply({{std::string(key), std::move(value)}});
}

bool SettingsStore::remove(std::string_view key)
{
    return apply({{std::string(key), std::nullopt}});
}

namespace {

void applyTo(Json& values, const std::vector<SettingsChange>& changes)
{
    for (const auto& change : changes) {
        if (change.value && !change.value->is_null())
            values[change.key] = *change.value;
        else
            values.erase(change.key);
    }
}

std::optional<Json> lookUp(const Json& values, std::string_view key)
{
    auto found = values.find(key);
    if (found == values.end() || found->is_null()) return std::nullopt;
    return *found;
}

// JSON holds only UTF-8 text; a batch with anything else (a path in another encoding) is refused
// whole rather than left to break every later save. Answers the first such key.
std::optional<std::string> unstorableKey(const std::vector<SettingsChange>& changes)
{
    for (const auto& change : changes) {
        if (!change.value) continue;
        try {
            (void)change.value->dump();
        } catch (const Json::exception&) {
            return change.key;
        }
    }
    return std::nullopt;
}

// A failed save is told once, until a save succeeds again; `told` carries that across saves.
void noteSave(bool saved, const std::string& why, bool& unsaved, bool& told, std::optional<std::string>& notice)
{
    unsaved = !saved;
    if (saved) {
        told = false;
        return;
    }
    if (told) return;
    told = true;
    notice = "Korvane couldn't save your settings: " + why +
             ". Your changes hold until Korvane quits, and it keeps trying to save them.";
}

} // namespace

InMemorySettingsStore::InMemorySettingsStore(Json values)
{
    if (values.is_object()) values_ = std::move(values);
}

std::optional<Json> InMemorySettingsStore::value(std::string_view key) const
{
    std::lock_guard lock(mutex_);
    return lookUp(values_, key);
}

bool InMemorySettingsStore::apply(const std::vector<SettingsChange>& changes)
{
    std::lock_guard lock(mutex_);
    if (unstorableKey(changes)) return false;
    applyTo(values_, changes);
    noteSave(!failSaves_, "the disk is full", unsaved_, failureTold_, saveFailureNotice_);
    if (failSaves_) return false;
    ++saveCount_;
    return true;
}

bool InMemorySettingsStore::hasUnsavedChanges() const
{
    std::lock_guard lock(mutex_);
    return unsaved_;
}

bool InMemorySettingsStore::saveUnsaved()
{
    std::lock_guard lock(mutex_);
    if (!unsaved_) return true;
    noteSave(!failSaves_, "the disk is full", unsaved_, failureTold_, saveFailureNotice_);
    if (!failSaves_) ++saveCount_;
    return !failSaves_;
}

std::optional<std::string> InMemorySettingsStore::takeSaveFailureNotice()
{
    std::lock_guard lock(mutex_);
    return std::exchange(saveFailureNotice_, std::nullopt);
}

std::optional<std::string> InMemorySettingsStore::takeResetNotice()
{
    std::lock_guard lock(mutex_);
    return std::exchange(resetNotice_, std::nullopt);
}

Json InMemorySettingsStore::snapshot() const
{
    std::lock_guard lock(mutex_);
    return values_;
}

namespace {

std::string parentOf(const std::string& path)
{
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string errorText(int error) { return std::strerror(error); }

// Makes the folder and any missing parents; the folders made here are the user's alone.
bool makeFolders(const std::string& folder, std::string& error)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return true;
        error = folder + ": " + errorText(ENOTDIR);
        return false;
    }
    if (folder != "/" && folder != "." && !makeFolders(parentOf(folder), error)) return false;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = folder + ": " + errorText(errno);
        return false;
    }
    ::chmod(folder.c_str(), 0700);
    return true;
}

bool writeAll(int descriptor, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        auto n = ::write(descriptor, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

enum class ReadOutcome { missing, read, failed };

// Far past anything Korvane stores (a few flags, folder lists, small records), and small enough
// that reading, copying and writing the file stay instant. A file is written one key to a line
// and its numbers as they print, so what loads may write back larger than it came: the read
// limit is twice the write limit, and a load checks that its values fit the write limit.
constexpr std::size_t readLimit = JsonFileSettingsStore::readLimit;
constexpr std::size_t writeLimit = JsonFileSettingsStore::writeLimit;
static_assert(writeLimit < readLimit);
constexpr int depthLimit = 64;

// Whether the text nests arrays and objects deeper than `limit`, looked at before parsing: copying
// and writing a value recurse once per level, so a deep file would overflow the stack on a save.
bool nestsDeeperThan(std::string_view text, int limit)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char character : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (character == '\\') escaped = true;
            else if (character == '"') inString = false;
            continue;
        }
        if (character == '"') inString = true;
        else if (character == '[' || character == '{') {
            if (++depth > limit) return true;
        } else if (character == ']' || character == '}') {
            --depth;
        }
    }
    return false;
}

// One key to a line, each value as compact as it came: readable, and a save never makes the file
// bigger than its values (indenting every level would grow a nested value with each save).
std::string fileText(const Json& values)
{
    std::string text = "{";
    bool first = true;
    for (const auto& [key, value] : values.items()) {
        text += first ? "\n  " : ",\n  ";
        first = false;
        text += Json(key).dump();
        text += ": ";
        text += value.dump();
    }
    text += first ? "}\n" : "\n}\n";
    return text;
}

ReadOutcome readWhole(const std::string& path, std::string& text, int& error)
{
    // Without blocking: a FIFO put in its place would otherwise hold the launch until someone writes.
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        error = errno;
        // A file in the way of its folder is no settings file either: nothing there to keep.
        return errno == ENOENT || errno == ENOTDIR ? ReadOutcome::missing : ReadOutcome::failed;
    }
    // Only a regular file is a settings file; a FIFO or a device (a link to /dev/zero) is not read.
    struct stat info {};
    const bool statted = ::fstat(descriptor, &info) == 0;
    if (!statted || !S_ISREG(info.st_mode)) {
        error = statted ? EINVAL : errno;
        ::close(descriptor);
        return ReadOutcome::failed;
    }
    // A file past the limit is not read at all; one that grows while it is read is cut at the limit
    // and then fails as too large.
    if (static_cast<std::uint64_t>(info.st_size) > readLimit) {
        error = EFBIG;
        ::close(descriptor);
        return ReadOutcome::failed;
    }
    char buffer[16384];
    for (;;) {
        if (text.size() > readLimit) {
            error = EFBIG;
            ::close(descriptor);
            return ReadOutcome::failed;
        }
        auto n = ::read(descriptor, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            ::close(descriptor);
            return ReadOutcome::failed;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(descriptor);
    return ReadOutcome::read;
}

} // namespace

JsonFileSettingsStore::JsonFileSettingsStore(std::string path) : path_(std::move(path)) { load(); }

std::string JsonFileSettingsStore::defaultPath() { return platform::configHome() + "/Korvane/settings.json"; }

void JsonFileSettingsStore::load()
{
    std::string text;
    int error = 0;
    auto outcome = readWhole(path_, text, error);
    if (outcome == ReadOutcome::missing) {
        qCDebug(settingsLog, "no settings file at %s: the defaults hold", logText(path_).constData());
        return;
    }
    // Why, never what the file holds: a parser's message quotes the bytes it stopped at.
    std::string why = errorText(error);
    if (outcome == ReadOutcome::read) {
        why = "nested too deep";
        if (!nestsDeeperThan(text, depthLimit)) {
            auto parsed = Json::parse(text, nullptr, false);
            if (!parsed.is_discarded() && parsed.is_object() && fileText(parsed).size() <= writeLimit) {
                values_ = std::move(parsed);
                return;
            }
            why = parsed.is_discarded()     ? "not JSON"
                  : !parsed.is_object()     ? "not a JSON object"
                                            : "too large to be saved again";
        }
    }
    // Truncated, not JSON, not an object or not readable: keep it for the user to look at, start
    // from the defaults, and let the next save write a sound file.
    std::string notice = "Korvane couldn't read its settings, so the defaults are used.";
    int renameError = 0;
    if (setAsideUnreadable(renameError)) {
        notice += " The old settings file was kept as " + lastSetAside_ + ".";
        qCWarning(settingsLog, "settings file %s unreadable (%s): set aside as %s, the defaults hold",
                  logText(path_).constData(), why.c_str(), logText(lastSetAside_).constData());
    } else {
        unreadableInPlace_ = renameError != ENOENT;
        qCWarning(settingsLog, "settings file %s unreadable (%s) and not set aside (%s): the defaults hold",
                  logText(path_).constData(), why.c_str(), errorText(renameError).c_str());
    }
    resetNotice_ = notice;
}

// Under a name no file or folder has yet, so a file kept before is never replaced.
bool JsonFileSettingsStore::setAsideUnreadable(int& error)
{
    const std::time_t now = std::time(nullptr);
    std::tm utc {};
    char stamp[32] = "";
    if (::gmtime_r(&now, &utc)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string aside =
            path_ + ".bad-" + stamp + (attempt > 0 ? "-" + std::to_string(attempt) : std::string());
        if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            lastSetAside_ = aside;
            return true;
        }
        if (errno != EEXIST) {
            error = errno;
            return false;
        }
    }
    error = EEXIST;
    return false;
}

std::optional<Json> JsonFileSettingsStore::value(std::string_view key) const
{
    std::lock_guard lock(mutex_);
    return lookUp(values_, key);
}

bool JsonFileSettingsStore::apply(const std::vector<SettingsChange>& changes)
{
    std::lock_guard lock(mutex_);
    if (auto refused = unstorableKey(changes)) {
        lastSaveError_ = *refused + ": the value is not valid UTF-8 text";
        qCWarning(settingsLog, "setting %s refused: the value is not valid UTF-8 text", logText(*refused).constData());
        return false;
    }
    applyTo(values_, changes);
    // The values hold for this run even when the file could not be written.
    return saveHeld();
}

bool JsonFileSettingsStore::saveHeld()
{
    const bool saved = save(values_);
    noteSave(saved, lastSaveError_, unsaved_, failureTold_, saveFailureNotice_);
    if (!saved)
        qCWarning(settingsLog, "settings not saved, they hold for this run only: %s",
                  logText(lastSaveError_).constData());
    return saved;
}

bool JsonFileSettingsStore::hasUnsavedChanges() const
{
    std::lock_guard lock(mutex_);
    return unsaved_;
}

bool JsonFileSettingsStore::saveUnsaved()
{
    std::lock_guard lock(mutex_);
    return !unsaved_ || saveHeld();
}

std::optional<std::string> JsonFileSettingsStore::takeSaveFailureNotice()
{
    std::lock_guard lock(mutex_);
    return std::exchange(saveFailureNotice_, std::nullopt);
}

std::optional<std::string> JsonFileSettingsStore::takeResetNotice()
{
    std::lock_guard lock(mutex_);
    return std::exchange(resetNotice_, std::nullopt);
}

std::string JsonFileSettingsStore::lastSaveError() const
{
    std::lock_guard lock(mutex_);
    return lastSaveError_;
}

bool JsonFileSettingsStore::save(const Json& values)
{
    const std::string folder = parentOf(path_);
    std::string error;
    if (!makeFolders(folder, error)) {
        lastSaveError_ = error;
        return false;
    }
    // The unreadable file stays the user's until it is kept elsewhere.
    int asideError = 0;
    if (unreadableInPlace_ && !setAsideUnreadable(asideError)) {
        lastSaveError_ = "the unreadable " + path_ + " couldn't be set aside (" + errorText(asideError) +
                         "), so it isn't written over";
        return false;
    }
    unreadableInPlace_ = false;
    const std::string text = fileText(values);
    // Never a file the next launch would set aside.
    if (text.size() > writeLimit) {
        lastSaveError_ = path_ + ": " + errorText(EFBIG);
        return false;
    }
    std::string temporary = path_ + ".XXXXXX";
    int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) {
        lastSaveError_ = folder + ": " + errorText(errno);
        return false;
    }
    bool ok = ::fchmod(descriptor, 0600) == 0 && writeAll(descriptor, text) && ::fsync(descriptor) == 0;
    int failure = ok ? 0 : errno;
    if (::close(descriptor) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && ::rename(temporary.c_str(), path_.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        lastSaveError_ = path_ + ": " + errorText(failure);
        return false;
    }
    // The rename itself reaches the disk only with the folder.
    int folderDescriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor >= 0) {
        ::fsync(folderDescriptor);
        ::close(folderDescriptor);
    }
    lastSaveError_.clear();
    return true;
}

} // namespace korvane::desktop
