// The preloader and the alert.
#include "engine/tween/tween.h"
#include "shell/launch/launch.h"
#include "tambola/core/utility.h"

namespace tambola {
namespace {
// Ordinary hides are scheduled under this name, so one cancelInvoke drops them together. The fixed
// overlay's hide uses a different name and is not affected.
constexpr const char* kHideCall = "DisablePreloader";
constexpr double kPopupSeconds = 0.3;
}  // namespace

// --- tambola_loader

void tambola_loader::awake() {
    // The free functions below reach the loader through Inst and do nothing while it is null.
    Inst = this;
}

void tambola_loader::start() {
    // Up while the scene's first frame settles, then gone.
    show(loadindStr[0]);
    invoke(kHideCall, 0, [this] { DisablePreloader(); });
}

bool tambola_loader::isShown() const {
    return overlay && overlay->activeSelf();
}

void tambola_loader::show(std::string_view text) {
    if (loadTxt) loadTxt->text = std::string(text);
    if (overlay) overlay->setActive(true);
}

void tambola_loader::EnablePreloader(std::string_view customeMsg, double time) {
    show(customeMsg.empty() ? std::string_view(loadindStr[0]) : customeMsg);
    // Each show schedules its own hide; any hide cancels them all.
    invoke(kHideCall, time, [this] { DisablePreloader(); });
}

void tambola_loader::DisablePreloader() {
    cancelInvoke(kHideCall);
    // While the fixed overlay is up, an ordinary hide leaves it alone. The pending hides have
    // already been cancelled by then.
    if (isFix) return;
    if (overlay) overlay->setActive(false);
}

void tambola_loader::EnableFixPreloader(std::string_view str, double time) {
    // Set before showing, so hides from earlier calls cannot end this overlay. After
    // EnablePreloader for 10 s and then EnableFixPreloader for 20 s, the hide at 10 s returns
    // early and the overlay goes at 20 s.
    isFix = true;
    show(str);
    invoke("DisablePreloaderFix", time, [this] { DisablePreloaderFix(); });
}

void tambola_loader::DisablePreloaderFix() {
    isFix = false;
    if (overlay) overlay->setActive(false);
}

void showPreloader(std::string_view message) {
    // The 10 seconds are an upper limit: the overlay goes by itself if hidePreloader is not called
    // sooner.
    if (tambola_loader* loader = tambola_loader::Inst) loader->EnablePreloader(message, 10);
}

void hidePreloader() {
    if (tambola_loader* loader = tambola_loader::Inst) loader->DisablePreloader();
}

bool preloaderShown() {
    tambola_loader* loader = tambola_loader::Inst;
    return loader && loader->isShown();
}

// --- tambola_alertUI

void tambola_alertUI::awake() {
    instatnce = this;
    if (root) root->setActive(false);
}

bool tambola_alertUI::isOpen() const {
    return root && root->activeSelf();
}

void tambola_alertUI::InitAlert(std::string_view title, std::string_view msg) {
    shell::game_utility* launcher = shell::game_utility::Inst;
    if (titleTxt) {
        // With a launcher the text goes through its localization; without one it is shown as
        // given.
        if (launcher)
            launcher->localizeText(*titleTxt, title, true);
        else
            titleTxt->text = std::string(title);
    }
    if (msgTxt) {
        if (launcher)
            launcher->localizeText(*msgTxt, msg, true);
        else
            msgTxt->text = std::string(msg);
    }
    // exitStatus must be set before InitAlert runs, because it picks the buttons: the first for
    // the network alert, the other two for the exit alert, and none for other values.
    const bool network = exitStatus == "networkalert";
    const bool exit = exitStatus == "exitalert";
    if (btns[0]) btns[0]->setActive(network);
    for (int i : {1, 2}) {
        if (btns[i]) btns[i]->setActive(exit);
    }
    growPopup(app(), root.get(), popup.get());
}

void tambola_alertUI::close() {
    shrinkPopup(app(), root.get(), popup.get());
}

void growPopup(engine::App& app, engine::GameObject* root, engine::GameObject* popup) {
    if (root) root->setActive(true);
    if (!popup) return;
    // A shrink still running would pull the scale the other way, so it is cancelled before
    // growing.
    engine::tweens(app).cancel(*popup);
    engine::tweens(app).scale(*popup, engine::Vec3(1), kPopupSeconds);
}

void shrinkPopup(engine::App& app, engine::GameObject* root, engine::GameObject* popup) {
    // With nothing to animate, the root is hidden at once.
    if (!popup) {
        if (root) root->setActive(false);
        return;
    }
    engine::tweens(app).cancel(*popup);
    // The root stays active until the tween completes; hiding it now would cut the animation off.
    engine::tweens(app)
        .scale(*popup, engine::Vec3(0), kPopupSeconds)
        .setOnComplete([hidden = engine::Ref<engine::GameObject>(root)] {
            // The Ref is tested because 0.3 seconds pass before this runs, and the root may be
            // gone by then.
            if (hidden) hidden->setActive(false);
        });
}

void tambola_alertUI::onUICllick(const std::string& str) {
    if (str == "yes") {
        // Quitting is tied to the exit alert; "yes" in another mode does nothing.
        if (exitStatus != "exitalert") return;
        if (shell::game_utility* launcher = shell::game_utility::Inst) launcher->QuitApp();
    } else if (str == "close") {
        close();
    }
}

namespace {
void openAlert(std::string_view mode, bool network) {
    tambola_alertUI* alert = tambola_alertUI::instatnce;
    shell::game_utility* launcher = shell::game_utility::Inst;
    // Both are needed: the alert to show, and the launcher for its texts. The mode is stored next
    // because InitAlert reads it.
    if (!alert || !launcher) return;
    alert->exitStatus = std::string(mode);
    const shell::LocalizationData& texts = launcher->_localData;
    if (network)
        alert->InitAlert(texts.NetworkErrorTitle, texts.InternetError);
    else
        alert->InitAlert(texts.AlertText, texts.ExitMsg2);
}
}  // namespace

void openNetworkAlert() {
    openAlert("networkalert", true);
}

void openExitAlert() {
    openAlert("exitalert", false);
}

}  // namespace tambola
