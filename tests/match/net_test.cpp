// The relay glue: network objects become scene objects, calls reach their object from its
// owner only, and objects that arrive during a relay-driven scene change land in the new scene.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "match/net/relay_link.h"
#include "relay/server/server.h"

namespace {

using match::NetworkView;
using match::RelayLink;

// What one app's probes have been told, as "method:first argument" in order of arrival, so a test
// can compare the whole history at once.
struct Received {
    std::vector<std::string> calls;
};

class Net : public ::testing::Test {
protected:
    Net() {
        // The server starts first because its port goes into each link's configuration below.
        server_.start();
        for (int i = 0; i < 2; ++i) {
            engine::AppConfig config;
            config.seed = static_cast<std::uint64_t>(i + 1);
            apps_.push_back(std::make_unique<engine::App>(config));
            engine::App& app = *apps_.back();
            app.registerTemplate("RelayPrefabs/probe", [&](engine::App& a) -> engine::GameObject& {
                engine::GameObject& object = a.createObject("probe");
                NetworkView& view = object.addComponent<NetworkView>();
                // The handler is registered while the object is being built, so a call that
                // follows the object at once finds it in place.
                view.registerCall("Hello", [this, &a](const relay::RemoteCall& call) {
                    received_[&a].calls.push_back(call.method + ":" + call.args.at(0));
                });
                return object;
            });
            for (const char* scene : {"menu", "stage"}) {
                app.registerScene(scene, [](engine::App&) {});
            }
            RelayLink& link = RelayLink::of(app);
            link.configure({"127.0.0.1", server_.port(), 60});
            links_.push_back(&link);
            const std::string login = "p" + std::to_string(i + 1);
            link.setLocalPlayerProperties({{"loginID", login}});
            EXPECT_TRUE(link.connect("0.5"));
        }
        // Connecting is only begun in the loop above; both apps have to be stepped before the
        // links become ready.
        frames(
            [&] { return links_[0]->isConnectedAndReady() && links_[1]->isConnectedAndReady(); });
    }
    // The apps go while the server still runs and received_ is still alive, since their call
    // handlers write into it.
    ~Net() override {
        apps_.clear();
        server_.stop();
    }

    // Steps both apps frame by frame, letting the network settle after each, until done().
    bool frames(const std::function<bool()>& done, int limit = 600) {
        // The condition is asked before each step, so one that already holds costs no frame.
        for (int i = 0; i < limit && !done(); ++i) {
            for (auto& app : apps_) app->step();
            match::settle(links_);
        }
        // Asked once more, so that a condition met by the very last step still counts.
        return done();
    }

    // Steps both apps until done(), each frame waiting a little for the relay: for what only the
    // relay's fan-out brings, which a frame's settle does not wait for (at most ten seconds).
    bool network(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            for (auto& app : apps_) app->step();
            for (RelayLink* link : links_) link->waitForTraffic(std::chrono::milliseconds(1));
        }
        return done();
    }

    // Puts both clients in room "r", link 0 as its creator. The last wait also covers link 0's
    // player count, so each side knows of the other when a test goes on.
    void meet() {
        ASSERT_TRUE(links_[0]->createRoom("r", relay::RoomOptions{}));
        ASSERT_TRUE(frames([&] { return links_[0]->inRoom(); }));
        ASSERT_TRUE(links_[1]->joinRoom("r"));
        ASSERT_TRUE(
            frames([&] { return links_[1]->inRoom() && links_[0]->room()->playerCount() == 2; }));
    }

    std::vector<NetworkView*> probes(int app) { return apps_[app]->findComponents<NetworkView>(); }

    relay::Server server_{};
    std::vector<std::unique_ptr<engine::App>> apps_;
    std::vector<RelayLink*> links_;
    // Keyed by app. Asking for an app that received nothing adds an empty entry, so the tests may
    // read it without checking.
    std::map<engine::App*, Received> received_;
};

TEST_F(Net, NetworkObjectsAppearOnEveryClientWithTheirOwner) {
    meet();
    // The client that joined makes the object, not the one that created the room, which shows that
    // ownership follows the maker.
    ASSERT_TRUE(links_[1]->instantiate("RelayPrefabs/probe"));
    ASSERT_TRUE(frames([&] { return probes(0).size() == 1 && probes(1).size() == 1; }));
    EXPECT_FALSE(probes(0)[0]->isMine());
    EXPECT_TRUE(probes(1)[0]->isMine());
    EXPECT_EQ(probes(0)[0]->ownerActor(), links_[1]->localActor());
    EXPECT_EQ(links_[0]->awaitingReplies() + links_[1]->awaitingReplies(), 0);
}

TEST_F(Net, CallsOnAnObjectAreTakenFromItsOwnerOnly) {
    meet();
    ASSERT_TRUE(links_[0]->instantiate("RelayPrefabs/probe"));
    ASSERT_TRUE(frames([&] { return probes(0).size() == 1 && probes(1).size() == 1; }));
    // Calls carry the caller's login id first, as the match's calls do.
    ASSERT_TRUE(probes(1)[0]->call("Hello", {"p2"}));
    ASSERT_TRUE(probes(0)[0]->call("Hello", {"p1"}));
    ASSERT_TRUE(frames([&] { return received_[apps_[1].get()].calls.size() == 1; }));
    for (auto& app : apps_) {
        // The whole list is compared: p2's call must have been recorded nowhere, not even on p2's
        // own app, and both logs must tell of the refusal.
        EXPECT_EQ(received_[app.get()].calls, std::vector<std::string>{"Hello:p1"});
        EXPECT_TRUE(app->log().contains("who does not own it"));
    }
}

TEST_F(Net, ObjectsMadeRightAfterASyncedSceneChangeLandInTheNewScene) {
    meet();
    links_[1]->setAutomaticSceneSync(true);
    links_[1]->expectSceneLoad("stage");
    // The master changes scene and makes its object at once, before the other has loaded.
    links_[0]->loadScene("stage");
    apps_[0]->step();
    ASSERT_EQ(apps_[0]->activeSceneName(), "stage");
    ASSERT_TRUE(links_[0]->instantiate("RelayPrefabs/probe"));
    match::settle(links_);
    ASSERT_EQ(probes(0).size(), 1u);
    ASSERT_TRUE(probes(0)[0]->call("Hello", {"p1"}));
    match::settle(links_);
    // The other client gets the scene change, the object and the call in one go.
    network([&] { return !received_[apps_[1].get()].calls.empty(); });
    ASSERT_EQ(apps_[1]->activeSceneName(), "stage");
    ASSERT_EQ(probes(1).size(), 1u);
    EXPECT_FALSE(probes(1)[0]->isMine());
    EXPECT_EQ(received_[apps_[1].get()].calls, std::vector<std::string>{"Hello:p1"});
}

// A master can start only the match the players agreed to: a scene the other did not wait
// for, or the same scene again, never loads there.
TEST_F(Net, ASyncedSceneLoadsOnlyWhenExpectedAndOnce) {
    meet();
    links_[1]->setAutomaticSceneSync(true);
    engine::App& other = *apps_[1];
    auto refusals = [&] { return other.log().count("which this client did not wait for"); };
    links_[0]->loadScene("stage");
    ASSERT_TRUE(network([&] { return refusals() == 1; }));
    EXPECT_NE(other.activeSceneName(), "stage") << "nobody waited for it";
    links_[1]->expectSceneLoad("stage");
    links_[0]->loadScene("stage");
    ASSERT_TRUE(network([&] { return other.activeSceneName() == "stage"; }));
    const std::size_t loads = other.log().count("scene loaded: stage");
    links_[0]->loadScene("stage");  // again: the expectation was used up
    ASSERT_TRUE(network([&] { return refusals() == 2; }));
    EXPECT_EQ(other.log().count("scene loaded: stage"), loads);
}

}  // namespace
