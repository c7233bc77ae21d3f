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

    relay::Server server_;
    std::vector<std::unique_ptr<Client>> clients_;
};

extern template void MatchTest::enterMenu<match::Cricket>(Client&);
extern template void MatchTest::enterMenu<match::Pogwick>(Client&);
extern template void MatchTest::enterMenu<match::Superover>(Client&);
extern template void MatchTest::enterMenu<match::Quiz>(Client&);

}  // namespace matchtest
