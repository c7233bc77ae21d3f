// The desktop stand-in for the Android host app: it logs the user in, keeps a real coin wallet,
// plays rewarded adverts, records tracking and advert calls, quits on "orbo_Appquit", and sends
// the launch messages. Install it with engine::platform(app).setHost(...).
//
// The module's coin calls carry the amount and the balance the module now shows; the wallet
// applies the amount and counts every call whose balance disagrees with its own, so a run (or a
// test) can prove that stakes, winnings and rewards add up end to end.
//
// Replies reach the module as messages between frames, as a phone host's would. Launch
// messages wait until the module has said that it is up (its start-up call, "onSceneLoaded"),
// as the phone app waits for it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/platform.h"

namespace shell {

struct DevHostOptions {
    // The user that "orbo_showLoginUi" logs in.
    std::string userId = "dev-user-1";
    std::string userName = "Dev Player";
    std::string userPicture = "avatar_03";  // an avatar name or a picture URL
    std::int32_t startingCoins = 500;
    std::int32_t rewardCoins = 50;  // granted per rewarded advert
    // The module's start-up call, after which launch messages may go; empty: at once (a
    // module run without a host never makes it).
    std::string upCall = "onSceneLoaded";
    // Where the wallet is remembered between runs (one number); empty: not remembered. A file
    // that is there gives the starting balance instead of startingCoins.
    std::string walletFile{};
    // Host methods that throw, as a phone host whose wallet service fails would (tests).
    std::vector<std::string> failingCalls{};
    // The MQTT broker ("HOST:PORT") that "tambolaMQTTInitialise" links to; empty: no link.
    std::string mqttAddress{};
};

// Thrown by the dev host for a method of DevHostOptions::failingCalls.
class MqttLink;

struct HostFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class DevHost : public engine::HostBridge {
public:
    struct Call {
        std::string method;
        std::vector<engine::HostArg> args;
    };

    DevHost(engine::App& app, DevHostOptions options = {});
    // The same host app under a new run of the module, as the phone's host app stays when the
    // module leaves ("orbo_Appquit") and opens it anew for the next game: the options, the
    // wallet, the call log and the counted mismatches carry on; the new module says it is up
    // again before launch messages go.
    DevHost(engine::App& app, const DevHost& previous);
    ~DevHost() override;

    std::int32_t wallet() const { return wallet_; }
    // The module has made its start-up call.
    bool moduleUp() const { return up_; }
    // The module left through "orbo_Appquit".
    bool moduleLeft() const { return left_; }
    // Coins one rewarded advert grants.
    std::int32_t rewardCoins() const { return options_.rewardCoins; }
    // Coin calls whose reported balance differed from the wallet after applying them.
    int balanceMismatches() const { return mismatches_; }
    const std::vector<Call>& calls() const { return calls_; }
    std::vector<std::string> trackedEvents() const;  // arguments of "eventTracking"
    std::vector<std::string> adverts() const;        // the advert methods, in call order

    // A launch message to "LAUNCHMANAGER" ("launchCricket", "en"), delivered at the next
    // frame once the module is up.
    void launch(std::string_view message, std::string argument = {});
    // Any host message, e.g. relayed live data to "GS"; delivered next frame.
    void send(std::string objectName, std::string method, std::string argument);
    // Blocks until the live-data link holds a message, at most `limit`; false without a link.
    bool awaitLiveData(std::chrono::milliseconds limit);
    // The user watches a rewarded advert from the host's own screen, unasked by the module:
    // the wallet grows, and a game settings object that is listening hears of the coins
    // through "orbo_rewardCallback" next frame. No host call is recorded.
    void watchAdvert();

protected:
    void invoke(std::string_view method, const std::vector<engine::HostArg>& args) override;

private:
    struct Outbox;
    void changeWallet(std::string_view method, const std::vector<engine::HostArg>& args, int sign);
    void loginAnswer();
    void grantReward();
    void reportReward(std::function<void(bool delivered)> onDelivered);
    void rememberWallet();
    // Subscribes to the Tambola topics and relays each message to "GS" between frames.
    void startLiveLink();

    engine::App& app_;
    DevHostOptions options_;
    std::int32_t wallet_;
    int mismatches_ = 0;
    bool up_ = false;
    bool left_ = false;
    std::vector<Call> calls_;
    std::shared_ptr<Outbox> outbox_;
    std::shared_ptr<MqttLink> live_;
};

}  // namespace shell
