// The launch manager: the one object that lives for the whole run. It receives the host's launch
// messages, is the module's way out to the host, and keeps the app-wide state (player, texts,
// switches, Tambola launch record, reachability).
//
// Host bridge: every call goes to engine::platform(app).host(). The desktop app installs the dev
// host (shell/devhost), tests keep the engine's recording host. On Android a JNI bridge
// implementing engine::HostBridge plugs in the same way: acquire() takes the player's current
// activity, invoke() calls its static method by name, release() drops both references.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/app.h"
#include "engine/platform/platform.h"
#include "engine/ui/ui.h"
#include "shell/records/records.h"
#include "shell/utilities/utilities.h"

namespace shell {

// Only the member's name is used: it is the host method called once at start.
enum class InitLoad : std::int32_t {
    onSceneLoaded = 0,
    quizMenu = 1,
    swipecricketMenu = 2,
    superoverMenu = 3,
    pogwickMenu = 4,
    Rallyon_Vexa = 5,
    Rallyon_Mupo = 6,
    Rallyon_Tindle = 7,
    tambolaMenu = 8,
};
std::string_view initLoadName(InitLoad value);

enum class ServerType : std::int32_t { Local = 0, Dev = 1, Live = 2 };

// The team battle's persistent state object as the shell reaches it: RallyonUtility derives
// from it and claims Inst when it is created.
class TeamBattleShell : public engine::Component {
public:
    static inline const engine::Instance<TeamBattleShell> Inst{};
    std::string gameName;  // scene name of the chosen mini-game
    // Makes the menu host open the home-team choice next (menu selection YourTeam).
    virtual void selectYourTeam() = 0;
    // The team battle's leave and exit dialog.
    virtual bool isAlertOpen() const = 0;
    virtual void openAlert(std::string_view status, std::string_view title,
                           std::string_view message) = 0;
};

class game_utility : public engine::Component {
public:
    static inline const engine::Instance<game_utility> Inst{};
    // Application version given to the multiplayer service: only equal versions meet.
    static constexpr std::string_view gameVersion = "0.5";

    // --- set with the scene
    std::int32_t defaultCoin = 0;               // balance when the login carries none
    std::vector<std::string> languageJsonList;  // text tables as JSON: 0 English, 1 Hindi
    std::string tambolaDefaultJson;             // launch record used when the host sends none
    std::string hindiKrutiFont;                 // font of every localized text but English
    InitLoad _initLoad = InitLoad::onSceneLoaded;
    ServerType _serverType = ServerType::Local;
    std::vector<std::string> serverTypes;  // question server base URL per ServerType
    bool isSeparateGame = false;           // no host at all
    engine::Sprite _deaultSprite;          // fallback avatar
    std::string gameLanguage = "en";
    std::string _internetCheckUrl;
    std::array<engine::Ref<engine::GameObject>, 2> langOnObj;  // shown for "en", for "hi"

    // --- app-wide state
    LocalizationData _localData;
    bool isVibrate = true;  // stored as "vibrate"
    bool isSound = true;    // stored as "sound"
    PlayerData playerData;
    tambolaData _tambolaData;
    std::string BaseURL;                   // serverTypes[_serverType], fixed at creation
    std::vector<engine::Sprite> robo_pic;  // every avatar under "Avatar/"
    bool isFirstTime = false;              // no other instance existed at creation
    bool isReachable = false;              // the internet check's latest result
    std::string defaulttambolaData;
    std::vector<std::string> BotNames{kBotNames.begin(), kBotNames.end()};

    // --- launch messages (also reachable by App::sendMessage("LAUNCHMANAGER", ...))
    void launchQuiz(std::string_view language);
    void launchCricket(std::string_view language);
    void launchSuperover(std::string_view language);
    void launchPogwick(std::string_view language);
    void launchRallyon_Vexa(std::string_view language);
    void launchRallyon_Mupo(std::string_view language);
    void launchRallyon_Tindle(std::string_view language);
    // Empty: the built-in default record. A record that does not parse is refused.
    void launchTambola(std::string_view data);

    // --- texts
    void updatelanguage();
    // Empty keeps the current language; shows the marker of the language and reloads the table.
    void onLanguageChange(std::string_view language);
    void localizeText(engine::Text& text, std::string_view str, bool isFontPlus);

    // --- host bridge; with isSeparateGame nothing reaches a host
    void NativeUtilityStaticCall(std::string_view name);
    void NativeAdvertiseEvents(std::string_view name);
    void NativeTrackingEvents(std::string_view eventName);
    // With isSeparateGame the application quits at once instead.
    void NativeAppQuitEvents(std::string_view name);
    void NativeTambolaInit();
    // Any host method, for the games' settings objects.
    void NativeHostCall(std::string_view method, std::vector<engine::HostArg> args = {});
    // The stake ("orbo_deductCoin") and winnings ("orbo_creditCoin"): the host gets the amount
    // and the new balance, and playerData takes the new balance only once the host accepted the
    // call. A host that throws thus leaves both balances as they were; the exception still ends
    // the calling step. A stake the balance does not cover (or a negative one) is refused
    // without a call: false.
    bool deductCoin(std::int32_t amount);
    void creditCoin(std::int32_t amount);

    void QuitApp();
    void AndroidQuit();
    void iOSQuit();
    void SaveData();
    bool internetAvail() const;  // the device reports some network
    bool INTERNETAvail() const { return isReachable; }
    static bool IsMobilePlatform();
    engine::Routine checkInternetConnection();

    // --- utilities that need the App
    std::string getRandomBotName() const;
    // An avatar name other than the player's picture; the only avatar when that is all there is.
    std::string getRandomBotPP() const;
    std::shared_ptr<const engine::Texture> getRoboSprite(std::string_view name) const;
    engine::Color HexToColor(std::string_view hex) const;  // white and a warning on bad text
    void ShowToastMsg(std::string_view str, int duration);
    template <class T>
    void ShuffleArray(std::span<T> array) const {
        shell::ShuffleArray(array, [this](int lo, int hi) { return app().random().range(lo, hi); });
    }
    template <class T>
    void ShuffleList(std::vector<T>& list) const {
        shell::ShuffleList(list, [this](int lo, int hi) { return app().random().range(lo, hi); });
    }

protected:
    void awake() override;
    void start() override;
    void onApplicationPause(bool paused) override;
    void onApplicationQuit() override;

private:
    void applyLanguage(std::string_view language);
    void launchGame(std::string_view language, std::string_view title, std::string_view scene);
    void launchTeamBattle(std::string_view language, std::string_view game);
    void changeCoins(std::string_view method, std::int32_t amount, std::int32_t newBalance);
    void registerMessages();
};

// The current language's texts; empty texts while there is no launch manager (a screen built
// on its own, as in a test).
const LocalizationData& currentTexts();
// `value` into `text` in the current language's font (a null text is skipped); the plain
// text while there is no launch manager.
void localize(engine::Text* text, std::string_view value, bool isFontPlus = false);
inline void localize(const engine::Ref<engine::Text>& text, std::string_view value,
                     bool isFontPlus = false) {
    localize(text.get(), value, isFontPlus);
}

}  // namespace shell
