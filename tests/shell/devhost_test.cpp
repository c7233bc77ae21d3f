/*
 * Runs the launch manager against a DevHost, which plays the phone app around the game and keeps a
 * wallet of its own. Calls go from the manager straight into the host, while the host's answers
 * travel back as named messages that arrive in a later frame, so tests step the app before they
 * look at the module's side. The settings object receives those answers and writes the coins into
 * the manager's player data. Most checks then compare two balances, the host's wallet and the
 * module's coins, which must agree after login, stakes, wins and rewards.
 */
#include "shell/devhost/dev_host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "engine/json/json.h"
#include "engine/storage/storage.h"
#include "tests/shell/fixture.h"

namespace shell {
namespace {

using testing::ElementsAre;

// The part of a game's settings object that the wallet depends on: login and reward answers.
class WalletSettings : public engine::Component {
public:
    std::string lastLogin;

protected:
    void awake() override {
        // Messages find their receiver by object name, so the login and reward answers depend on
        // this exact name.
        gameObject().setName("GS");
        registerMessage("orbo_loginCallback", [this](const std::string& text) {
            lastLogin = text;
            // A login replaces the balance and a reward adds to it. Logging in twice therefore
            // cannot double the coins, while a reward of 25 on 500 gives 525.
            const auto answer = engine::json::parse(text).value;
            game_utility::Inst->playerData._playerCoins =
                INT_ParseAndGetValue(answer, "user_coin", 0);
        });
        registerMessage("orbo_rewardCallback", [](const std::string& coins) {
            game_utility::Inst->playerData._playerCoins += parseInt32OrZero(coins);
        });
    }
};

class DevHostTest : public testing::Test {
protected:
    // The order of these members matters: app refers into shell, and scope is destroyed before the
    // app it was opened on.
    shelltest::ShellApp shell;
    engine::App& app = *shell.app;
    engine::App::Scope scope{app};
    // Not owned here. SetUp gives the object to the platform, so a test that sets another host
    // must stop using this pointer.
    DevHost* host = nullptr;
    game_utility* manager = nullptr;

    void SetUp() override {
        DevHostOptions options;
        options.rewardCoins = 25;
        auto made = std::make_unique<DevHost>(app, options);
        // Taken before the move below, which leaves made empty.
        host = made.get();
        engine::platform(app).setHost(std::move(made));
        // Built after the host is in place, so that the manager's start-up call, made during the
        // step, reaches the DevHost.
        manager = &shelltest::buildLaunchManager(app);
        app.step();
    }
    int moduleCoins() const { return manager->playerData._playerCoins; }
};

TEST_F(DevHostTest, LogsTheUserInWithTheWalletBalance) {
    auto& settings = app.createObject("settings").addComponent<WalletSettings>();
    manager->NativeHostCall("orbo_showLoginUi");
    EXPECT_TRUE(settings.lastLogin.empty()) << "the answer comes between frames";
    app.step();
    const auto answer = engine::json::parse(settings.lastLogin).value;
    EXPECT_EQ(answer["user_id"].text(), "dev-user-1");
    EXPECT_EQ(answer["user_name"].text(), "Dev Player");
    EXPECT_EQ(answer["user_pp"].text(), "avatar_03");
    EXPECT_EQ(answer["user_coin"].text(), "500");
    EXPECT_EQ(moduleCoins(), 500);
}

// Plays 300 random rounds and compares the balances after each one. The fixed seed gives the same
// sequence on every run, so a failing round can be repeated.
TEST_F(DevHostTest, WalletMatchesTheModuleAfterAnySequenceOfStakesWinsAndRewards) {
    app.createObject("settings").addComponent<WalletSettings>();
    manager->NativeHostCall("orbo_showLoginUi");
    app.step();
    std::mt19937 rng(2024);
    const int stakes[] = {10, 20, 50, 100};
    for (int round = 0; round < 300; ++round) {
        switch (rng() % 4) {
            case 0:
            case 1: {
                const int stake = stakes[rng() % 4];
                // An uncovered stake would be refused, and crediting a win for it would then pay
                // out coins that were never staked.
                if (moduleCoins() < stake) break;
                manager->deductCoin(stake);
                const int outcome = int(rng() % 3);  // lost, draw, won
                // With 500 coins and a stake of 50, a loss leaves 450, a draw returns to 500 and a
                // win ends at 550.
                if (outcome > 0) manager->creditCoin(outcome == 1 ? stake : 2 * stake);
                break;
            }
            case 2:
                manager->NativeAdvertiseEvents("orbo_showRewardAds");
                break;
            default:
                manager->NativeHostCall("orbo_showLoginUi");
                break;
        }
        // Rewards and logins are answered between frames, so the balances can be compared only
        // after a step.
        app.step();
        ASSERT_EQ(host->wallet(), moduleCoins()) << "round " << round;
    }
    EXPECT_EQ(host->balanceMismatches(), 0);
}

TEST_F(DevHostTest, CountsABalanceTheWalletDisagreesWith) {
    manager->playerData._playerCoins = 300;  // never logged in: the module guesses its balance
    // The module goes from 300 to 290 and reports that, while the wallet goes from 500 to 490. The
    // host counts the difference but keeps its own figure.
    manager->deductCoin(10);
    EXPECT_EQ(host->wallet(), 490);
    EXPECT_EQ(host->balanceMismatches(), 1);
    manager->NativeHostCall("orbo_creditCoin", {5});
    EXPECT_EQ(host->balanceMismatches(), 2) << "a coin call without a balance";
    EXPECT_EQ(host->wallet(), 490);
}

// No settings object exists here, so the reward message has no receiver. The wallet must stay at
// 500 instead of 525, or it would run ahead of the module.
TEST_F(DevHostTest, ARewardNobodyReceivesIsNotKept) {
    manager->NativeAdvertiseEvents("orbo_showRewardAds");
    app.step();
    EXPECT_EQ(host->wallet(), 500);
    EXPECT_TRUE(app.log().contains("orbo_rewardCallback"));
}

TEST_F(DevHostTest, AnAdvertWatchedFromTheHostsScreenPaysWithoutAModuleCall) {
    EXPECT_EQ(host->rewardCoins(), 25);
    host->watchAdvert();  // no menu yet: the login will carry the coins
    app.step();
    EXPECT_EQ(host->wallet(), 525);
    auto& settings = app.createObject("settings").addComponent<WalletSettings>();
    manager->NativeHostCall("orbo_showLoginUi");
    app.step();
    EXPECT_EQ(engine::json::parse(settings.lastLogin).value["user_coin"].text(), "525");
    host->watchAdvert();  // in a menu: the module hears of them
    app.step();
    EXPECT_EQ(host->wallet(), 550);
    EXPECT_EQ(moduleCoins(), 550);
    EXPECT_TRUE(host->adverts().empty()) << "the module asked for none";
    EXPECT_EQ(host->balanceMismatches(), 0);
}

TEST_F(DevHostTest, RecordsTrackingAndAdvertsAndQuits) {
    host->launch("launchCricket", "hi");
    app.step();
    EXPECT_EQ(manager->gameLanguage, "hi");
    manager->NativeAdvertiseEvents("orbo_showBannerAd");
    manager->NativeAdvertiseEvents("orbo_showInterstitialAd");
    EXPECT_THAT(host->trackedEvents(), ElementsAre("Zandor"));
    EXPECT_THAT(host->adverts(), ElementsAre("orbo_showBannerAd", "orbo_showInterstitialAd"));
    // SetUp has already stepped once, so the start-up call stands before the tracking call of the
    // launch.
    EXPECT_EQ(host->calls().front().method, "onSceneLoaded");
    EXPECT_TRUE(app.log().contains("dev host: eventTracking(Zandor)"));
    manager->QuitApp();
    EXPECT_TRUE(app.quitRequested());
    EXPECT_EQ(host->calls().back().method, "orbo_Appquit");
}

TEST_F(DevHostTest, AReplacedHostLeavesNoMessagesBehind) {
    host->launch("launchCricket", "hi");
    // The launch message is still waiting when the host is replaced, and the step below must not
    // deliver it.
    engine::platform(app).setHost(std::make_unique<engine::RecordingHostBridge>());
    app.step();
    EXPECT_EQ(manager->gameLanguage, "en");
}

TEST_F(DevHostTest, AFailingCallThrowsAndChangesNeitherBalance) {
    DevHostOptions options;
    options.failingCalls = {"orbo_deductCoin"};
    auto made = std::make_unique<DevHost>(app, options);
    DevHost& failing = *made;
    engine::platform(app).setHost(std::move(made));
    manager->playerData._playerCoins = 500;
    // The balance may change only once the host call has returned. A module that subtracted first
    // would be left at 490.
    EXPECT_THROW(manager->deductCoin(10), HostFailure);
    EXPECT_EQ(moduleCoins(), 500);
    EXPECT_EQ(failing.wallet(), 500);
    // The start-up call went to the host from SetUp, so this one has an empty list unless the
    // failed call is recorded.
    EXPECT_TRUE(failing.calls().empty()) << "a failed call took nothing";
    EXPECT_FALSE(manager->deductCoin(501)) << "a stake above the balance is never asked for";
    EXPECT_TRUE(failing.calls().empty());
}

// Stands apart from the fixture because SetUp already steps past the start-up call that this test
// watches.
TEST(DevHostStartUp, LaunchMessagesWaitForTheModulesStartUpCall) {
    shelltest::ShellApp shell;
    engine::App& app = *shell.app;
    engine::App::Scope scope{app};
    auto made = std::make_unique<DevHost>(app);
    DevHost& host = *made;
    engine::platform(app).setHost(std::move(made));
    host.launch("onLanguageChange", "hi");
    game_utility& manager = shelltest::buildLaunchManager(app);
    app.step();  // the launch manager starts and says it is up
    EXPECT_TRUE(host.moduleUp());
    EXPECT_EQ(host.calls().front().method, "onSceneLoaded");
    EXPECT_EQ(manager.gameLanguage, "en") << "the message waited for the start-up call";
    app.step();
    EXPECT_EQ(manager.gameLanguage, "hi");
}

// Each row is a fresh app and host reading the same wallet file, as a new run of the program
// would.
TEST(DevHostWallet, IsRememberedBetweenRunsAndAnUnreadableOneStartsAfresh) {
    shelltest::TempFolder folder;
    DevHostOptions options;
    options.walletFile = (folder.path() / "wallet").string();
    for (const auto& [stored, expected] : std::vector<std::pair<std::string, int>>{
             {"", 500}, {"abc", 500}, {"-20", 500}, {"1234", 1234}}) {
        SCOPED_TRACE('"' + stored + '"');
        if (!stored.empty()) {
            ASSERT_TRUE(engine::writeFileAtomically(options.walletFile, stored));
        } else {
            std::filesystem::remove(options.walletFile);
        }
        shelltest::ShellApp shell;
        engine::App::Scope scope{*shell.app};
        auto made = std::make_unique<DevHost>(*shell.app, options);
        DevHost& host = *made;
        engine::platform(*shell.app).setHost(std::move(made));
        game_utility& manager = shelltest::buildLaunchManager(*shell.app);
        // A new manager has no coins and would refuse the stake below, leaving the file unwritten.
        manager.playerData._playerCoins = host.wallet();
        EXPECT_EQ(host.wallet(), expected);
        manager.deductCoin(10);
        // The file is up to date as soon as the stake is taken, without a step: 1234 becomes 1224,
        // and a wallet started afresh at 500 becomes 490.
        EXPECT_EQ(engine::readFile(options.walletFile).value(), std::to_string(expected - 10));
    }
}

}  // namespace
}  // namespace shell
