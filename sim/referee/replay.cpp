#include "sim/referee/replay.h"

#include "sim/runner/session.h"

namespace sim {
namespace {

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
    const bool menuUp = session.runUntil([&] {
        engine::App::Scope scope(app);
        // Once its menu has started: that resets the opponent the replay sets.
        match::menuUI<G>* menu = match::menuUI<G>::Inst;
        return match::GS<G>::Inst && match::relayLobby<G>::Inst && menu && !menu->menuBtns.empty() &&
               menu->menuBtns.back()->transform().localScale().x == 1;
    }, 30);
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

}  // namespace

engine::Result<Replayed> replayInnings(const match::InningsLog& log, const GamePlugin& plugin) {
    // The games whose innings are played frame by frame; the quiz's answers are judged apart.
    if (log.game == match::kCricketProfile.key) return replay<match::Cricket>(log, plugin);
    if (log.game == match::kPogwickProfile.key) return replay<match::Pogwick>(log, plugin);
    if (log.game == match::kSuperoverProfile.key) return replay<match::Superover>(log, plugin);
    return engine::Error{"no innings to replay in the game " + log.game};
}

match::RefereeVerdict judgeInnings(const match::InningsLog& log, const GamePlugin* plugin) {
    match::RefereeVerdict verdict{log.match, log.login, log.game, log.build, std::nullopt, {}, {}};
    if (log.build != match::buildIdentity()) {
        verdict.reason = "a log from build " + log.build + ", which this referee does not hold";
        return verdict;
    }
    if (!plugin) {
        verdict.reason = "this referee does not hold the game " + log.game;
        return verdict;
    }
    engine::Result<Replayed> replayed = replayInnings(log, *plugin);
    if (!replayed) {
        verdict.reason = replayed.error();
        return verdict;
    }
    verdict.results = replayed.value().results;
    verdict.confirmed = false;
    const std::vector<int>& real = verdict.results;
    for (std::size_t ball = 0; ball < std::max(real.size(), log.results.size()); ++ball) {
        if (ball < real.size() && ball < log.results.size() && real[ball] == log.results[ball])
            continue;
        auto said = [ball](const std::vector<int>& results) {
            return ball < results.size() ? std::to_string(results[ball]) : std::string("nothing");
        };
        verdict.reason = "ball " + std::to_string(ball) + ": the log says " + said(log.results) +
                         ", the replay " + said(real);
        return verdict;
    }
    if (log.finished != replayed.value().finished) {
        verdict.reason = "the innings' finish differs";
        return verdict;
    }
    verdict.confirmed = true;
    return verdict;
}

}  // namespace sim
