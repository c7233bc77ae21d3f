/*
 * Puts a picture on a widget, either at once from a built-in name or a cached file, or later
 * through a coroutine that downloads it. The three load calls do nothing while the component is
 * disabled and otherwise choose between these routes. Every download runs through loadRemote,
 * which handles the spinner, the request and the decoding; its second argument decides whether the
 * bytes also go to disk.
 */
#include <filesystem>

#include "engine/net/http.h"
#include "engine/picture/picture.h"
#include "engine/storage/storage.h"
#include "shell/launch/launch.h"
#include "shell/pictures/pictures.h"

namespace shell {
namespace {

// Matches "http" anywhere in the text, so the name of a built-in avatar must not contain it.
bool isRemote(std::string_view url) {
    return url.find("http") != std::string_view::npos;
}

// A cache entry is one plain file inside the cache folder: names come from launch records and
// server data, and must not reach outside it.
bool isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string_view::npos;
}

}  // namespace

void IMGLoader::ShowPreLoader(bool show) {
    if (engine::GameObject* spinner = _rectLoader.get()) spinner->setActive(show);
}

void IMGLoader::show(std::shared_ptr<const engine::Texture> texture) {
    if (engine::RawImage* image = icon.get()) image->texture = std::move(texture);
}

void IMGLoader::LoadProfileIMG(std::string_view url) {
    if (!isActiveAndEnabled()) return;
    if (isRemote(url)) {
        startRoutine(loadRemote(std::string(url), {}));
        return;
    }
    ShowPreLoader(false);
    isLoaded = true;
    if (game_utility* launch = game_utility::Inst) show(launch->getRoboSprite(url));
}

void IMGLoader::LoadBannerIMG(std::string_view url) {
    if (!isActiveAndEnabled()) return;
    if (isRemote(url)) {
        startRoutine(loadRemote(std::string(url), {}));
        return;
    }
    ShowPreLoader(false);
    isLoaded = true;
}

void IMGLoader::LoadBufferImage(std::string_view fileName, std::string_view url) {
    if (!isActiveAndEnabled()) return;
    if (!isPlainFileName(fileName)) {
        app().log().error("IMGLoader: cache name refused, loading uncached: " +
                          std::string(fileName));
        startRoutine(loadRemote(std::string(url), {}));
        return;
    }
    const std::filesystem::path folder =
        std::filesystem::path(app().config().persistentDataFolder) / kCacheFolder;
    // Errors are not handled here: without the folder no cached file is found, the picture is
    // downloaded, and the failed write is logged.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string cacheFile = (folder / std::string(fileName)).string();
    if (std::filesystem::is_regular_file(cacheFile, ignored)) {
        engine::picture::Decoded cached = engine::picture::load(cacheFile);
        if (cached.ok()) {
            ShowPreLoader(false);
            isLoaded = true;
            show(std::make_shared<const engine::Texture>(std::move(cached.texture)));
            return;
        }
        // Unreadable (not a picture): fetched again and replaced below.
        app().log().warning("IMGLoader: cached " + cacheFile + ": " + cached.error);
    }
    startRoutine(loadRemote(std::string(url), cacheFile));
}

// Both strings are taken by value because the coroutine outlives the call that starts it; views
// into the caller's text could dangle after the co_await.
engine::Routine IMGLoader::loadRemote(std::string url, std::string cacheFile) {
    ShowPreLoader(true);
    engine::net::HttpCall call = engine::net::httpClient(app()).get(cleanPictureAddress(url));
    co_await call;
    // Hidden before the result is examined, so a failed download also ends the spinner.
    ShowPreLoader(false);
    engine::picture::Decoded picture = engine::net::textureFromBody(call.result());
    if (!picture.ok()) {
        // A page that is no picture is a failure too: it must never enter the cache, which
        // is never refreshed.
        app().log().warning("IMGLoader: " + url + ": " + picture.error);
        co_return;
    }
    isLoaded = true;
    show(std::make_shared<const engine::Texture>(std::move(picture.texture)));
    if (cacheFile.empty()) co_return;
    // Stores the reply body as received, and only once it has decoded and been shown, so a failed
    // write costs no more than another download.
    if (auto written = engine::writeFileAtomically(cacheFile, call.body()); !written)
        app().log().warning("IMGLoader: cache not written: " + written.error());
}

}  // namespace shell
