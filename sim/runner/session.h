// Headless clients of the module: one App per client, each with the launch manager, a dev host
// with a real wallet and the four menu scenes, against a relay on loopback; all stepped on the
// virtual clock, with the network settled between frames so that a run replays from its seed.
// Used by arcade-sim and by the match framework's tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/app.h"
#include "engine/platform/platform.h"
#include "match/framework/match.h"
#include "match/net/relay_link.h"
#include "shell/devhost/dev_host.h"
#include "sim/runner/temp_folder.h"

namespace sim {

struct ClientOptions {
    std::string login = "sim-1";
    std::string name;  // empty: "Player <login>"
    int coins = 1000;  // the dev host's starting wallet
    std::uint64_t seed = 1;
    bool separateGame = false;                        // no host: the module logs in as a guest
    std::vector<std::string> failingHostCalls;        // host methods that throw
    std::string mqttAddress;                          // the dev host's live-data broker
    std::string servicesUrl = "http://127.0.0.1:1/";  // question and Tambola services
    std::string assetsFolder = ARCADE_ASSETS;         // texts, avatars, sounds
    std::string relayHost;                            // with relayPort: not the session's relay
    std::uint16_t relayPort = 0;                      // 0: the session's relay
};

// Registers the scenes of the games under test (their match, practice and challenge scenes).
using SceneRegistration = std::function<void(engine::App&)>;

class Client {
public:
    Client(const std::string& relayHost, std::uint16_t relayPort, const ClientOptions& options,
           const SceneRegistration& gameScenes);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    engine::App& app() { return *app_; }
    shell::DevHost& host() { return *host_; }
    match::RelayLink& link() { return match::RelayLink::of(*app_); }
    const std::string& login() const { return login_; }
    int coins() const;  // the module's balance
    std::vector<std::string> toasts();
    std::vector<engine::RecordingShareSheet::Shared> shares();
    engine::RecordingDevice& device();
    // Host calls as "method" or "method amount balance".
    std::vector<std::string> hostCalls() const;
    const std::vector<std::string>& scenes() const { return scenes_; }

private:
    TempFolder data_;
    std::string login_;
    std::unique_ptr<engine::App> app_;
    shell::DevHost* host_ = nullptr;
    std::vector<std::string> scenes_;
    engine::Subscription sceneLoaded_;
};

// Lets every open HTTP call of the App end (its callbacks run) before the next frame, so a run
// takes the same frames however fast the network answered; bounded for a server that never does.
void settleHttpCalls(engine::App& app);

class Session {
public:
    Session(std::string relayHost, std::uint16_t relayPort, SceneRegistration gameScenes);

    Client& addClient(const ClientOptions& options);
    void removeClient(Client& client);  // as if its process had died
    const std::vector<std::unique_ptr<Client>>& clients() const { return clients_; }

    // One frame on every client, then the network settles: relay traffic and HTTP calls.
    void frame();
    // Called after every frame: a peer of the session's own that is not a client (a program
    // speaking the relay's protocol, say) is serviced in step with the clients.
    std::function<void()> afterFrame;
    void frames(int count);
    // Frames until `done` holds, at most `seconds` of virtual time.
    bool runUntil(const std::function<bool()>& done, double seconds = 60);
    void runFor(double seconds);
    // Services the relay links without stepping any frame until `done` holds (a few seconds of
    // wall time at most): for what the relay does on its own, such as telling the others that
    // a client died, so that virtual time does not run on meanwhile.
    bool networkUntil(const std::function<bool()>& done);

    // Launches game G on the client and waits until its menu shows the mode buttons and the
    // relay is reached.
    template <class G>
    bool enterMenu(Client& client);
    // Presses the button named `name` below `root` ("secondPanel/create" paths allowed) through
    // the UI events, once the screen has stopped moving; false when there is none to press.
    bool press(Client& client, engine::GameObject* root, std::string_view name);
    // Clicks an input field and types into it.
    bool type(Client& client, engine::GameObject* root, std::string_view field,
              const std::string& text);

private:
    bool settleScreen(Client& client, engine::GameObject& root);

    std::string relayHost_;
    std::uint16_t relayPort_;
    SceneRegistration gameScenes_;
    std::vector<std::unique_ptr<Client>> clients_;
};

template <class G>
bool Session::enterMenu(Client& client) {
    client.host().launch(std::string(G::profile().launchMessage), "en");
    return runUntil([&] {
        engine::App::Scope scope(client.app());
        match::menuUI<G>* menu = match::menuUI<G>::Inst;
        match::relayLobby<G>* lobby = match::relayLobby<G>::Inst;
        return menu && lobby && lobby->isRelayConnecttoMaster && !menu->menuBtns.empty() &&
               menu->menuBtns.back()->transform().localScale().x == 1;
    });
}

}  // namespace sim
