// The login screen: the host's live-data link, the background and the presenters' voices.
#include <filesystem>
#include <fstream>

#include "engine/net/http.h"
#include "engine/storage/storage.h"
#include "shell/launch/launch.h"
#include "shell/webpage/webpage.h"
#include "tambola/screens/screens.h"

namespace tambola {

void tambola_loginUI::start() {
    shell::game_utility* launcher = shell::game_utility::Inst;
    if (launcher) {
        launcher->NativeTambolaInit();
        const shell::tambolaData& record = launcher->_tambolaData;
        const shell::tambola_obj_1* bg = record.tambola_bg();
        if (bg && !bg->url.empty() && bgImg) {
            bgImg->gameObject().setActive(true);
            bgImg->LoadBufferImage(record.getbgFileName() + ".png", bg->url);
        }
    }
    downloadMedia();
}

void tambola_loginUI::onShow() {
    if (tambola_utility* utility = tambola_utility::instance) utility->_state = currentUI::login;
    setShown(true);
}

void tambola_loginUI::update() {
    if (!backPressed()) return;
    const shell::tambola_webviewUI* web = shell::tambola_webviewUI::Inst;
    const tambola_alertUI* alert = tambola_alertUI::instatnce;
    if ((web && web->hasWebView()) || (alert && alert->isOpen())) return;
    onExitApp();
}

void tambola_loginUI::onExitApp() {
    openExitAlert();
}

void tambola_loginUI::onUIBtnClick(const std::string& str) {
    showPreloader();
    startRoutine(checkInternetConnection(app(), [str](bool reached) {
        hidePreloader();
        if (!reached) {
            openNetworkAlert();
            return;
        }
        if (str == "play") {
            tambola_utility::OnTambolaUI(screen::menu);
        } else if (str == "howplay") {
            shell::game_utility* launcher = shell::game_utility::Inst;
            shell::tambola_webviewUI* web = shell::tambola_webviewUI::Inst;
            if (launcher && web)
                web->LoadUrl(launcher->_tambolaData.getHowToPlayUrl(launcher->_internetCheckUrl));
        }
    }));
}

void tambola_loginUI::downloadMedia() {
    showPreloader();
    startRoutine(post<mediaListing>(app(), "downloadBallMedia", {},
                                    {.checkInternet = false, .quiet = false, .logPrefix = "obj: "},
                                    [this](const mediaListing& packs) { fetchPacks(packs); }));
}

void tambola_loginUI::fetchPacks(const mediaListing& packs) {
    engine::StoredSettings& settings = engine::storedSettings(app());
    for (const mediaData& pack : packs.data) {
        // Marked before its files arrive: a failed file waits for the pack's next version.
        if (settings.hasKey(pack.getPrefsKey())) continue;
        settings.setString(pack.getPrefsKey(), "done");
        settings.save();
        for (std::size_t i = 0; i < pack.media.size(); ++i) {
            ++downloading_;
            startRoutine(downloadAudio(pack.media[i].media_url, pack.getFileName(i) + ".mp3"));
        }
    }
}

engine::Routine tambola_loginUI::downloadAudio(std::string url, std::string fileName) {
    const std::filesystem::path folder =
        std::filesystem::path(app().config().persistentDataFolder) / "TambolaAudios";
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    showPreloader("Downloading tambola content...");
    engine::net::HttpCall call = engine::net::httpClient(app()).get(url);
    co_await call;
    // The overlay goes with the last file rather than keeping the player waiting.
    if (--downloading_ == 0) hidePreloader();
    if (!call.error().empty()) {
        app().log().info("Error : " + call.error());
        co_return;
    }
    const std::filesystem::path path = folder / fileName;
    const std::filesystem::path partial = folder / (fileName + ".part");
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(call.body().data(), static_cast<std::streamsize>(call.body().size()));
        if (!out) {
            app().log().warning("cannot write " + partial.string());
            co_return;
        }
    }
    // A whole file or none: a recording cut off by a crash is never played.
    std::filesystem::rename(partial, path, failed);
    if (failed) {
        app().log().warning("cannot store " + path.string() + ": " + failed.message());
        co_return;
    }
    app().log().info("audioPath: " + path.string());
}

}  // namespace tambola
