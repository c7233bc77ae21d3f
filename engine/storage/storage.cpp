/*
 * Provides file reading and crash-resistant writing, plus two per-App services built on them.
 * StoredSettings loads its JSON file on construction, works on an in-memory map, and writes the
 * whole map back in save(), which the destructor calls if changes are pending. Resources looks
 * first among entries added in code, then in the assets folder, and keeps the pictures it has
 * decoded. File functions report failure in their result, while the services mostly turn it into a
 * log entry or an empty answer.
 */
#include "engine/storage/storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/picture/picture.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

// Reads errno, so call it straight after the failing system call, before anything else can
// overwrite the value.
std::string systemError(std::string_view what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

Status writeAll(int fd, std::string_view bytes, const std::string& path) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return Error{systemError("write", path)};
        }
        // write() may take only part of the data: if 4 of 10 bytes went out, the next round offers
        // the remaining 6.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

// Closes the descriptor on every return path. A returned error is built before this destructor
// runs, so close() cannot disturb the errno it reports.
struct ClosedOnExit {
    int fd;
    ~ClosedOnExit() { ::close(fd); }
};

// Flushes the folder entry itself, since a rename changes the folder and not the file. An empty
// folder means a bare file name, hence the current directory.
void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;  // the rename stands; only its durability on power loss is weaker
    ::fsync(fd);
    ::close(fd);
}

// The first name of "<file>.corrupt", "<file>.corrupt.2", ... that is free, so that every
// damaged file stays for inspection.
std::string freeAsideName(const std::string& file) {
    std::string aside = file + ".corrupt";
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link also counts as a taken name.
    for (int n = 2; fs::symlink_status(aside, ec).type() != fs::file_type::not_found; ++n) {
        aside = file + ".corrupt." + std::to_string(n);
    }
    return aside;
}

std::string stem(std::string_view path) {
    // The folder is cut off first, so that a dot in a folder name is not taken for an extension:
    // "v1.2/cat" gives "cat", and "a/cat.big.png" gives "cat.big".
    const std::size_t slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

}  // namespace

// --- files

Result<std::string> readFile(const std::string& path, std::size_t maxBytes) {
    // Non-blocking, so a FIFO in the file's place cannot hold the caller; the type is checked
    // on the opened descriptor, so a link swapped in between cannot slip a device past it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Error{"cannot open " + path + ": " + std::strerror(errno)};
    const ClosedOnExit closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) return Error{systemError("stat", path)};
    if (!S_ISREG(info.st_mode)) return Error{path + " is not a regular file"};
    // Checked before the buffer is allocated, so an oversized file costs no memory. A file of
    // exactly maxBytes is accepted.
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        return Error{path + " is larger than " + std::to_string(maxBytes) + " bytes"};
    }
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // A read may return less than asked, so the loop continues from filled. Bytes appended
        // after fstat() are not read, because the buffer keeps the size seen there.
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Error{systemError("read", path)};
        if (got == 0) break;  // shrank while we read: what is there is the file
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

// The order is what protects the old file: write the temporary, fsync it, close it, rename it,
// then sync the folder. Renaming before the fsync could leave the final name pointing at data that
// never reached the disk.
Status writeFileAtomically(const std::string& path, std::string_view bytes) {
    const fs::path target(path);
    std::error_code ec;
    // An error here is not reported by itself; if the folder is still missing, the open below
    // fails and gives the reason.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // Beside the target, so that the rename stays within one folder and replaces the file in a
    // single step.
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Error{systemError("open", temp)};
    Status status = writeAll(fd, bytes, temp);
    if (status && ::fsync(fd) != 0) status = Error{systemError("fsync", temp)};
    // close() stands first in the condition so that it runs even after a failed write; its own
    // error is kept only if nothing failed earlier.
    if (::close(fd) != 0 && status) status = Error{systemError("close", temp)};
    if (status && ::rename(temp.c_str(), path.c_str()) != 0) {
        status = Error{systemError("rename", temp)};
    }
    if (!status) {
        ::unlink(temp.c_str());
        return status;
    }
    syncFolder(target.parent_path());
    return {};
}

std::string joinPath(std::string_view folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    std::string joined(folder);
    // Adds a slash only where none is present: "a/" and "b" give "a/b". An empty name leaves the
    // folder with a trailing slash.
    if (joined.back() != '/') joined += '/';
    joined += name;
    return joined;
}

// --- stored settings

StoredSettings::StoredSettings(App& app) : app_(app) {
    load();
}

StoredSettings::~StoredSettings() {
    // save() reads the App's config and may use its log, so both must still be alive when this
    // object is destroyed.
    if (dirty_) save();
}

// An empty result means there is no persistent folder; load() and save() then leave the disk
// alone.
std::string StoredSettings::path() const {
    const std::string& folder = app_.config().persistentDataFolder;
    return folder.empty() ? std::string() : joinPath(folder, kFileName);
}

void StoredSettings::load() {
    const std::string file = path();
    if (file.empty()) return;
    std::error_code ec;
    // A temporary file left behind is a save that died before its rename: the main file still
    // holds the last complete save.
    if (fs::remove(file + ".tmp", ec)) {
        app_.log().warning("stored settings: dropped an unfinished save");
    }
    // No file is the normal first run, not an error. A dangling link is not "not found" here, so
    // it goes on to be set aside as unreadable.
    if (fs::symlink_status(file, ec).type() == fs::file_type::not_found) return;
    Result<std::string> text = readFile(file, kMaxFileBytes);
    // With exceptions off, bad JSON yields a discarded value, and a failed read yields null.
    // Neither is an object, so both end in the branch below.
    const nlohmann::json document =
        text ? nlohmann::json::parse(text.value(), nullptr, false) : nlohmann::json();
    if (!document.is_object()) {
        // Not ours or damaged by something else: keep it aside for inspection, start empty.
        const std::string aside = freeAsideName(file);
        fs::rename(file, aside, ec);
        app_.log().error("stored settings: " + file + " is unreadable (" +
                         (text ? std::string("not a JSON object") : text.error()) + "); kept as " +
                         aside);
        return;
    }
    // Fills values_ directly rather than through the setters, so loading does not set dirty_.
    // Entries of other kinds, such as booleans, null or arrays, are skipped.
    for (const auto& [key, entry] : document.items()) {
        // Must come before is_number(), which is true for integers too. So 1 loads as int, 0.5 as
        // float, and {"float": 2} as float 2.
        if (entry.is_number_integer()) {
            values_[key] = entry.get<int>();
        } else if (entry.is_number()) {
            values_[key] = entry.get<float>();
        } else if (entry.is_string()) {
            values_[key] = entry.get<std::string>();
        } else if (entry.is_object() && entry.contains("float") && entry["float"].is_number()) {
            values_[key] = entry["float"].get<float>();
        }
    }
}

Status StoredSettings::save() {
    const std::string file = path();
    if (file.empty()) {
        dirty_ = false;
        return {};
    }
    // Explicitly an object: a default json value is null, which load() would reject if there were
    // no settings to write.
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [key, value] : values_) {
        if (const int* i = std::get_if<int>(&value)) {
            document[key] = *i;
        } else if (const float* f = std::get_if<float>(&value)) {
            // Tagged, so that a float holding a whole number reads back as a float.
            document[key] = {{"float", *f}};
        } else {
            document[key] = std::get<std::string>(value);
        }
    }
    Status status = writeFileAtomically(file, document.dump(1));
    // After a failure dirty_ keeps its value, so pending changes are tried again by the destructor
    // or the next save().
    if (status) {
        dirty_ = false;
    } else {
        app_.log().error("stored settings: save failed: " + status.error());
    }
    return status;
}

int StoredSettings::getInt(std::string_view key, int defaultValue) const {
    const auto it = values_.find(key);
    // get_if gives null when the stored type differs, so a missing key and a key of another type
    // both lead to the default. After setFloat("x", 3), getInt("x", 7) returns 7. The other
    // getters work the same way.
    const int* value = it == values_.end() ? nullptr : std::get_if<int>(&it->second);
    return value ? *value : defaultValue;
}

float StoredSettings::getFloat(std::string_view key, float defaultValue) const {
    const auto it = values_.find(key);
    const float* value = it == values_.end() ? nullptr : std::get_if<float>(&it->second);
    return value ? *value : defaultValue;
}

std::string StoredSettings::getString(std::string_view key, std::string_view defaultValue) const {
    const auto it = values_.find(key);
    const std::string* value =
        it == values_.end() ? nullptr : std::get_if<std::string>(&it->second);
    return value ? *value : std::string(defaultValue);
}

void StoredSettings::setInt(std::string_view key, int value) {
    // Replaces the type along with the value: after this call a key that held a string reads as an
    // int only.
    values_[std::string(key)] = value;
    dirty_ = true;
}

void StoredSettings::setFloat(std::string_view key, float value) {
    values_[std::string(key)] = value;
    dirty_ = true;
}

void StoredSettings::setString(std::string_view key, std::string_view value) {
    values_[std::string(key)] = std::string(value);
    dirty_ = true;
}

bool StoredSettings::hasKey(std::string_view key) const {
    return values_.contains(key);
}

void StoredSettings::deleteKey(std::string_view key) {
    const auto it = values_.find(key);
    // Deleting an absent key changes nothing, so it must not cause a write at teardown.
    if (it == values_.end()) return;
    values_.erase(it);
    dirty_ = true;
}

void StoredSettings::deleteAll() {
    values_.clear();
    dirty_ = true;
}

// --- resources

void Resources::addText(std::string path, std::string text) {
    texts_[std::move(path)] = std::move(text);
}

void Resources::addSprite(std::string path, Sprite sprite) {
    // Has to happen before the next line moves path away.
    if (sprite.name.empty()) sprite.name = stem(path);
    sprites_[std::move(path)] = std::move(sprite);
}

std::optional<std::string> Resources::loadText(std::string_view path) {
    // All added entries are tried before the disk, so an added "a.txt" wins over a file "a" in the
    // assets folder.
    for (const char* suffix : {"", ".json", ".txt"}) {
        const std::string candidate = std::string(path) + suffix;
        if (const auto it = texts_.find(candidate); it != texts_.end()) return it->second;
    }
    const std::string& assets = app_.config().assetsFolder;
    if (assets.empty()) return std::nullopt;
    for (const char* suffix : {"", ".json", ".txt"}) {
        const std::string file = joinPath(assets, std::string(path) + suffix);
        std::error_code ec;
        // Skips folders as well as missing files: when "levels" is a folder, the search goes on to
        // "levels.json".
        if (!fs::is_regular_file(file, ec)) continue;
        // A file that cannot be read falls through to the next suffix. The text is not kept, so a
        // later call reads the disk again.
        if (Result<std::string> text = readFile(file)) return std::move(text).value();
    }
    return std::nullopt;
}

std::optional<Sprite> Resources::loadSprite(std::string_view path) {
    if (const auto it = sprites_.find(path); it != sprites_.end()) return it->second;
    // Keyed by the path as it was asked for, so "cat" and "cat.png" are separate entries even when
    // they come from one file.
    if (const auto it = decoded_.find(path); it != decoded_.end()) return it->second;
    const std::string& assets = app_.config().assetsFolder;
    if (assets.empty()) return std::nullopt;
    for (const char* suffix : {"", ".png", ".jpg"}) {
        const std::string file = joinPath(assets, std::string(path) + suffix);
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) continue;
        picture::Decoded decoded = picture::load(file);
        // A picture that exists but fails to decode ends the search, without trying further
        // suffixes. The failure is not remembered, so the next request tries the file again.
        if (!decoded.ok()) {
            app_.log().warning("resources: " + file + ": " + decoded.error);
            return std::nullopt;
        }
        auto texture = std::make_shared<Texture>(std::move(decoded.texture));
        texture->name = stem(path);
        Sprite sprite{texture, {0, 0, texture->width, texture->height}, 0.5f, 0.5f, stem(path)};
        decoded_[std::string(path)] = sprite;
        return sprite;
    }
    return std::nullopt;
}

std::vector<Sprite> Resources::loadSprites(std::string_view folder) {
    std::string prefix(folder);
    // The closing slash keeps "Avatar" from also matching "Avatars/x". An empty folder stays empty
    // and matches every added sprite.
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    std::map<std::string, Sprite> found;  // by name, so the list comes out sorted
    for (const auto& [path, sprite] : sprites_) {
        // Matches at any depth below the folder, whereas the directory pass below looks at one
        // level. emplace keeps the first sprite of a given name.
        if (path.starts_with(prefix)) found.emplace(sprite.name, sprite);
    }
    const std::string& assets = app_.config().assetsFolder;
    std::error_code ec;
    const fs::path dir = joinPath(assets, prefix);
    if (!assets.empty() && fs::is_directory(dir, ec)) {
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".png" && extension != ".jpg") continue;
            const std::string name = entry.path().stem().string();
            // An added sprite hides a picture of the same name, which is then not decoded at all.
            if (found.contains(name)) continue;
            // The file name goes in with its extension, so the decoded picture is kept under a
            // path such as "Avatar/cat.png". Pictures that fail to decode are left out of the
            // list.
            if (auto sprite = loadSprite(prefix + entry.path().filename().string())) {
                found.emplace(name, *sprite);
            }
        }
    }
    std::vector<Sprite> sprites;
    for (auto& [name, sprite] : found) sprites.push_back(std::move(sprite));
    return sprites;
}

}  // namespace engine
