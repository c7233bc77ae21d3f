// Entering a game: login, coin checks, the reward offer, the over chooser, the leave alert and
// the long-background rule.
#include <optional>

#include "engine/input/input.h"
#include "shell/launch/launch.h"
#include "tests/match/fixture.h"

namespace matchtest {
namespace {

using match::Cricket;
using match::Quiz;
using match::Superover;

using Menu = MatchTest;

// Compares whole lines, so a call logged with arguments, such as "orbo_deductCoin 10 990", is not
// found by its name alone.
int count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// The Scope selects the client's app just for the lookup of Inst. The reference returned points
// into that object, so it must not be kept longer than the object lives.
const shell::LocalizationData& texts(Client& client) {
    engine::App::Scope scope(client.app());
    return shell::game_utility::Inst->_localData;
}

TEST_F(Menu, FirstEntryLogsInOnceAndTheBackKeyWaitsForTheOverlay) {
    Client& client = addClient("sim-1", 700);
    // Frame by frame: was the overlay ever up, and how did it stand when the back key was
    // handed to the host.
    bool overlayWasShown = false;
    // Both stay empty until "orbo_Backenable" is first seen, which lets the test tell "the call
    // never came" from "it came while the overlay was hidden".
    std::optional<bool> shownAtBackEnable, seenBeforeBackEnable;
    client.app().addFrameHook(engine::FramePhase::Render, [&] {
        auto* overlay = match::cricket_preloader::Inst.get();
        const bool shown = overlay && overlay->isShown();
        const auto calls = client.hostCalls();
        // The empty optional makes this a one-time record: later frames still find the call in the
        // log but must not overwrite what was seen on the first one.
        if (!shownAtBackEnable && count(calls, "orbo_Backenable") > 0) {
            shownAtBackEnable = shown;
            seenBeforeBackEnable = overlayWasShown;
        }
        // Updated after the record above, so seenBeforeBackEnable speaks of earlier frames and not
        // of the one in which the call appeared.
        overlayWasShown = overlayWasShown || shown;
    });
    enterMenu<Cricket>(client);
    runFor(1);
    EXPECT_EQ(count(client.hostCalls(), "orbo_showLoginUi"), 1);
    EXPECT_EQ(client.coins(), 700);
    EXPECT_EQ(inst<match::cricket_menuUI>(client)->userCoins->text, "700");
    // "orbo_Backenable" only after the "Connecting" overlay has been shown and hidden again.
    ASSERT_TRUE(shownAtBackEnable.has_value());
    EXPECT_TRUE(*seenBeforeBackEnable);
    EXPECT_FALSE(*shownAtBackEnable);
    EXPECT_EQ(count(client.hostCalls(), "orbo_Backenable"), 1);

    // A second visit reuses the settings object: no second login.
    client.host().launch("launchCricket", "en");
    runFor(1);
    EXPECT_EQ(count(client.hostCalls(), "orbo_showLoginUi"), 1);
}

// Trailing letters, an empty string and a number too big for 32 bits all give 0, while blanks
// around a number are accepted. 2147483647 is the largest value that still fits.
TEST_F(Menu, TheLoginsCoinsAreReadAsAWholeInt32OrZero) {
    Client& client = addClient("sim-1", 700);
    enterMenu<Cricket>(client);
    for (const auto& [coin, expected] : std::vector<std::pair<std::string, int>>{
             {"12abc", 0}, {" 42 ", 42}, {"", 0}, {"99999999999", 0}, {"2147483647", 2147483647}}) {
        // The callback is sent straight to the "GS" object of the running game, so each value
        // replaces the one before. The empty string follows 42, which shows that bad input resets
        // the balance to 0 and does not leave the old one standing.
        client.host().send("GS", "orbo_loginCallback",
                           R"({"user_id":"sim-1","user_coin":")" + coin + R"("})");
        frames(2);
        EXPECT_EQ(client.coins(), expected) << '"' << coin << '"';
    }
}

// With separateGame set, the player is built without the host: the name is "Guest", the device's
// identifier serves as login, the coins come from the options, and the host's call log stays
// empty.
TEST_F(Menu, WithoutAHostTheMenuLogsInAsAGuest) {
    ClientOptions options;
    options.separateGame = true;
    options.coins = 321;
    Client& client = addClient(options);
    enterMenu<Superover>(client);
    engine::App::Scope scope(client.app());
    const shell::PlayerData& player = shell::game_utility::Inst->playerData;
    EXPECT_EQ(player._playerName, "Guest");
    EXPECT_EQ(player._loginID, engine::platform(client.app()).device().uniqueIdentifier());
    EXPECT_EQ(player._playerCoins, 321);
    EXPECT_FALSE(player._playerPP.empty());
    EXPECT_TRUE(client.host().calls().empty());
}

// The stake is 10, so 10 coins open the panel and 9 bring the reward alert. Both mode buttons are
// tried on the same client, so each round has to close what it opened and leave the balance as it
// was.
TEST_F(Menu, ABalanceEqualToTheStakePassesTheCoinCheck) {
    struct Case {
        int coins;
        bool opensPanel;
    };
    for (const Case& c : {Case{10, true}, Case{9, false}}) {
        SCOPED_TRACE(c.coins);
        Client& client = addClient("sim-" + std::to_string(c.coins), c.coins);
        enterMenu<Cricket>(client);
        for (const char* mode : {"playwatch", "private"}) {
            ASSERT_TRUE(press(client, stage(client), mode));
            // Each mode opens a panel of its own, so either one counts as passing the check.
            const bool panel = screenOf<match::cricket_globalUI>(client) ||
                               screenOf<match::cricket_privateUI>(client);
            auto* alert = inst<match::cricket_alertUI>(client);
            EXPECT_EQ(panel, c.opensPanel) << mode;
            EXPECT_EQ(alert != nullptr, !c.opensPanel) << mode;
            if (alert) {
                EXPECT_EQ(alert->exitStatus, "reward");
                EXPECT_EQ(alert->alertMsg->text, texts(client).rewardAlertMsg);
                ASSERT_TRUE(pressAlert<Cricket>(client, "nothanks"));
            } else if (auto* global = inst<match::cricket_globalUI>(client)) {
                ASSERT_TRUE(press(client, &global->gameObject(), "close"));
            } else {
                // With neither the alert nor the public panel up, the private panel must be the
                // open one. Its close button is addressed by a path below the panel's root.
                ASSERT_TRUE(
                    press(client, screenOf<match::cricket_privateUI>(client), "firstPanel/close"));
            }
            // Gives the closed window time to go, so that the next mode's checks don't find it
            // still there.
            runFor(0.5);
        }
        removeClient(client);
    }
}

// Five coins are below the stake of 10, so the play button brings the offer. It is declined first
// and accepted second on the same client, so the advert count must go from 0 to 1.
TEST_F(Menu, TheRewardOfferPaysOnlyWhenWatched) {
    Client& client = addClient("sim-1", 5);
    enterMenu<Cricket>(client);
    ASSERT_TRUE(press(client, stage(client), "playwatch"));
    ASSERT_TRUE(pressAlert<Cricket>(client, "nothanks"));
    runFor(0.5);
    EXPECT_EQ(count(client.hostCalls(), "orbo_showRewardAds"), 0);
    EXPECT_EQ(inst<match::cricket_alertUI>(client), nullptr) << "no thanks closes the alert";

    ASSERT_TRUE(press(client, stage(client), "playwatch"));
    ASSERT_TRUE(pressAlert<Cricket>(client, "watch"));
    runFor(0.5);
    EXPECT_EQ(count(client.hostCalls(), "orbo_showRewardAds"), 1);
    // The balance goes from 5 to 55. The game's coins, the host's wallet and the menu's text must
    // all agree on it.
    EXPECT_EQ(client.coins(), 5 + 50) << "the dev host grants 50 coins per advert";
    EXPECT_EQ(client.coins(), client.host().wallet());
    EXPECT_EQ(inst<match::cricket_menuUI>(client)->userCoins->text, "55");
}

TEST_F(Menu, TheOverChooserStopsAtBothEnds) {
    Client& client = addClient("sim-1");
    enterMenu<Cricket>(client);
    ASSERT_TRUE(press(client, stage(client), "playwatch"));
    auto* panel = inst<match::cricket_globalUI>(client);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->overTxt->text, "1");
    EXPECT_FALSE(panel->overminusBtn->interactable);
    EXPECT_TRUE(panel->overplusBtn->interactable);
    // Three presses lead from 1 to 5, so a step can be larger than one over.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(press(client, &panel->gameObject(), "oplus"));
    EXPECT_EQ(panel->over, 5);
    EXPECT_FALSE(panel->overplusBtn->interactable);
    EXPECT_TRUE(panel->overminusBtn->interactable);
    // A press on the disabled button changes nothing.
    ASSERT_TRUE(press(client, &panel->gameObject(), "oplus"));
    // press() returned true even though the button was disabled, so its result does not prove that
    // a click had an effect; the value has to be checked as well.
    EXPECT_EQ(panel->over, 5);
}

TEST_F(Menu, OfflineTheModeButtonsShowTheNetworkAlert) {
    Client& client = addClient("sim-1");
    enterMenu<Cricket>(client);
    // The network is cut after the menu has been entered, so what is tested is the check behind
    // the button and not the entry.
    client.device().network = engine::Reachability::NotReachable;
    ASSERT_TRUE(press(client, stage(client), "playwatch"));
    auto* alert = inst<match::cricket_alertUI>(client);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->exitStatus, "Network Error");
    EXPECT_EQ(alert->alertTitle->text, texts(client).NetworkErrorTitle);
    EXPECT_EQ(alert->alertMsg->text, texts(client).InternetError);
    EXPECT_EQ(alert->btnTxts[2]->text, texts(client).tryAgainMsg);
    EXPECT_EQ(screenOf<match::cricket_globalUI>(client), nullptr);
    // On the menu, OK only closes it.
    ASSERT_TRUE(pressAlert<Cricket>(client, "okay"));
    runFor(0.5);
    EXPECT_EQ(inst<match::cricket_alertUI>(client), nullptr);
    EXPECT_TRUE(inScene(client, "swipecricketMenu"));
}

TEST_F(Menu, ARelayThatCannotBeReachedLetsGoOfTheOverlay) {
    Client& client = addClient("sim-1");
    // Starting a relay and stopping it again yields a port number that was just free to listen on,
    // without fixing one in the test.
    relay::Server gone;
    const std::uint16_t port = gone.start().value();
    gone.stop();  // nobody listens there now
    // Must come before the launch, or the client would go to the address it was set up with and
    // find the fixture's running relay.
    client.link().configure({"127.0.0.1", port, 600});
    client.host().launch("launchCricket", "en");
    // Waits for both the failed connection and the menu, because the checks below need the menu's
    // objects to exist.
    ASSERT_TRUE(runUntil(
        [&] { return client.link().isDisconnected() && inst<match::cricket_menuUI>(client); }));
    runFor(1);
    EXPECT_FALSE(inst<match::cricket_preloader>(client)->isShown())
        << "the player can try again instead of facing a stuck overlay";
    EXPECT_FALSE(inst<match::cricket_relayLobby>(client)->isRelayConnecttoMaster);
    // The next play button tries again: once the relay is back, the search goes through.
    client.link().configure({"127.0.0.1", server_.port(), 600});
    ASSERT_TRUE(press(client, stage(client), "playwatch"));
    ASSERT_TRUE(press(client, screenOf<match::cricket_globalUI>(client), "play"));
    ASSERT_TRUE(runUntil([&] { return client.link().isConnectedAndReady(); }));
    EXPECT_FALSE(client.link().inRoom()) << "that press only reconnected";
    runFor(0.5);  // the panel has closed
    // The whole path is walked again, from the mode button through the chooser, because the
    // earlier press on "play" was used up by the reconnect.
    pressPublic<Cricket>(client);
    EXPECT_TRUE(runUntil([&] { return client.link().inRoom(); }));
}

TEST_F(Menu, TheQuizWaitsForItsQuestions) {
    Client& client = addClient("sim-1");
    enterMenu<Quiz>(client);
    inst<match::quiz_GS>(client)->questionCount = nullptr;  // the question set has not come yet
    ASSERT_TRUE(press(client, stage(client), "playwatch"));
    // Comparing the whole list also proves that one press gives exactly one toast.
    EXPECT_EQ(client.toasts(), std::vector<std::string>{"Questions are loading.."});
    EXPECT_FALSE(client.link().inRoom());
}

TEST_F(Menu, TheBackKeyAsksBeforeLeavingAndYesQuits) {
    Client& client = addClient("sim-1");
    enterMenu<Cricket>(client);
    engine::input(client.app()).pressBack();
    frames(2);
    auto* alert = inst<match::cricket_alertUI>(client);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->exitStatus, "exitalert");
    EXPECT_EQ(alert->alertMsg->text, texts(client).ExitMsg2);
    engine::input(client.app()).pressBack();
    frames(2);
    // Counts the components, because inst() yields a single instance and could not reveal a second
    // alert.
    EXPECT_EQ(client.app().findComponents<match::cricket_alertUI>().size(), 1u)
        << "an open alert is not opened twice";
    ASSERT_TRUE(pressAlert<Cricket>(client, "yes"));
    runFor(1);
    EXPECT_EQ(count(client.hostCalls(), "orbo_Appquit"), 1);
    EXPECT_TRUE(client.app().quitRequested());
    EXPECT_NE(inst<match::cricket_alertUI>(client), nullptr) << "the alert stays to the end";
}

// The limit itself is still allowed: 10 seconds away keep the match, 10.5 end it. Each case first
// spends the same time away on the menu, where no toast may appear, and then repeats it inside the
// match.
TEST_F(Menu, MoreThanTenSecondsInTheBackgroundEndAMatch) {
    struct Case {
        double seconds;
        bool kicked;
    };
    for (const Case& c : {Case{10, false}, Case{10.5, true}}) {
        SCOPED_TRACE(c.seconds);
        Client& client = addClient("sim-1");
        // The script is set to not finish and given thirty entries of runs, so that the match does
        // not reach its own end while the client is in the background.
        script(client.app()).finish = false;
        script(client.app()).runs.assign(30, 1);
        enterMenu<Cricket>(client);
        // On the menu the rule never fires.
        client.app().setApplicationPaused(true);
        runFor(c.seconds);
        client.app().setApplicationPaused(false);
        frame();
        EXPECT_TRUE(client.toasts().empty());

        pressPublic<Cricket>(client);
        ASSERT_TRUE(runUntil([&] { return inScene(client, "swipecricketGame"); }));
        client.app().setApplicationPaused(true);
        // The session's time runs on while the app is paused, and this is the absence that the
        // rule measures after the return.
        runFor(c.seconds);
        client.app().setApplicationPaused(false);
        frames(2);
        EXPECT_EQ(inScene(client, "swipecricketMenu"), c.kicked);
        // A player who was kicked gets one toast, and one who came back in time gets none.
        EXPECT_EQ(client.toasts().size(), c.kicked ? 1u : 0u);
        if (c.kicked) {
            EXPECT_EQ(client.toasts()[0], "You kick out from the game!");
            EXPECT_FALSE(client.link().automaticSceneSync());
        }
        // The count is back at zero in both cases, so a later absence does not start with these
        // seconds already on it.
        EXPECT_EQ(inst<match::cricket_GS>(client)->minimizedSeconds, 0);
        // The next case logs in as "sim-1" again, so this client has to leave first.
        removeClient(client);
    }
}

}  // namespace
}  // namespace matchtest
