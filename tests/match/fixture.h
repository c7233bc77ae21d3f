// Clients of the match framework for tests: one App per client with the launch manager, a dev
// host with a real wallet and the four menu scenes, against a real relay on loopback; all
// stepped on the virtual clock, with the network settled between frames.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/platform/platform.h"
#include "match/framework/match.h"
#include "match/net/relay_link.h"
#include "relay/server/server.h"
#include "shell/devhost/dev_host.h"
#include "tests/match/standin.h"

namespace matchtest {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct ClientOptions {
    std::string login = "sim-1";
    std::string name;  // empty: "Player <login>"
    int coins = 1000;
    std::uint64_t seed = 1;
    bool separateGame = false;  // no host: the module logs in as a guest
};

class Client {
public:
    Client(std::uint16_t relayPort, const ClientOptions& options);
    ~Client();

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

private:
    TempFolder data_;
    std::string login_;
    std::unique_ptr<engine::App> app_;
    shell::DevHost* host_ = nullptr;
};

class MatchTest : public ::testing::Test {
protected:
    MatchTest();
    ~MatchTest() override;

    Client& addClient(ClientOptions options);
    Client& addClient(const std::string& login, int coins = 1000);
    void removeClient(Client& client);  // as if its process had died

    // One frame on every client, then the network settles.
    void frame();
    void frames(int count);
    // Frames until `done` holds, at most `seconds` of virtual time.
    bool runUntil(const std::function<bool()>& done, double seconds = 60);
    void runFor(double seconds);
    // Services the relay links without stepping any frame until `done` holds (at most a few
    // seconds of wall time): for what the relay does on its own, such as telling the others
    // that a client died, so that virtual time does not run on meanwhile.
    bool networkUntil(const std::function<bool()>& done);

    // Launches game G on the client and waits until its menu shows the mode buttons.
    template <class G>
    void enterMenu(Client& client);
    // Presses a button by name below `root` (a path like "secondPanel/create" is allowed);
    // false when there is none to press.
    bool press(Client& client, engine::GameObject* root, std::string_view name);
    // The root object of the open popup carrying component T, or null.
    template <class T>
    engine::GameObject* screenOf(Client& client) {
        engine::App::Scope scope(client.app());
        T* screen = client.app().template findComponent<T>();
        return screen ? &screen->gameObject() : nullptr;
    }
    engine::GameObject* stage(Client& client) { return client.app().find("Stage"); }

    // The client's instance of a framework class (its Inst), or null.
    template <class T>
    T* inst(Client& client) {
        engine::App::Scope scope(client.app());
        return T::Inst.get();
    }
    template <class G>
    match::relayRoom<G>* room(Client& client) {
        engine::App::Scope scope(client.app());
        return match::relayRoom<G>::instance.get();
    }
    double now(Client& client) { return client.app().time().unscaledTime(); }
    // A button of the open alert.
    template <class G>
    bool pressAlert(Client& client, std::string_view button) {
        return press(client, screenOf<match::alertUI<G>>(client), button);
    }
    // The public-match button, and for the batting games the over chooser's play.
    template <class G>
    void pressPublic(Client& client, int oversSteps = 0);
    template <class G>
    bool resultDeclared(Client& client) {
        auto* results = inst<match::winUI<G>>(client);
        return results && results->isResultDeclared;
    }
    bool inScene(Client& client, std::string_view scene) {
        return client.app().activeSceneName() == scene;
    }
    // Two clients meet in a public room of game G (a first, b joining) and load the match.
    template <class G>
    void publicMatch(Client& a, Client& b);
    // The score rows of the client's match screen.
    template <class G>
    std::vector<match::qPlayer<G>*> rows(Client& client) {
        std::vector<match::qPlayer<G>*> found;
        if (auto* controller = inst<match::MatchController<G>>(client)) {
            for (const auto& row : controller->_gamePlayers) found.push_back(row.get());
        }
        return found;
    }
    // Sum of the amounts the client's host was paid ("orbo_creditCoin") and charged.
    static int credited(Client& client);
    static int charged(Client& client);
    template <class G>
    bool hasBot(Client& client) {
        auto* settings = inst<match::GS<G>>(client);
        return settings && !settings->opponentInfo._id.empty();
    }

    relay::Server server_;
    std::vector<std::unique_ptr<Client>> clients_;
};

template <class G>
void MatchTest::pressPublic(Client& client, int oversSteps) {
    ASSERT_TRUE(press(client, stage(client), "playwatch"));
    if (!G::profile().publicOverChooser) return;
    engine::GameObject* panel = screenOf<match::cricket_globalUI>(client);
    for (int i = 0; i < oversSteps; ++i) ASSERT_TRUE(press(client, panel, "oplus"));
    ASSERT_TRUE(press(client, panel, "play"));
}

template <class G>
void MatchTest::publicMatch(Client& a, Client& b) {
    enterMenu<G>(a);
    enterMenu<G>(b);
    pressPublic<G>(a);
    ASSERT_TRUE(runUntil([&] { return a.link().inRoom(); }));
    pressPublic<G>(b);
    const std::string scene(G::profile().matchScene);
    ASSERT_TRUE(runUntil([&] { return inScene(a, scene) && inScene(b, scene); }, 20));
    ASSERT_FALSE(hasBot<G>(a));
}

extern template void MatchTest::enterMenu<match::Cricket>(Client&);
extern template void MatchTest::enterMenu<match::Pogwick>(Client&);
extern template void MatchTest::enterMenu<match::Superover>(Client&);
extern template void MatchTest::enterMenu<match::Quiz>(Client&);

}  // namespace matchtest
