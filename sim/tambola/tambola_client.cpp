#include <chrono>
#include <thread>

#include "engine/net/http.h"
#include "match/screens/screens.h"
#include "scenes/tambola/tambola_scene.h"
#include "shell/launch/launch.h"
#include "sim/tambola/tambola_sim.h"

namespace sim::tambola {

using namespace ::tambola;

TambolaClient::TambolaClient(Options options) : options_(std::move(options)) {
    const std::string services = options_.servicesUrl;
    // No relay is needed: Tambola talks only to its server.
    session_ = std::make_unique<Session>("127.0.0.1", 1, [services](engine::App& app) {
        scenes::registerTambolaScenes(app, services);
    });
    ClientOptions client;
    client.login = "sim-tambola";
    client.seed = options_.seed;
    client.servicesUrl = services;
    client.mqttAddress = options_.mqtt;
    client_ = &session_->addClient(client);
}

TambolaClient::~TambolaClient() = default;

void TambolaClient::frame() {
    if (beforeFrame_) beforeFrame_();
    engine::net::HttpClient& http = engine::net::httpClient(app());
    if (http.openCalls() > 0) http.wait(std::chrono::milliseconds(options_.networkWaitMs));
    if (options_.paced) {
        std::this_thread::sleep_for(std::chrono::duration<double>(app().config().frameSeconds));
    }
    session_->frame();
}

void TambolaClient::frames(int count) {
    for (int i = 0; i < count; ++i) frame();
}

// The limit counts the app's unscaled time, not real time. The condition is tested before the
// first frame and again after the last, so one that already holds costs no frame.
bool TambolaClient::runUntil(const std::function<bool()>& done, double seconds) {
    const double end = app().time().unscaledTime() + seconds;
    while (!done()) {
        if (app().time().unscaledTime() >= end) return false;
        frame();
    }
    return true;
}

bool TambolaClient::idle(int settle) {
    // The loading overlay counts too: a request may still be on its way (after the internet
    // check) while no call is open yet.
    const bool quiet = runUntil(
        [this] {
            const tambola_loader* loader = get(tambola_loader::Inst);
            return engine::net::httpClient(app()).openCalls() == 0 &&
                   !(loader && loader->isShown());
        },
        30);
    // The settling frames run even after a timeout; only the return value tells that the client
    // never went quiet.
    frames(settle);
    return quiet;
}

bool TambolaClient::open(const std::string& record) {
    client_->host().launch("launchTambola", record);
    frames(2);  // the message, then the scene it loads
    // A player's first press must not land on the download overlay.
    constexpr double kLongestDownload = 600;
    return runUntil(
        [this] {
            tambola_loginUI* login = get(tambola_loginUI::Inst);
            return login && login->isShown() && !login->downloading() &&
                   !get(tambola_loader::Inst)->isShown();
        },
        kLongestDownload);
}

bool TambolaClient::press(engine::GameObject* root, std::string_view name) {
    if (!root) return false;
    // The wait below runs frames that may destroy the object, so it is held by a Ref and tested
    // again before the press. If the overlay is still up after 12 seconds, the press is tried
    // anyway.
    engine::Ref<engine::GameObject> at(root);
    // A player waits for the loading overlay to go.
    runUntil([this] { return !get(tambola_loader::Inst)->isShown(); }, 12);
    if (!at || !match::screens::press(app(), *at, name)) return false;
    frames(2);  // the press, then the release that clicks
    return true;
}

std::vector<tambola_game_cell*> TambolaClient::cells() {
    engine::App::Scope scope(app());
    engine::Transform* list = nullptr;
    if (tambola_menuUI* menu = tambola_menuUI::Inst; menu && menu->isShown())
        list = menu->gameRect.get();
    if (tambola_completedUI* done = tambola_completedUI::Inst; done && done->isShown())
        list = done->gameRect.get();
    std::vector<tambola_game_cell*> found;
    if (!list) return found;
    for (engine::Transform* child : list->children()) {
        if (child->gameObject().isDestroying()) continue;
        if (auto* cell = child->gameObject().getComponent<tambola_game_cell>())
            found.push_back(cell);
    }
    return found;
}

bool TambolaClient::pressGame(std::int32_t gameId) {
    for (tambola_game_cell* cell : cells()) {
        if (cell->_gameInfo.id != gameId) continue;
        engine::App::Scope scope(app());
        if (auto* scroll = cell->gameObject().getComponentInParent<ScrollList>())
            scroll->reveal(cell->transform());
        frames(2);  // the list settles under the finger
        return press(&cell->gameObject(), "card");
    }
    return false;
}

}  // namespace sim::tambola
