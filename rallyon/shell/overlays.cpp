/*
 * Runs the shell's overlays: the leave and exit dialog, the how-to-play panel, the start of a
 * battle and the loading panel. Each one claims its class's Inst in awake, so a second copy
 * removes itself. Panel animations and the waits between steps count real time, because the
 * how-to-play panel and the start overlay hold the time scale at 0. The first three put the scale
 * back to 1 on closing, and again in onDestroy in case they are removed some other way.
 */
#include "engine/input/input.h"
#include "engine/tween/tween.h"
#include "rallyon/shell/shell.h"

namespace rallyon {
namespace {

constexpr double kPopSeconds = 0.3;

// Panels grow and shrink on real time: they open exactly when play stands still.
engine::TweenRef pop(engine::GameObject& panel, float to, engine::Ease ease) {
    return engine::tweens(panel.app())
        .scale(panel, engine::Vec3(to), kPopSeconds)
        .setEase(ease)
        .setIgnoreTimeScale();
}

// The callback is taken by value so that it lives in the coroutine's frame through the wait; a
// reference could be gone by then.
engine::Routine afterRealtime(double seconds, std::function<void()> call) {
    co_await engine::waitRealtime(seconds);
    call();
}

// The single-instance rule of the shell's overlays: a second one removes itself.
template <class T>
bool claim(T& self) {
    // Inst stays with the first holder. The false result lets a caller skip set-up that the doomed
    // copy must not do.
    if (T::Inst && T::Inst.get() != &self) {
        self.app().destroy(self.gameObject());
        return false;
    }
    T::Inst = &self;
    return true;
}

}  // namespace

// The loading overlay isn't counted here.
bool overlayOpen() {
    return rallyon_AlertUI::Inst || InfoUI::Inst || BattleStart::Inst;
}

// --- leave and exit dialog

void rallyon_AlertUI::awake() {
    claim(*this);
}

void rallyon_AlertUI::open(std::string_view newStatus, std::string_view title,
                           std::string_view message) {
    status = std::string(newStatus);
    localize(titleTxt.get(), title);
    localize(messageTxt.get(), message);
    localize(yesTxt.get(), shell::currentTexts().yesMsg);
    localize(noTxt.get(), shell::currentTexts().noMsg);
    if (engine::GameObject* shown = panel.get()) {
        // Starts from nothing, so the pop has a full range to grow through.
        shown->transform().setLocalScale(engine::Vec3(0));
        pop(*shown, 1, engine::Ease::InExpo);
    }
}

void rallyon_AlertUI::onClick(const std::string& str) {
    // Once closing has begun, further taps are dropped, so a result is declared at most once per
    // dialog.
    if (closing_ || (str != "yes" && str != "no")) return;
    // Just "yes" on "exitalert" quits. "yes" on "leaveGame" counts as a lost game, and "no" simply
    // closes.
    const bool quitting = str == "yes" && status == "exitalert";
    if (str == "yes" && status == "leaveGame") {
        if (BattleGame* game = BattleGame::Current) game->ResultDeclare(RallyonResult::lost);
    }
    close(quitting);
}

void rallyon_AlertUI::close(bool thenQuit) {
    closing_ = true;
    if (thenQuit) {
        // The panel stays up behind the loading overlay while the module leaves.
        if (rallyon_Preloader* loader = rallyon_Preloader::Inst)
            loader->EnablePreloader(2, shell::currentTexts().PleaseWait);
        // This routine runs on the dialog itself, so the dialog isn't destroyed on this path.
        startRoutine(afterRealtime(0.2, [] {
            if (shell::game_utility* launch = shell::game_utility::Inst) launch->QuitApp();
        }));
        return;
    }
    engine::GameObject* shown = panel.get();
    // With no panel there is no animation whose end could finish the job, so it is done at once.
    if (!shown) {
        app().setTimeScale(1);
        app().destroy(gameObject());
        return;
    }
    engine::GameObject& self = gameObject();
    // Time starts again only when the panel has shrunk away.
    pop(*shown, 0, engine::Ease::OutExpo).setOnComplete([&self] {
        self.app().setTimeScale(1);
        self.app().destroy(self);
    });
}

void rallyon_AlertUI::onDestroy() {
    // A rejected second copy ends here too; the check keeps it from restarting time under the
    // first.
    if (Inst.get() == this) app().setTimeScale(1);
}

// --- how to play

void InfoUI::awake() {
    claim(*this);
}

void InfoUI::show(int gameIndex) {
    app().setTimeScale(0);
    // Null when no game is registered; the body text then stays as it was.
    const MiniGame* game = miniGames(app()).at(gameIndex);
    localize(titleTxt.get(), shell::currentTexts().howToPlayMsg);
    localize(okTxt.get(), shell::currentTexts().okMsg);
    const shell::game_utility* launch = shell::game_utility::Inst;
    // Without a launcher the text is English; any language other than "en" gets the Hindi one.
    const bool english = !launch || launch->gameLanguage == "en";
    if (engine::Text* body = bodyTxt.get(); body && game) {
        std::string text(english ? game->howToPlay.english : game->howToPlay.hindi);
        if (game->localMode) text.append("\n").append(secondPlayerKeys());
        localize(body, text, true);
        if (!english) body->fontSize += 10;
    }
    if (engine::GameObject* shown = panel.get()) {
        shown->transform().setLocalScale(engine::Vec3(0));
        pop(*shown, 1, engine::Ease::OutExpo);
    }
}

void InfoUI::update() {
    if (engine::input(app()).getKeyDown(engine::Key::Escape)) onClick("ok");
}

void InfoUI::onClick(const std::string& str) {
    if (closing_ || str != "ok") return;
    closing_ = true;
    app().setTimeScale(1);
    if (engine::GameObject* shown = panel.get()) pop(*shown, 0, engine::Ease::OutExpo);
    // The wait equals the shrink time, so the object goes as the animation ends, and it goes even
    // without a panel.
    startRoutine(afterRealtime(kPopSeconds, [this] { app().destroy(gameObject()); }));
}

void InfoUI::onDestroy() {
    if (Inst.get() == this) app().setTimeScale(1);
}

// --- start overlay

void BattleStart::awake() {
    // A second copy must leave before it touches the time scale.
    if (!claim(*this)) return;
    app().setTimeScale(0);
    localize(messageTxt.get(), shell::currentTexts().ConnectingTarvio);
}

void BattleStart::start() {
    if (engine::GameObject* turning = spinner.get())
        engine::tweens(app())
            .rotateLocal(*turning, {0, 0, -360}, 1.0)
            .setEase(engine::Ease::Linear)
            .setIgnoreTimeScale()
            .setLoopPingPong();
    startRoutine(animate());
}

engine::Routine BattleStart::animate() {
    // A wait on game time would never end here, since awake has stopped it.
    co_await engine::waitRealtime(findSeconds);
    opponentMatch();
    co_await engine::waitRealtime(showSeconds);
    OnResume();
}

void BattleStart::opponentMatch() {
    if (BattleGame* game = BattleGame::Current) game->updateUserName();
    localize(messageTxt.get(), shell::currentTexts().waitBattleStartMsg);
}

void BattleStart::OnResume() {
    app().setTimeScale(1);
    app().destroy(gameObject());
}

void BattleStart::onDestroy() {
    if (Inst.get() == this) app().setTimeScale(1);
}

// --- loading overlay

void rallyon_Preloader::awake() {
    if (!claim(*this)) return;
    // Lives on through scene loads, so a copy brought by a later scene is the one that claim
    // removes.
    gameObject().dontDestroyOnLoad();
    gameObject().setName("PreLoader");
    if (engine::GameObject* shown = panel.get()) shown->setActive(false);
}

void rallyon_Preloader::EnablePreloader(double time, std::string_view msgstr) {
    if (engine::GameObject* shown = panel.get()) shown->setActive(true);
    localize(messageTxt.get(), msgstr);
    // A pending hide keeps its time: shown for 2 s and called again after 1 s, the panel takes the
    // new message but still hides at 2 s.
    if (isInvoking("hide")) return;
    invoke("hide", time, [this] { DisableLoader(); });
}

void rallyon_Preloader::DisableLoader() {
    // Drops the pending hide, which could otherwise cut short the next showing.
    cancelInvoke("hide");
    if (engine::GameObject* shown = panel.get()) shown->setActive(false);
}

bool rallyon_Preloader::isShowing() const {
    return panel && panel->activeSelf();
}

}  // namespace rallyon
