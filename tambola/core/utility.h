// What every Tambola screen shares: the per-App context (screen switch, called numbers, the
// clock), the utility object "GS" that receives the host's relayed live data, the request
// routine of the Tambola server, the preloader and the alert.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/app.h"
#include "engine/json/json.h"
#include "engine/net/http.h"
#include "engine/ui/ui.h"
#include "tambola/core/records.h"

namespace tambola {

// The screen keys of the screen switch.
namespace screen {
inline constexpr std::string_view login = "tambola_login";
inline constexpr std::string_view menu = "tambola_menu";
inline constexpr std::string_view ticket = "tambola_ticket";
inline constexpr std::string_view play = "tambola_play";
inline constexpr std::string_view complete = "tambola_complete";
inline constexpr std::string_view leaderboard = "tambola_leaderboard";
}  // namespace screen

// The events the screens exchange, and the wall clock they read, one set per App: two clients
// in one process never hear each other's calls.
class TambolaContext {
public:
    explicit TambolaContext(engine::App&) {}
    engine::Event<const std::string&> onTambolaUI;     // the screen switch
    engine::Event<std::int32_t> onNewBallGrab;         // a called number, to the ticket cells
    engine::Event<std::int32_t, bool> onNumberUpdate;  // a board entry's highlight
    // Seconds since 1970 UTC; tests and the headless runner set it to the server's clock.
    std::function<UnixSeconds()> clock;
    UnixSeconds now() const;
};
TambolaContext& context(engine::App& app);

enum class currentUI : std::int32_t { login = 0, menu = 1, complete = 2 };

class tambola_utility : public engine::Component {
public:
    static inline const engine::Instance<tambola_utility> instance{};

    // --- set with the scene
    std::string tambolaMissPrefab;  // template paths of the two popups
    std::string gameOverPrefab;
    // The Tambola server's base address ending in "tambola_gamma/api/v1/".
    std::string baseUrl;

    currentUI _state = currentUI::login;

    // Raises the screen switch; nothing when no screen listens.
    static void OnTambolaUI(std::string_view key);

    // One relayed live-data message (the host's "orbo_MQTTDataGrabber").
    void orbo_MQTTDataGrabber(const std::string& data);
    // Live data handed on to the live screen, which follows the server's calls with it.
    engine::Event<const liveMessage&> onLiveData;

protected:
    void awake() override;
};

// How one endpoint's request behaves where they differ.
struct RequestStyle {
    bool checkInternet = false;  // the Tambola internet check first
    bool quiet = false;          // failures only in the log, no toast ("getListing")
    std::string logPrefix{};     // before the pretty-printed reply; empty: not logged
    bool keepPreloader = false;  // a background request leaves the preloader to others
};

// The Tambola internet check: a plain GET of the check page, then action(reached).
engine::Routine checkInternetConnection(engine::App& app, std::function<void(bool)> action);

// POSTs the form to baseUrl + endpoint and hands the reply's root to onSuccess when its
// status is "success"; failures end in a toast (or the log) and the preloader is hidden as
// soon as the answer is in. Run it as a routine of the screen that asks.
engine::Routine postRequest(engine::App& app, std::string endpoint, engine::net::FormFields form,
                            RequestStyle style,
                            std::function<void(const engine::json::Node&)> onSuccess);

template <class R, class F>
engine::Routine post(engine::App& app, std::string endpoint, engine::net::FormFields form,
                     RequestStyle style, F onSuccess) {
    return postRequest(app, std::move(endpoint), std::move(form), std::move(style),
                       [onSuccess = std::move(onSuccess)](const engine::json::Node& root) mutable {
                           onSuccess(engine::json::readRecord<R>(root));
                       });
}

// The launch record's user on the Tambola server.
std::string userCode();
void toast(std::string_view text);

// The full-screen "loading" overlay; it hides itself after the time its last show asked for.
class tambola_loader : public engine::Component {
public:
    static inline const engine::Instance<tambola_loader> Inst{};
    engine::Ref<engine::Text> loadTxt;
    engine::Ref<engine::GameObject> overlay;
    std::string loadindStr[4] = {"loading", "connecting to host", "get active tickets",
                                 "getting active players"};
    bool isFix = false;

    void EnablePreloader(std::string_view customeMsg, double time);
    void DisablePreloader();
    void EnableFixPreloader(std::string_view str, double time);
    void DisablePreloaderFix();
    bool isShown() const;

protected:
    void awake() override;
    void start() override;

private:
    void show(std::string_view text);
};
// Shown or not, safely when there is no preloader.
void showPreloader(std::string_view message = {});
void hidePreloader();
bool preloaderShown();

// The network alert and the exit alert.
class tambola_alertUI : public engine::Component {
public:
    static inline const engine::Instance<tambola_alertUI> instatnce{};
    engine::Ref<engine::GameObject> root;   // shown while the alert is open
    engine::Ref<engine::GameObject> popup;  // the panel that grows and shrinks
    engine::Ref<engine::Text> titleTxt, msgTxt;
    engine::Ref<engine::GameObject> btns[3];  // 0: network alert; 1, 2: exit alert
    std::string exitStatus;                   // "networkalert" or "exitalert"

    void InitAlert(std::string_view title, std::string_view msg);
    void onUICllick(const std::string& str);
    bool isOpen() const;
    void close();

protected:
    void awake() override;
};
void openNetworkAlert();
void openExitAlert();

// A popup's panel grows to full size in 0.3 s over its shown root, and shrinks to nothing
// before the root hides.
void growPopup(engine::App& app, engine::GameObject* root, engine::GameObject* popup);
void shrinkPopup(engine::App& app, engine::GameObject* root, engine::GameObject* popup);

}  // namespace tambola
