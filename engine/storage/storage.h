// Files, stored settings and resources of one App.
//
// Every App has a read-only assets folder and a persistent data folder (AppConfig); tests give
// each App its own temporary folders.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/result.h"
#include "engine/picture/texture.h"

namespace engine {

// --- files
// Reads a regular file of at most `maxBytes`. Anything else (a device or FIFO, also behind a
// link; a folder; a larger file) is refused with the reason, without blocking or reading on.
inline constexpr std::size_t kDefaultReadLimit = std::size_t{64} << 20;
Result<std::string> readFile(const std::string& path, std::size_t maxBytes = kDefaultReadLimit);
// Writes a temporary file beside `path`, flushes it to disk, then renames it over `path`: after
// a crash at any point the file holds either the old or the new bytes, never a mix.
Status writeFileAtomically(const std::string& path, std::string_view bytes);
// "a" + "b" -> "a/b"; an empty folder leaves the name as it is.
std::string joinPath(std::string_view folder, std::string_view name);

// Key-value settings that persist across runs ("vibrate", "user_id", hint keys ...), kept in
// "settings.json" in the persistent data folder. A value has one type; reading it as another
// type gives the default. Changes are in memory until save(); the App's teardown saves too.
class StoredSettings {
public:
    static constexpr const char* kFileName = "settings.json";
    // A few hundred keys fit many times over; a larger file is treated as unreadable.
    static constexpr std::size_t kMaxFileBytes = std::size_t{1} << 20;

    explicit StoredSettings(App& app);
    ~StoredSettings();
    StoredSettings(const StoredSettings&) = delete;
    StoredSettings& operator=(const StoredSettings&) = delete;

    int getInt(std::string_view key, int defaultValue = 0) const;
    float getFloat(std::string_view key, float defaultValue = 0) const;
    std::string getString(std::string_view key, std::string_view defaultValue = {}) const;
    void setInt(std::string_view key, int value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);
    bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();
    // Writes atomically. Without a persistent data folder the settings live in memory only.
    Status save();

private:
    using Value = std::variant<int, float, std::string>;
    void load();
    std::string path() const;

    App& app_;
    std::map<std::string, Value, std::less<>> values_;
    bool dirty_ = false;
};

inline StoredSettings& storedSettings(App& app) {
    return app.extension<StoredSettings>();
}

// Assets by resource path. Entries added in code (scene setup, tests) come first; otherwise
// the assets folder is read. Templates by path are App::registerTemplate / instantiate.
class Resources {
public:
    explicit Resources(App& app) : app_(app) {}

    void addText(std::string path, std::string text);
    void addSprite(std::string path, Sprite sprite);

    // The text asset at `path`, tried as given and then with ".json" and ".txt".
    std::optional<std::string> loadText(std::string_view path);
    // Every sprite under `folder` ("Avatar/"), added ones and pictures (.png, .jpg) in the
    // assets folder, sorted by name; a sprite is named after its file without extension.
    std::vector<Sprite> loadSprites(std::string_view folder);
    std::optional<Sprite> loadSprite(std::string_view path);

private:
    App& app_;
    std::map<std::string, std::string, std::less<>> texts_;
    std::map<std::string, Sprite, std::less<>> sprites_;
    std::map<std::string, Sprite, std::less<>> decoded_;  // pictures read from disk, by path
};

inline Resources& resources(App& app) {
    return app.extension<Resources>();
}

}  // namespace engine
