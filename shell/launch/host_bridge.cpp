/*
 * Carries calls out to the host and handles leaving the app. Host calls pass through
 * NativeHostCall, which drops them when isSeparateGame is set, so callers need no check unless
 * they must act without a host. Coin changes share one path that informs the host before touching
 * the stored balance.
 */
#include <string>

#include "shell/launch/launch.h"

namespace shell {

void game_utility::NativeHostCall(std::string_view method, std::vector<engine::HostArg> args) {
    if (isSeparateGame) return;
    engine::platform(app()).host().callWith(method, std::move(args));
}

void game_utility::NativeUtilityStaticCall(std::string_view name) {
    app().log().info("NativeUtilityStaticCall : " + std::string(name));
    NativeHostCall(name);
}

void game_utility::NativeAdvertiseEvents(std::string_view name) {
    app().log().info("NativeAdvertiseEvents : " + std::string(name));
    NativeHostCall(name);
}

void game_utility::NativeTrackingEvents(std::string_view eventName) {
    app().log().info("NativeTrackingEvents : " + std::string(eventName));
    // The event name travels as an argument here; in the calls above it is the host method itself.
    NativeHostCall("eventTracking", {std::string(eventName)});
}

void game_utility::NativeAppQuitEvents(std::string_view name) {
    app().log().info("NativeAppQuitEvents : " + std::string(name));
    // Needed because NativeHostCall would return quietly and the app would stay open.
    if (isSeparateGame) {
        app().quit();
        return;
    }
    NativeHostCall(name);
}

void game_utility::NativeTambolaInit() {
    app().log().info("NativeTambolaInit");
    NativeHostCall("tambolaMQTTInitialise");
}

void game_utility::changeCoins(std::string_view method, std::int32_t amount,
                               std::int32_t newBalance) {
    NativeHostCall(method, {amount, newBalance});
    playerData._playerCoins = newBalance;
}

bool game_utility::deductCoin(std::int32_t amount) {
    // A stake equal to the balance is allowed: with 50 coins, 50 leaves 0 and 51 is refused.
    // Passing this check also means the subtraction below cannot go under zero.
    if (amount < 0 || amount > playerData._playerCoins) {
        app().log().warning("game_utility: a stake of " + std::to_string(amount) +
                            " coins is refused, the balance is " +
                            std::to_string(playerData._playerCoins));
        return false;
    }
    changeCoins("orbo_deductCoin", amount, playerData._playerCoins - amount);
    return true;
}

void game_utility::creditCoin(std::int32_t amount) {
    changeCoins("orbo_creditCoin", amount, playerData._playerCoins + amount);
}

void game_utility::QuitApp() {
    app().log().warning("===APP QUIT===");
    AndroidQuit();
}

void game_utility::AndroidQuit() {
    // With isSeparateGame this has already called quit(), which the check below takes into
    // account.
    NativeAppQuitEvents("orbo_Appquit");
    // The frontend ends its loop and with it the process; quitting twice would run every
    // onApplicationQuit twice.
    if (!app().quitRequested()) app().quit();
}

void game_utility::iOSQuit() {
    // The settings objects of the online games are all named "GS" and the team battle's loader
    // "PreLoader"; both kinds survive scene loads, so they are roots.
    for (engine::Transform* root : app().roots()) {
        engine::GameObject& object = root->gameObject();
        // The launch manager is left out so that it lives on into the launch screen.
        const bool runLong = object.survivesSceneLoad() && &object != &gameObject();
        if (runLong && (object.name() == "GS" || object.name() == "PreLoader"))
            app().destroy(object);
    }
    app().loadScene("launchScreen");
}

}  // namespace shell
