#include "sim/runner/session.h"

#include <chrono>
#include <cstdlib>

#include "engine/input/input.h"
#include "engine/net/http.h"
#include "engine/tween/tween.h"
#include "match/screens/screens.h"
#include "scenes/launch/launch_screen.h"
#include "scenes/menus/menus.h"
#include "shell/launch/launch.h"

namespace sim {
namespace {

std::string describe(const engine::HostArg& arg) {
    if (const auto* number = std::get_if<std::int32_t>(&arg)) return std::to_string(*number);
    return std::get<std::string>(arg);
}

// The relay's own timeout runs on the App's clock, which a virtual-clock run turns faster than
// the wall; a long one keeps a busy machine's scheduling from looking like a dead relay.
constexpr double kRelayTimeoutSeconds = 600;

// Takes the name as a path from root first, then searches the descendants depth first, retrying
// the path at each level. The root itself is not matched by its own name, and the first hit wins
// when names repeat.
engine::GameObject* findBelow(engine::GameObject& root, std::string_view name) {
    if (engine::Transform* byPath = root.transform().find(name)) return &byPath->gameObject();
    for (engine::Transform* child : root.transform().children()) {
        if (child->gameObject().name() == name) return &child->gameObject();
        if (engine::GameObject* found = findBelow(child->gameObject(), name)) return found;
    }
    return nullptr;
}

// Wall time, because servers answer in real time however fast the virtual clock turns.
constexpr auto kHttpSettleLimit = std::chrono::seconds(10);

}  // namespace

// Returns at once with no open call. After the limit it leaves the remaining calls open and lets
// the run continue.
void settleHttpCalls(engine::App& app) {
    engine::net::HttpClient& http = engine::net::httpClient(app);
    const auto giveUp = std::chrono::steady_clock::now() + kHttpSettleLimit;
    while (http.openCalls() > 0 && std::chrono::steady_clock::now() < giveUp) {
        http.wait(std::chrono::milliseconds(20));
        engine::App::Scope scope(app);
        http.poll();
    }
}


Client::Client(const std::string& relayHost, std::uint16_t relayPort, const ClientOptions& options,
               const SceneRegistration& gameScenes)
    : login_(options.login) {
    engine::AppConfig config;
    config.name = options.login;
    config.seed = options.seed;
    config.assetsFolder = options.assetsFolder;
    config.persistentDataFolder = data_.path().string();
    app_ = std::make_unique<engine::App>(config);
    engine::App::Scope scope(*app_);
    // ARCADE_SIM_LOG=1 shows each client's log on standard error, for a run that went wrong.
    if (const char* echo = std::getenv("ARCADE_SIM_LOG"); echo && *echo == '1')
        app_->log().setEcho(true, options.login);

    shell::DevHostOptions host;
    host.userId = options.login;
    host.userName = options.name.empty() ? "Player " + options.login : options.name;
    host.startingCoins = options.coins;
    host.failingCalls = options.failingHostCalls;
    host.mqttAddress = options.mqttAddress;
    if (options.separateGame) host.upCall.clear();  // the module then never calls a host
    auto made = std::make_unique<shell::DevHost>(*app_, host);
    host_ = made.get();
    engine::platform(*app_).setHost(std::move(made));

    link().configure({relayHost, relayPort, kRelayTimeoutSeconds});
    scenes::LaunchSceneValues launch;
    launch.servicesUrl = options.servicesUrl;
    launch.defaultCoin = options.coins;
    launch.isSeparateGame = options.separateGame;
    scenes::registerLaunchScene(*app_, launch);
    scenes::registerMenuScenes(*app_);
    if (gameScenes) gameScenes(*app_);
    sceneLoaded_ = app_->sceneLoaded().subscribe(
        [this](const std::string& scene) { scenes_.push_back(scene); });
    app_->loadScene("launchScreen");
    app_->step();
}

// The App goes first, while the scene list that its callback writes to still exists.
Client::~Client() {
    app_.reset();
}

int Client::coins() const {
    engine::App::Scope scope(*app_);
    return shell::game_utility::Inst ? shell::game_utility::Inst->playerData._playerCoins : 0;
}

std::vector<std::string> Client::toasts() {
    std::vector<std::string> texts;
    for (const auto& shown : engine::platform(*app_).recordingToast()->shown) {
        texts.push_back(shown.text);
    }
    return texts;
}

std::vector<engine::RecordingShareSheet::Shared> Client::shares() {
    return engine::platform(*app_).recordingShareSheet()->shared;
}

engine::RecordingDevice& Client::device() {
    return *engine::platform(*app_).recordingDevice();
}

std::vector<std::string> Client::hostCalls() const {
    std::vector<std::string> calls;
    for (const auto& call : host_->calls()) {
        std::string line = call.method;
        for (const auto& arg : call.args) line += " " + describe(arg);
        calls.push_back(line);
    }
    return calls;
}

Session::Session(std::string relayHost, std::uint16_t relayPort, SceneRegistration gameScenes)
    : relayHost_(std::move(relayHost)), relayPort_(relayPort), gameScenes_(std::move(gameScenes)) {}

// A relayHost without a relayPort is ignored. The returned reference survives later additions,
// because the vector holds pointers, and ends with removeClient.
Client& Session::addClient(const ClientOptions& options) {
    const bool ownRelay = options.relayPort != 0;
    clients_.push_back(std::make_unique<Client>(ownRelay ? options.relayHost : relayHost_,
                                                ownRelay ? options.relayPort : relayPort_, options,
                                                gameScenes_));
    return *clients_.back();
}

void Session::removeClient(Client& client) {
    std::erase_if(clients_, [&](const auto& c) { return c.get() == &client; });
}

void Session::frame() {
    std::vector<match::RelayLink*> links;
    for (auto& client : clients_) links.push_back(&client->link());
    // Settled after each client's step, not only after all: the next client reads the relay
    // in its own step, and would otherwise see what the one before sent or not, as the
    // relay's thread happened to be quick.
    for (auto& client : clients_) {
        client->app().step();
        match::settle(links);
    }
    for (auto& client : clients_) settleHttpCalls(client->app());
    if (afterFrame) afterFrame();
}

void Session::frames(int count) {
    for (int i = 0; i < count; ++i) frame();
}

// Counts 60 frames to the second: the default 60 seconds allow 3600. The condition is tested
// before each frame and once after the last, so one that already holds costs no frame.
bool Session::runUntil(const std::function<bool()>& done, double seconds) {
    const int limit = static_cast<int>(seconds * 60);
    for (int i = 0; i < limit; ++i) {
        if (done()) return true;
        frame();
    }
    return done();
}

// The added half rounds to the nearest frame, so a product just under a whole number does not lose
// one: 3 seconds give 180.
void Session::runFor(double seconds) {
    frames(static_cast<int>(seconds * 60 + 0.5));
}

bool Session::networkUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        for (auto& client : clients_) client->link().waitForTraffic(std::chrono::milliseconds(1));
    }
    return done();
}


// Returns whether root still exists, not whether it came to rest: after 2 seconds of movement the
// press is tried anyway.
bool Session::settleScreen(Client& client, engine::GameObject& root) {
    // A popup grows or slides in when it starts: wait until nothing on the way to it moves.
    engine::Ref<engine::GameObject> at(root);
    // Gives a screen that was just opened one frame to start its tweens; without it the test could
    // pass before they begin.
    frame();
    runUntil(
        [&] {
            if (!at) return true;
            auto& tweens = engine::tweens(client.app());
            // A moving ancestor moves the button as well, so the whole chain up to the top has to
            // be still.
            for (engine::Transform* t = &at->transform(); t; t = t->parent()) {
                if (tweens.isTweening(t->gameObject())) return false;
            }
            for (engine::Transform* child : at->transform().children()) {
                if (tweens.isTweening(child->gameObject())) return false;
            }
            return true;
        },
        2);
    return static_cast<bool>(at);
}

bool Session::press(Client& client, engine::GameObject* root, std::string_view name) {
    if (!root) return false;
    engine::Ref<engine::GameObject> at(root);
    // Frames run while the screen settles, and root may be destroyed in them; the Ref notices that
    // where the plain pointer would dangle.
    if (!settleScreen(client, *root) || !at) return false;
    if (!match::screens::press(client.app(), *at, name)) return false;
    frames(2);  // the press, then the release that clicks
    return true;
}

// The press focuses the field, which typing needs. The final comparison fails if the field dropped
// characters or already held text.
bool Session::type(Client& client, engine::GameObject* root, std::string_view field,
                   const std::string& text) {
    if (!press(client, root, field)) return false;
    engine::GameObject* target = findBelow(*root, field);
    auto* input = target ? target->getComponent<engine::InputField>() : nullptr;
    if (!input || !input->isFocused()) return false;
    engine::input(client.app()).typeText(text);
    frames(2);
    return input->text == text;
}


}  // namespace sim
