#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "engine/platform/platform.h"

using engine::App;
using engine::HostArg;
using testing::ElementsAre;

TEST(platform, HostCallsRecordTheirArgumentsAndAHostExceptionEndsTheStepAfterRelease) {
    struct Menu : engine::Component {
        // Counts the updates that got past both host calls; an exception from either one leaves it
        // unchanged.
        int after = 0;
        void update() override {
            auto& host = engine::platform(app()).host();
            host.call("orbo_deductCoin", 10, 490);
            host.call("eventTracking", std::string("Zandor"));
            ++after;
        }
    };
    App app;
    auto& menu = app.createObject("menu").addComponent<Menu>();
    auto* host = engine::platform(app).recordingHost();
    ASSERT_NE(host, nullptr);
    // The failure is used up by one call, so the same call goes through in the second step.
    host->failNext("orbo_deductCoin", "activity gone");
    app.step();
    EXPECT_EQ(menu.after, 0) << "the exception ended the calling step";
    EXPECT_EQ(host->acquired, 1);
    EXPECT_EQ(host->released, 1) << "released before the exception went on";
    EXPECT_TRUE(app.log().contains("activity gone"));
    app.step();
    EXPECT_EQ(menu.after, 1);
    // The failed call is recorded too: entry 0 comes from the first step, entries 1 and 2 from the
    // second, which is why the arguments are checked at those indexes.
    EXPECT_THAT(host->methods(),
                ElementsAre("orbo_deductCoin", "orbo_deductCoin", "eventTracking"));
    EXPECT_EQ(host->calls[1].args, (std::vector<HostArg>{10, 490}));
    EXPECT_EQ(host->calls[2].args, (std::vector<HostArg>{std::string("Zandor")}));
}

TEST(platform, DeviceIdentifierPersistsPerInstallAndReachabilityCanBeCut) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("arcade-device-" + std::to_string(::getpid()));
    // A leftover folder from an earlier process with the same id would supply an old identifier.
    std::filesystem::remove_all(folder);
    engine::AppConfig config;
    config.persistentDataFolder = folder.string();
    std::string first;
    {
        App app(config);
        first = engine::platform(app).device().uniqueIdentifier();
        EXPECT_EQ(first.size(), 32u);
    }
    // With another seed, an identifier merely drawn again from the App's random numbers would not
    // be expected to match.
    config.seed = 99;
    App app(config);
    auto& device = engine::platform(app).device();
    EXPECT_EQ(device.uniqueIdentifier(), first);
    EXPECT_EQ(device.reachability(), engine::Reachability::ViaLocalAreaNetwork);
    engine::platform(app).recordingDevice()->network = engine::Reachability::NotReachable;
    EXPECT_EQ(device.reachability(), engine::Reachability::NotReachable);
    std::filesystem::remove_all(folder);
}

TEST(platform, WebViewsToastsAndSharesAreRecorded) {
    App app;
    auto& services = engine::platform(app);
    std::vector<std::string> messages;
    {
        auto view = services.webViews().create();
        view->init({[&](const std::string& m) { messages.push_back(m); }, {}, {}, {}}, false);
        view->setMargins(0, 0, 0, 120);
        view->setVisible(true);
        view->loadUrl("https://example.invalid/how%20to");
        auto& state = *services.recordingWebViews()->views().front();
        // Plays the part of the page sending a message, which must reach the first callback given
        // to init.
        state.callbacks.onMessage("ua=test");
        EXPECT_EQ(state.margins[3], 120);
        EXPECT_TRUE(state.visible);
        EXPECT_THAT(state.loaded, ElementsAre("https://example.invalid/how%20to"));
    }
    EXPECT_FALSE(services.recordingWebViews()->views().front()->open);
    EXPECT_THAT(messages, ElementsAre("ua=test"));
    services.toast().show("Please select game", 2);
    services.shareSheet().share("Zandor", "join using room code");
    EXPECT_EQ(services.recordingToast()->shown.front().text, "Please select game");
    EXPECT_EQ(services.recordingShareSheet()->shared.front().subject, "Zandor");
}
