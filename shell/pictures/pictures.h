// IMGLoader: a component on a picture widget that shows a remote picture (a profile picture, a
// banner, a game thumbnail) with a spinner while it loads, or a built-in avatar, optionally
// through the disk cache "TambolaRes".
#pragma once

#include <string>
#include <string_view>

#include "engine/core/app.h"
#include "engine/ui/ui.h"

namespace shell {

class IMGLoader : public engine::Component {
public:
    engine::Ref<engine::RawImage> icon;           // where the picture is shown
    engine::Ref<engine::GameObject> _rectLoader;  // spinner, optional
    bool isLoaded = false;                        // set once a picture is in place; never cleared

    // Each call does nothing while the component is disabled, and disabling it stops its loads.
    // A new picture replaces the shown one only on success; of overlapping loads the last to
    // finish wins.

    // A remote picture when `url` contains "http", else the built-in avatar of that name.
    void LoadProfileIMG(std::string_view url);
    // A remote picture without cache; an address without "http" keeps the current picture.
    void LoadBannerIMG(std::string_view url);
    // A remote picture through the disk cache, stored as `fileName`. A cached file is shown
    // without any request whatever `url` says: callers put a version stamp into the name.
    void LoadBufferImage(std::string_view fileName, std::string_view url);
    void ShowPreLoader(bool show);

    static constexpr const char* kCacheFolder = "TambolaRes";

protected:
    void onDisable() override { stopAllRoutines(); }

private:
    // `cacheFile` empty: not cached.
    engine::Routine loadRemote(std::string url, std::string cacheFile);
    void show(std::shared_ptr<const engine::Texture> texture);
};

}  // namespace shell
