/*
 * Runs the launch manager from creation to quit. awake() makes the newest instance the current
 * one, restores the switches and registers the host's messages; start() loads the texts, begins
 * the internet check and tells the host that the module is up. A launch message then sets the
 * language and loads the game's scene. Screens reach the current texts through the two free
 * functions at the end, which also work without a manager.
 */
#include "engine/input/input.h"
#include "engine/json/json.h"
#include "engine/net/http.h"
#include "engine/platform/platform.h"
#include "engine/storage/storage.h"
#include "shell/launch/launch.h"

namespace shell {

// The names stand in the order of InitLoad's values, so a new member needs its name at the same
// index. A value outside the table, such as 9 or a negative one (huge once cast to size_t), yields
// "onSceneLoaded".
std::string_view initLoadName(InitLoad value) {
    static constexpr std::string_view names[] = {
        "onSceneLoaded", "quizMenu",     "swipecricketMenu", "superoverMenu", "pogwickMenu",
        "Rallyon_Vexa",  "Rallyon_Mupo", "Rallyon_Tindle",   "tambolaMenu",
    };
    const auto index = static_cast<std::size_t>(value);
    return index < std::size(names) ? names[index] : names[0];
}

void game_utility::awake() {
    app().log().info("game_utility: creating the launch manager");
    _tambolaData = {};
    // Read before Inst is overwritten below: this decides both isFirstTime and whether an older
    // manager has to go.
    game_utility* previous = Inst;
    isFirstTime = previous == nullptr;
    if (previous && previous != this) {
        // Deactivated at once so that host messages of this frame already reach the newcomer.
        previous->gameObject().setActive(false);
        app().destroy(previous->gameObject());
    }
    Inst = this;
    // Launches load new scenes, and the manager has to outlive the one it was created in.
    gameObject().dontDestroyOnLoad();
    playerData = {};
    // Host messages are addressed to an object by this name, so renaming it would cut the launches
    // off.
    gameObject().setName("LAUNCHMANAGER");

    const engine::StoredSettings& settings = engine::storedSettings(app());
    // A setting not stored yet counts as 1, so both switches start on; any stored value other than
    // 1 reads as off.
    isVibrate = settings.getInt("vibrate", 1) == 1;
    isSound = settings.getInt("sound", 1) == 1;

    engine::input(app()).setMultiTouchEnabled(false);
    engine::ScreenRequests& screen = engine::platform(app()).screen;
    screen.keepAwake = true;
    screen.fullScreen = true;

    // The enum value is the index: Live (2) needs at least three entries in serverTypes. With
    // fewer, the error is logged and BaseURL keeps its earlier value.
    const auto server = static_cast<std::size_t>(_serverType);
    if (server < serverTypes.size())
        BaseURL = serverTypes[server];
    else
        app().log().error("game_utility: no base URL for server type " + std::to_string(server));
    robo_pic = engine::resources(app()).loadSprites("Avatar/");
    registerMessages();
}

void game_utility::registerMessages() {
    using Launch = void (game_utility::*)(std::string_view);
    // The strings are the message names the host sends and must match them exactly. Every handler
    // takes one string_view, which lets a single lambda below serve the whole table.
    static constexpr std::pair<std::string_view, Launch> messages[] = {
        {"launchQuiz", &game_utility::launchQuiz},
        {"launchCricket", &game_utility::launchCricket},
        {"launchSuperover", &game_utility::launchSuperover},
        {"launchPogwick", &game_utility::launchPogwick},
        {"launchRallyon_Vexa", &game_utility::launchRallyon_Vexa},
        {"launchRallyon_Mupo", &game_utility::launchRallyon_Mupo},
        {"launchRallyon_Tindle", &game_utility::launchRallyon_Tindle},
        {"launchTambola", &game_utility::launchTambola},
        {"onLanguageChange", &game_utility::onLanguageChange},
    };
    for (const auto& [name, handler] : messages)
        registerMessage(std::string(name),
                        [this, run = handler](const std::string& arg) { (this->*run)(arg); });
}

void game_utility::start() {
    app().log().info("game_utility: starting");
    // The texts are loaded before the host hears that the module is up, since that call may bring
    // a launch message in reply.
    updatelanguage();
    startRoutine(checkInternetConnection());
    NativeUtilityStaticCall(initLoadName(_initLoad));
}

engine::Routine game_utility::checkInternetConnection() {
    // The device's own report serves as a first answer until a probe has finished; from then on
    // the probe's result replaces it.
    isReachable = internetAvail();
    engine::net::HttpClient& http = engine::net::httpClient(app());
    while (true) {
        // One probe at a time: the next starts only after this one ended and the wait ran out,
        // so a dead network sees at most one request a second.
        engine::net::HttpCall probe = http.probe(_internetCheckUrl);
        co_await probe;
        isReachable = probe.error().empty();
        // A working network is probed again after 3 seconds and a failed one after 1, so a
        // recovery is noticed sooner than a loss.
        co_await engine::waitRealtime(isReachable ? 3 : 1);
    }
}

bool game_utility::internetAvail() const {
    return engine::platform(app()).device().reachability() != engine::Reachability::NotReachable;
}

// Static, so it has no app() of its own and asks for the current App; without one the answer is
// false.
bool game_utility::IsMobilePlatform() {
    engine::App* app = engine::App::current();
    return app && engine::platform(*app).device().isMobilePlatform();
}

// An empty launch argument keeps the current language and skips the table reload.
void game_utility::applyLanguage(std::string_view language) {
    if (language.empty()) return;
    gameLanguage = std::string(language);
    updatelanguage();
}

// The title is only what gets tracked, while the scene is what gets loaded: launchSuperover
// reports "Ovrin" but opens "superoverMenu". The language comes first so that the new scene is
// built with the right texts.
void game_utility::launchGame(std::string_view language, std::string_view title,
                              std::string_view scene) {
    applyLanguage(language);
    NativeTrackingEvents(title);
    app().loadScene(scene);
}

void game_utility::launchQuiz(std::string_view language) {
    launchGame(language, "Mindvale", "quizMenu");
}
void game_utility::launchCricket(std::string_view language) {
    launchGame(language, "Zandor", "swipecricketMenu");
}
void game_utility::launchSuperover(std::string_view language) {
    launchGame(language, "Ovrin", "superoverMenu");
}
void game_utility::launchPogwick(std::string_view language) {
    launchGame(language, "Pogwick", "pogwickMenu");
}
void game_utility::launchRallyon_Vexa(std::string_view language) {
    launchTeamBattle(language, "Rallyon_Vexa");
}
void game_utility::launchRallyon_Mupo(std::string_view language) {
    launchTeamBattle(language, "Rallyon_Mupo");
}
void game_utility::launchRallyon_Tindle(std::string_view language) {
    launchTeamBattle(language, "Rallyon_Tindle");
}

// One string serves as the shell's gameName, the tracked event and the scene name, so the three
// must stay equal. The name is stored before the load, for the new scene to read.
void game_utility::launchTeamBattle(std::string_view language, std::string_view game) {
    applyLanguage(language);
    if (TeamBattleShell* shell = TeamBattleShell::Inst)
        shell->gameName = std::string(game);
    else
        app().log().error("game_utility: no team battle shell to run " + std::string(game));
    NativeTrackingEvents(game);
    app().loadScene(game);
}

void game_utility::launchTambola(std::string_view data) {
    const std::string_view text = data.empty() ? std::string_view(tambolaDefaultJson) : data;
    // Parsed into a local first, so a refused record leaves the previous record, the language and
    // the scene as they were.
    auto record = engine::json::parseRecord<tambolaData>(text);
    if (!record.ok()) {
        app().log().error("game_utility: Tambola launch record refused: " + record.error);
        return;
    }
    _tambolaData = std::move(record.value);
    gameLanguage = _tambolaData.lang;
    updatelanguage();
    app().loadScene("tambolaMenu");
}

// Writes the same keys and the same 1 or 0 that awake() reads back.
void game_utility::SaveData() {
    engine::StoredSettings& settings = engine::storedSettings(app());
    settings.setInt("vibrate", isVibrate ? 1 : 0);
    settings.setInt("sound", isSound ? 1 : 0);
    if (auto saved = settings.save(); !saved) app().log().error("game_utility: " + saved.error());
}

// A mobile system may kill a paused app without any quit callback, so the switches are saved on
// pause as well as on quit. Resuming saves nothing.
void game_utility::onApplicationPause(bool paused) {
    if (paused) SaveData();
}

void game_utility::onApplicationQuit() {
    SaveData();
}

// The reference points into the current manager, so fetch it anew rather than keep it: a newer
// manager replaces and destroys the old one. The static fallback lives until the program ends.
const LocalizationData& currentTexts() {
    static const LocalizationData none;
    return game_utility::Inst ? game_utility::Inst->_localData : none;
}

// Without a manager there is no language font to choose, so isFontPlus has no effect and the text
// keeps its own font.
void localize(engine::Text* text, std::string_view value, bool isFontPlus) {
    if (!text) return;
    if (game_utility* launcher = game_utility::Inst) {
        launcher->localizeText(*text, value, isFontPlus);
    } else {
        text->text = std::string(value);
    }
}

}  // namespace shell
