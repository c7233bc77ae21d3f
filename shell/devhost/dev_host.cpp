/*
 * Plays the host side of the module's calls during development: it answers logins, keeps a coin
 * wallet, grants advert rewards and passes on live data. Calls arrive through invoke(), which logs
 * and records them and acts on some. Answers never go back inside the call; they queue in the
 * outbox, which a frame hook empties in the Input phase. Launch messages are held apart until the
 * module makes the call named by upCall. The wallet is this host's own count, checked against the
 * balance the module reports and saved to a file when one is configured.
 */
#include "shell/devhost/dev_host.h"

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/json/json.h"
#include "engine/storage/storage.h"
#include "shell/devhost/mqtt_link.h"
#include "shell/utilities/utilities.h"

namespace shell {
namespace {

struct LoginAnswer {
    std::string user_id, user_name, user_pp, user_coin;
};

void jsonFields(engine::json::Fields& f, LoginAnswer& r) {
    f("user_id", r.user_id)("user_name", r.user_name)("user_pp", r.user_pp)("user_coin",
                                                                            r.user_coin);
}

bool isAdvert(std::string_view method) {
    return method == "orbo_showBannerAd" || method == "orbo_showInterstitialAd" ||
           method == "orbo_showRewardAds";
}

std::string describe(std::string_view method, const std::vector<engine::HostArg>& args) {
    std::string text = "dev host: " + std::string(method) + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) text += ", ";
        if (const auto* number = std::get_if<std::int32_t>(&args[i]))
            text += std::to_string(*number);
        else
            text += std::get<std::string>(args[i]);
    }
    return text + ")";
}

// The Tambola launch record names the host's user, as the phone host's does; a record that is
// no JSON object goes on as it is, for the module to refuse.
std::string withUser(const std::string& record, const DevHostOptions& options) {
    // The last argument turns exceptions off: malformed text yields a discarded value, which fails
    // the object test just as an array or a number does.
    nlohmann::json parsed = nlohmann::json::parse(record, nullptr, false);
    if (!parsed.is_object()) return record;
    // Replaces any user already named in the record.
    parsed["user_code"] = options.userId;
    parsed["user_name"] = options.userName;
    return parsed.dump();
}

}  // namespace

// Messages wait here for the next frame. The frame hook holds it weakly, so a host replaced or
// destroyed before the App leaves no dangling hook behind.
struct DevHost::Outbox {
    struct Message {
        std::string object, method, argument;
        // Told what sendMessage returned; empty when the sender has no use for the result.
        std::function<void(bool delivered)> onDelivered;
    };
    std::vector<Message> waiting;
    std::vector<Message> held;  // launch messages, until the module is up

    // Held launches join behind what is already waiting and keep their own order.
    void release() {
        std::move(held.begin(), held.end(), std::back_inserter(waiting));
        held.clear();
    }

    void deliver(engine::App& app) {
        // The queue is moved out first because a receiver may call the host while it handles a
        // message, and the host may then queue an answer. That answer lands in the emptied queue
        // for a later frame instead of growing the vector being walked.
        std::vector<Message> due = std::move(waiting);
        waiting.clear();
        for (Message& message : due) {
            const bool delivered =
                app.sendMessage(message.object, message.method, message.argument);
            if (message.onDelivered) message.onDelivered(delivered);
        }
    }
};

// Without an upCall the module counts as up from the start, so no launch is ever held.
DevHost::DevHost(engine::App& app, DevHostOptions options)
    : app_(app),
      options_(std::move(options)),
      wallet_(options_.startingCoins),
      up_(options_.upCall.empty()),
      outbox_(std::make_shared<Outbox>()) {
    if (!options_.walletFile.empty()) {
        if (auto stored = engine::readFile(options_.walletFile, 64)) {
            // The stored balance replaces startingCoins only if it parses and is not negative.
            if (auto coins = parseInt32(stored.value()); coins && *coins >= 0) wallet_ = *coins;
        }
        rememberWallet();
    }
    std::weak_ptr<Outbox> outbox = outbox_;
    app_.addFrameHook(engine::FramePhase::Input, [outbox, &app] {
        if (auto alive = outbox.lock()) alive->deliver(app);
    });
}

// The wallet, the mismatch count and the recorded calls carry over. The outbox, the live link and
// the up state start afresh, so with an upCall set, launches are held again until the module
// repeats it.
DevHost::DevHost(engine::App& app, const DevHost& previous) : DevHost(app, previous.options_) {
    wallet_ = previous.wallet_;
    mismatches_ = previous.mismatches_;
    calls_ = previous.calls_;
}

DevHost::~DevHost() = default;

std::vector<std::string> DevHost::trackedEvents() const {
    std::vector<std::string> events;
    for (const Call& call : calls_)
        if (call.method == "eventTracking" && !call.args.empty())
            if (const auto* name = std::get_if<std::string>(&call.args[0])) events.push_back(*name);
    return events;
}

std::vector<std::string> DevHost::adverts() const {
    std::vector<std::string> shown;
    for (const Call& call : calls_)
        if (isAdvert(call.method)) shown.push_back(call.method);
    return shown;
}

// Only launches can be held; send() queues at once, whether the module is up or not.
void DevHost::launch(std::string_view message, std::string argument) {
    if (message == "launchTambola") argument = withUser(argument, options_);
    if (up_) {
        send("LAUNCHMANAGER", std::string(message), std::move(argument));
        return;
    }
    outbox_->held.push_back({"LAUNCHMANAGER", std::string(message), std::move(argument), {}});
}

void DevHost::send(std::string objectName, std::string method, std::string argument) {
    outbox_->waiting.push_back({std::move(objectName), std::move(method), std::move(argument), {}});
}

void DevHost::invoke(std::string_view method, const std::vector<engine::HostArg>& args) {
    app_.log().info(describe(method, args));
    // A failed call did nothing: it is not among the calls taken.
    const auto& failing = options_.failingCalls;
    // Checked before anything takes effect: a failing upCall, for instance, leaves the launches
    // held.
    if (std::find(failing.begin(), failing.end(), method) != failing.end()) {
        throw HostFailure("dev host: " + std::string(method) + " failed");
    }
    calls_.push_back({std::string(method), args});
    // Only the first such call releases the held launches; later ones are merely recorded.
    if (method == options_.upCall && !up_) {
        up_ = true;
        outbox_->release();
    }
    if (method == "orbo_showLoginUi") loginAnswer();
    if (method == "orbo_deductCoin") changeWallet(method, args, -1);
    if (method == "orbo_creditCoin") changeWallet(method, args, +1);
    if (method == "orbo_showRewardAds") grantReward();
    if (method == "orbo_Appquit") {
        // Set even when the App is already quitting; the quit itself is requested just once.
        left_ = true;
        if (!app_.quitRequested()) app_.quit();
    }
    if (method == "tambolaMQTTInitialise") startLiveLink();
}

// Expects the amount and then the balance the module holds after the change; sign is -1 to deduct
// and +1 to credit. From 100 coins, deducting 30 with 70 reported agrees, while reporting 100
// counts a mismatch. The wallet keeps its own figure of 70 either way. Arguments of another number
// or type count as a mismatch and move no coins.
void DevHost::changeWallet(std::string_view method, const std::vector<engine::HostArg>& args,
                           int sign) {
    const auto* amount = args.size() == 2 ? std::get_if<std::int32_t>(&args[0]) : nullptr;
    const auto* reported = args.size() == 2 ? std::get_if<std::int32_t>(&args[1]) : nullptr;
    if (!amount || !reported) {
        ++mismatches_;
        app_.log().error("dev host: " + std::string(method) + " needs an amount and a balance");
        return;
    }
    wallet_ += sign * *amount;
    rememberWallet();
    if (*reported != wallet_) {
        ++mismatches_;
        app_.log().warning("dev host: wallet holds " + std::to_string(wallet_) +
                           " coins but the module reports " + std::to_string(*reported));
    }
}

void DevHost::loginAnswer() {
    // The balance is written out now, so a change made before the message is delivered does not
    // show in it.
    const LoginAnswer answer{options_.userId, options_.userName, options_.userPicture,
                             std::to_string(wallet_)};
    send("GS", "orbo_loginCallback", engine::json::writeRecord(answer));
}

void DevHost::grantReward() {
    const std::int32_t reward = options_.rewardCoins;
    wallet_ += reward;
    rememberWallet();
    // The module asked, so it must hear: coins it never heard of would leave the wallet ahead
    // of it.
    reportReward([this, reward](bool delivered) {
        if (delivered) return;
        wallet_ -= reward;
        rememberWallet();
    });
}

void DevHost::watchAdvert() {
    app_.log().info("dev host: the user watched a rewarded advert");
    wallet_ += options_.rewardCoins;
    rememberWallet();
    // Before any menu the module holds no balance yet: the next login reports the new one.
    reportReward({});
}

void DevHost::reportReward(std::function<void(bool delivered)> onDelivered) {
    outbox_->waiting.push_back({"GS", "orbo_rewardCallback", std::to_string(options_.rewardCoins),
                                std::move(onDelivered)});
}

void DevHost::rememberWallet() {
    if (options_.walletFile.empty()) return;
    // A failed write is only logged; the balance in memory stays valid and the next change tries
    // again.
    if (auto written = engine::writeFileAtomically(options_.walletFile, std::to_string(wallet_));
        !written) {
        app_.log().warning("dev host: wallet not remembered: " + written.error());
    }
}

// Returns false at once when there is no link.
bool DevHost::awaitLiveData(std::chrono::milliseconds limit) {
    return live_ && live_->waitForMessage(limit);
}

void DevHost::startLiveLink() {
    // A repeated request keeps the existing link. After a failed connection live_ is still empty,
    // so the next request tries again.
    if (options_.mqttAddress.empty() || live_) return;
    auto link = MqttLink::connect(options_.mqttAddress, {std::string(MqttLink::kTambolaTopics)});
    if (!link) {
        app_.log().warning("dev host: no live data: " + link.error());
        return;
    }
    live_ = std::move(link).value();
    app_.log().info("dev host: live data from " + options_.mqttAddress);
    // The hook holds both weakly and cannot be what keeps the link open; once the host lets go of
    // either, it does nothing.
    std::weak_ptr<MqttLink> live = live_;
    std::weak_ptr<Outbox> outbox = outbox_;
    app_.addFrameHook(engine::FramePhase::Input, [live, outbox] {
        auto link = live.lock();
        auto box = outbox.lock();
        if (!link || !box) return;
        // Payloads go through the outbox like every other message, in the order the link hands
        // them over.
        for (std::string& payload : link->take())
            box->waiting.push_back({"GS", "orbo_MQTTDataGrabber", std::move(payload), {}});
    });
}

}  // namespace shell
