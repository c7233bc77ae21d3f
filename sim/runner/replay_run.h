// The replay of an innings log on a fresh headless client of game G, as a referee plays it:
// the game's menu offline (nothing listens on its relay port), the log's settings, the match
// scene built from the log's random state and clock, then every frame's input and time step.
// Each plugin binds its tag with `replayInningsOf<Tag>()`, so the referee names no game.
#pragma once

#include <string>

#include "match/framework/match.h"
#include "match/referee/innings.h"
#include "sim/runner/session.h"
#include "sim/runner/sim.h"

namespace sim {
namespace replayrun {

template <class G>
void restoreSettings(const match::InningsLog& log) {
    match::GS<G>& settings = *match::GS<G>::Inst;
    settings.totalBall = log.totalBall;
    settings.gameOver = log.gameOver;
    settings.betAmount = log.stake;
    settings._gameType = static_cast<shell::MyGameType>(log.gameType);
    settings._gameMode = static_cast<shell::MyGameMode>(log.gameMode);
    settings.ballingType = log.ballingType;
    settings.opponentInfo = {};
    settings.opponentInfo._id = log.botId;
    settings.opponentInfo._name = log.botName;
    settings.opponentInfo._profilePP = log.botPicture;
}

template <class G>
engine::Result<Replayed> replay(const match::InningsLog& log, const GamePlugin& plugin) {
    // Nothing listens on this port: the replay plays offline, as the innings' own game does.
    Session session("127.0.0.1", 1, plugin.scenes);
    ClientOptions options;
    options.login = log.login;
    Client& client = session.addClient(options);
    engine::App& app = client.app();
    client.host().launch(std::string(G::profile().launchMessage), "en");
    const bool menuUp = session.runUntil(
        [&] {
            engine::App::Scope scope(app);
            // Once its menu has started: that resets the opponent the replay sets.
            match::menuUI<G>* menu = match::menuUI<G>::Inst;
            return match::GS<G>::Inst && match::relayLobby<G>::Inst && menu &&
                   !menu->menuBtns.empty() &&
                   menu->menuBtns.back()->transform().localScale().x == 1;
        },
        30);
    if (!menuUp) return engine::Error{"the game's menu did not open"};
    engine::App::Scope scope(app);
    restoreSettings<G>(log);
    bool restored = false;
    engine::Subscription building = app.sceneBuilding().subscribe([&](const std::string& scene) {
        if (scene != log.scene) return;
        restored = app.random().restore(log.random);
        app.restoreClock(log.clock);
    });
    if (!app.loadScene(log.scene)) return engine::Error{"no scene " + log.scene};
    app.step(app.time().unscaledDeltaTime());
    if (!restored) return engine::Error{"the log's random state cannot be read"};
    engine::Input& input = engine::input(app);
    for (const match::InningsFrame& frame : log.frames) {
        if (frame.playerUid) app.random().range(0, 2147483647);
        for (const engine::Input::Event& event : frame.input) input.inject(event);
        app.step(frame.seconds);
    }
    const match::InningsRecorder& sent = match::InningsRecorder::of(app);
    return Replayed{sent.sentSinceBuild(), sent.finishSentSinceBuild()};
}

}  // namespace replayrun

template <class G>
ReplayInnings replayInningsOf() {
    return [](const match::InningsLog& log, const GamePlugin& plugin) {
        return replayrun::replay<G>(log, plugin);
    };
}

}  // namespace sim
