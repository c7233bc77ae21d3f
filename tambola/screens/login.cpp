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
        // Without a background URL the image object is left in the state the scene gave it.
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

// While the web view or the alert is open a back press is left to them; otherwise it raises the
// exit alert.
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
    // The button's name is captured by copy, because the probe answers after the click's own
    // string may be gone.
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
    mediaListing_ = startRoutine(
        post<mediaListing>(app(), "downloadBallMedia", {},
                           {.checkInternet = false, .quiet = false, .logPrefix = "obj: "},
                           [this](const mediaListing& packs) { fetchPacks(packs); }));
}

// Queues the recordings of packs not yet marked as fetched, then starts the workers. A pack
// without recordings is skipped, since no finished file would ever count it down. Two new packs of
// 3 and 2 files give two entries in packs_ and five in queue_, the first three pointing to pack 0
// and the last two to pack 1.
void tambola_loginUI::fetchPacks(const mediaListing& packs) {
    const engine::StoredSettings& settings = engine::storedSettings(app());
    for (const mediaData& pack : packs.data) {
        if (settings.hasKey(pack.getPrefsKey()) || pack.media.empty()) continue;
        // Added before its files, so that packs_.size() - 1 is this pack's index. An index stays
        // valid when the vector grows, which a pointer into it would not.
        packs_.push_back({pack.getPrefsKey(), pack.media.size()});
        for (std::size_t i = 0; i < pack.media.size(); ++i)
            queue_.push_back(
                {pack.media[i].media_url, pack.getFileName(i) + ".mp3", packs_.size() - 1});
    }
    for (int i = 0; i < kParallelDownloads && static_cast<std::size_t>(i) < queue_.size(); ++i) {
        // Counted before the start, so a worker that runs straight away already finds itself in
        // workers_ when it counts itself out.
        ++workers_;
        startRoutine(downloadWorker());
    }
}

engine::Routine tambola_loginUI::downloadWorker() {
    while (!queue_.empty()) {
        // Taken out by move and popped with no co_await since the emptiness test, so workers
        // taking turns cannot pick the same file. The copy in the frame also outlives the waits
        // below.
        const Download item = std::move(queue_.front());
        queue_.pop_front();
        bool stored = false;
        for (int attempt = 1; attempt <= kDownloadAttempts; ++attempt) {
            // Shown again for each attempt, because the overlay hides itself when the time of its
            // last show runs out.
            showPreloader("Downloading tambola content...");
            engine::net::HttpCall call = engine::net::httpClient(app()).get(item.url);
            co_await call;
            if (call.error().empty()) {
                // Only the download is retried. A recording that arrived but could not be stored
                // ends the loop with stored false, which keeps its pack unmarked.
                stored = storeRecording(item.fileName, call.body());
                break;
            }
            app().log().info("Error : " + call.error());
            // The wait doubles with each failure: 1 s after the first, 2 s after the second, 4 s
            // after the third, as far as attempts remain. The last failure is not followed by a
            // wait.
            if (attempt < kDownloadAttempts) co_await engine::waitRealtime(1 << (attempt - 1));
        }
        finishFile(item.pack, stored);
    }
    // The overlay goes with the last file rather than keeping the player waiting.
    if (--workers_ == 0) hidePreloader();
}

void tambola_loginUI::finishFile(std::size_t pack, bool stored) {
    PackProgress& progress = packs_[pack];
    // One failure sticks for the pack. With three files of which the second fails, left goes 2, 1,
    // 0 and the last call still returns before the key is set.
    progress.failed = progress.failed || !stored;
    if (--progress.left > 0 || progress.failed) return;
    // Marked only now: a pack with a missing file is fetched again at the next scene start.
    engine::StoredSettings& settings = engine::storedSettings(app());
    settings.setString(progress.key, "done");
    if (auto saved = settings.save(); !saved)
        app().log().warning("cannot save settings: " + saved.error());
}

bool tambola_loginUI::storeRecording(const std::string& fileName, const std::string& bytes) {
    const std::filesystem::path folder =
        std::filesystem::path(app().config().persistentDataFolder) / "TambolaAudios";
    std::error_code failed;
    // The code is not tested here; if the folder is missing, the partial file cannot be opened and
    // the check after the write reports it.
    std::filesystem::create_directories(folder, failed);
    const std::filesystem::path path = folder / fileName;
    const std::filesystem::path partial = folder / (fileName + ".part");
    {
        // The enclosing block closes the stream before the rename. Truncating discards what an
        // interrupted run may have left in the partial file.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            app().log().warning("cannot write " + partial.string());
            return false;
        }
    }
    // A whole file or none: a recording cut off by a crash is never played.
    std::filesystem::rename(partial, path, failed);
    // The rename resets the code on success, so an earlier result from creating the folder does
    // not show up here.
    if (failed) {
        app().log().warning("cannot store " + path.string() + ": " + failed.message());
        return false;
    }
    app().log().info("audioPath: " + path.string());
    return true;
}

}  // namespace tambola
