#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::desktop {

// One change of a batch: the value to store under `key`, or none to remove the key.
struct SettingsChange {
    std::string key;
    std::optional<nlohmann::json> value;
};

// The application's preferences and small state, under keys "Korvane.<name>". Every value keeps its
// JSON type: a reader asking for another type than the one stored gets nothing, as if the key were
// absent, so a hand-edited "true" string never reads as a Boolean.
class SettingsStore {
public:
    using Json = nlohmann::json;

    virtual ~SettingsStore() = default;

    // The stored value, whatever its type.
    virtual std::optional<Json> value(std::string_view key) const = 0;
    // Stores every change of the batch together: a reader, or the file on disk, sees all or none of
    // them. A null value removes its key. Answers whether the batch was saved; on false the values
    // still hold for this run.
    virtual bool apply(const std::vector<SettingsChange>& changes) = 0;
    // A one-shot text for the user when the stored settings could not be read and defaults are used.
    virtual std::optional<std::string> takeResetNotice() { return std::nullopt; }
    // Whether values of this run are not on disk yet because a save failed.
    virtual bool hasUnsavedChanges() const { return false; }
    // Tries the failed save again; answers whether everything is saved now.
    virtual bool saveUnsaved() { return true; }
    // A one-shot text for the user when a save fails: told once until a save succeeds again.
    virtual std::optional<std::string> takeSaveFailureNotice() { return std::nullopt; }

    bool contains(std::string_view key) const { return value(key).has_value(); }

    std::optional<bool> boolValue(std::string_view key) const;
    // Only a JSON integer that fits; a fraction reads as absent.
    std::optional<std::int64_t> integerValue(std::string_view key) const;
    // Any JSON number.
    std::optional<double> doubleValue(std::string_view key) const;
    std::optional<std::string> stringValue(std::string_view key) const;
    // Only an array whose every element is a string.
    std::optional<std::vector<std::string>> stringListValue(std::string_view key) const;

    bool setValue(std::string_view key, Json value);
    bool setBool(std::string_view key, bool value) { return setValue(key, Json(value)); }
    bool setInteger(std::string_view key, std::int64_t value) { return setValue(key, Json(value)); }
    bool setDouble(std::string_view key, double value) { return setValue(key, Json(value)); }
    bool setString(std::string_view key, std::string_view value) { return setValue(key, Json(std::string(value))); }
    bool setStringList(std::string_view key, const std::vector<std::string>& value) { return setValue(key, Json(value)); }
    bool remove(std::string_view key);
};

// Values held for the run only; what tests inject.
class InMemorySettingsStore final : public SettingsStore {
public:
    InMemorySettingsStore() = default;
    explicit InMemorySettingsStore(Json values);

    std::optional<Json> value(std::string_view key) const override;
    bool apply(const std::vector<SettingsChange>& changes) override;
    std::optional<std::string> takeResetNotice() override;
    bool hasUnsavedChanges() const override;
    bool saveUnsaved() override;
    std::optional<std::string> takeSaveFailureNotice() override;

    // Everything stored, as one JSON object.
    Json snapshot() const;
    // Makes later batches report that they were not saved (the values still change), as a full disk would.
    void failSaves(bool fail) { failSaves_ = fail; }
    // The notice the next `takeResetNotice` hands out.
    void setResetNotice(std::string text) { resetNotice_ = std::move(text); }
    int saveCount() const { return saveCount_; }

private:
    mutable std::mutex mutex_;
    Json values_ = Json::object();
    bool failSaves_ = false;
    int saveCount_ = 0;
    std::optional<std::string> resetNotice_;
    bool unsaved_ = false;
    bool failureTold_ = false;
    std::optional<std::string> saveFailureNotice_;
};

// The settings file, "$XDG_CONFIG_HOME/Korvane/settings.json": one JSON object, written whole on
// every change through a temporary file in the same folder that is synced and renamed over it, so a
// crash leaves the old file or the new one, never half of either. The file is 0600, a folder made
// for it 0700. A file that cannot be read as an object, is larger than `readLimit`, nested deeper
// (64 levels) than a settings file can be, or would write back larger than `writeLimit`, is set
// aside unread under a name of its own ("settings.json.bad-<time>", never over one kept before)
// and the defaults are used, once told to the user; where it can't be set aside it is never
// written over. So whatever loads can be saved, and whatever is saved loads. A failed save is told
// once and kept for `saveUnsaved()`; the next change carries it too.
class JsonFileSettingsStore final : public SettingsStore {
public:
    // What a save may write, with room to spare below what a load reads. A file of 1 MiB, what
    // this store read before, writes back within the write limit whatever its numbers.
    static constexpr std::size_t writeLimit = 8u << 20;
    static constexpr std::size_t readLimit = 16u << 20;

    // Reads the file at `path` now.
    explicit JsonFileSettingsStore(std::string path);

    // "<configHome>/Korvane/settings.json".
    static std::string defaultPath();

    std::optional<Json> value(std::string_view key) const override;
    bool apply(const std::vector<SettingsChange>& changes) override;
    std::optional<std::string> takeResetNotice() override;
    bool hasUnsavedChanges() const override;
    bool saveUnsaved() override;
    std::optional<std::string> takeSaveFailureNotice() override;

    const std::string& path() const { return path_; }
    // What the last failed save met; empty after a successful one.
    std::string lastSaveError() const;

private:
    void load();
    bool save(const Json& values);
    // Saves the values held now and keeps the outcome; called with the lock held.
    bool saveHeld();
    bool setAsideUnreadable(int& error);

    std::string path_;
    mutable std::mutex mutex_;
    Json values_ = Json::object();
    std::optional<std::string> resetNotice_;
    std::string lastSaveError_;
    std::string lastSetAside_;
    // The unreadable file is still in place: no save may replace it.
    bool unreadableInPlace_ = false;
    bool unsaved_ = false;
    bool failureTold_ = false;
    std::optional<std::string> saveFailureNotice_;
};

} // namespace korvane::desktop
