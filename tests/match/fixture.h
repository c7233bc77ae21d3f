// The match framework's tests: headless clients (apps/arcade-sim's session) with the stand-in
// match controller, against a real relay on loopback started by the test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "match/framework/match.h"
#include "relay/server/server.h"
#include "sim/runner/session.h"
#include "tests/match/standin.h"

namespace matchtest {

using sim::Client;
using sim::ClientOptions;

class MatchTest : public ::testing::Test {
public:
    MatchTest();
    // A relay of other options (the quiet one's changed).
    explicit MatchTest(relay::ServerOptions options);
    ~MatchTest() override;
    // The relay the tests share: quiet, and a dead client is gone at once.
    static relay::ServerOptions quietServer();

    Client& addClient(ClientOptions options);
    Client& addClient(const std::string& login, int coins = 1000);
    void removeClient(Client& client) { session_->removeClient(client); }

    void frame() { session_->frame(); }
    void frames(int count) { session_->frames(count); }
    bool runUntil(const std::function<bool()>& done, double seconds = 60) {
        return session_->runUntil(done, seconds);
    }
    void runFor(double seconds) { session_->runFor(seconds); }
    bool networkUntil(const std::function<bool()>& done) { return session_->networkUntil(done); }
    bool press(Client& client, engine::GameObject* root, std::string_view name) {
        return session_->press(client, root, name);
    }

    // Launches game G on the client and waits until its menu shows the mode buttons (the
    // stand-in's questions are there for the quiz).
    template <class G>
    void enterMenu(Client& client) {
        ASSERT_TRUE(session_->enterMenu<G>(client))
            << "menu of " << G::profile().title << " on " << client.login();
        if constexpr (match::isQuiz<G>) supplyQuestions(client.app());
    }
    // The root object of the open screen carrying component T, or null.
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
    // Sums of the amounts the client's host was paid ("orbo_creditCoin") and charged.
    static int credited(Client& client);
    static int charged(Client& client);
    template <class G>
    bool hasBot(Client& client) {
        auto* settings = inst<match::GS<G>>(client);
        return settings && !settings->opponentInfo._id.empty();
    }

protected:
    relay::Server server_;
    std::unique_ptr<sim::Session> session_;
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

}  // namespace matchtest
