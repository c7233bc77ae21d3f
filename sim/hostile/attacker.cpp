#include "sim/hostile/attacker.h"

#include <array>
#include <chrono>

#include "relay/client/client.h"
#include "shell/launch/launch.h"

namespace hostile {
namespace {

using match::MatchEvent;

constexpr std::array kAttacks{
    AttackInfo{Attack::ReloadMatch, "reload-match", "loads the match scene 20 times"},
    AttackInfo{Attack::ForgedScores, "forged-scores", "sends 106 sixes in a 6-ball innings"},
    AttackInfo{Attack::ImpossibleRun, "impossible-run", "scores a million runs on one ball"},
    AttackInfo{Attack::ForgedIdentity, "forged-identity",
               "takes the victim's login id, then leaves, scores and finishes in its name"},
    AttackInfo{Attack::HiddenStake, "hidden-stake",
               "a public room for a stake of 10 that also carries a private stake of 500"},
    AttackInfo{Attack::UnaskedRematch, "unasked-rematch", "accepts a rematch nobody asked for"},
    AttackInfo{Attack::EarlyFinish, "early-finish", "finishes its innings after one ball"},
    AttackInfo{Attack::InstantInnings, "instant-innings",
               "plays a whole innings of single runs the moment the match begins"},
};

// Frames (of the victim's 60 a second) after the match scene loaded: the victim's start delay
// has passed and its own innings is under way.
constexpr int kInningsFrame = 240;
// An event code no game uses (the games ignore it; the relay keeps 200 and up for itself).
constexpr std::uint8_t kProbe = 150;

relay::ClientOptions quietClient() {
    relay::ClientOptions options;
    options.log = [](const std::string&) {};
    return options;
}

}  // namespace

std::span<const AttackInfo> attacks() {
    return kAttacks;
}

std::optional<Attack> findAttack(std::string_view name) {
    for (const AttackInfo& info : kAttacks) {
        if (info.name == name) return info.attack;
    }
    return std::nullopt;
}

struct Attacker::Impl : relay::Listener {
    Impl(const match::GameProfile& game, Target target, Attack attack)
        : game(game), target(std::move(target)), attack(attack) {
        client.addListener(this);
        client.setSceneLoader([](const std::string&) {});
        client.setLocalPlayerProperties(identity(std::string(kLogin)));
        client.connect(this->target.host, this->target.port,
                       std::string(shell::game_utility::gameVersion));
    }

    static relay::Properties identity(const std::string& login) {
        return {{"loginID", login}, {"playerName", "Mallory"}, {"playerProfile", "avatar_01"}};
    }

    // --- following the room

    void onConnectedToMaster() override {
        relay::RoomOptions room;
        room.maxPlayers = 2;
        room.customProperties["bet"] = std::to_string(target.stake);
        room.lobbyProperties = {"bet"};
        if (game.usesOvers()) {
            room.customProperties["over"] = std::to_string(target.overs);
            room.lobbyProperties.push_back("over");
        }
        if (attack == Attack::HiddenStake) room.customProperties["privatebet"] = "500";
        client.createRoom("", room);
    }

    void onPlayerEntered(const relay::Player& player) override {
        const auto login = player.customProperties.find("loginID");
        if (login != player.customProperties.end()) victimLogin = login->second;
        if (attack == Attack::HiddenStake) {
            complete = true;  // the trap was the room itself
            return;
        }
        client.setRoomOpen(false);
        sent = true;
        startAtFrame = 0;  // as our master does, after its 3 s of collecting the stakes
    }

    void startMatch() {
        client.loadScene(std::string(game.matchScene));
        client.instantiate(game.playerTemplatePath(), {}, {});
        sent = true;
    }

    void onInstantiated(const relay::NetworkObject& object) override {
        if (!object.isMine) return;
        view = object.viewId;
        relay::Strings me{std::string(kLogin), "Mallory", "avatar_01"};
        if (game.setPlayerCarriesUid) me.push_back("7");
        client.remoteCall(view, std::string(game.setPlayerCall), me);
        client.remoteCall(view, std::string(game.prepareStartCall), {});
        sent = true;
    }

    void onEvent(const relay::Event& event) override {
        const bool victims = event.sender != client.localPlayer().actorNumber;
        if (!victims && event.code == kProbe) probed = true;
        if (victims && game.eventOf(event.code) == MatchEvent::FinishGame) victimFinished = frame;
    }

    // --- what it sends

    relay::Strings payload(const std::string& login, int run, int ballNumber) const {
        relay::Strings strings{login, "Mallory", "avatar_01"};
        if (game.payload == match::PayloadShape::ScoreAlways ||
            (game.payload == match::PayloadShape::ScoreWhenGiven && run >= 0)) {
            strings.push_back(std::to_string(run));
            strings.push_back(std::to_string(ballNumber));
        }
        return strings;
    }

    void raise(MatchEvent event, const relay::Strings& strings) {
        if (const std::optional<std::uint8_t> code = game.code(event))
            client.raiseEvent(*code, strings);
        sent = true;
    }

    void score(int run) { raise(MatchEvent::RequestScore, payload(std::string(kLogin), run, ball++)); }
    void finish() { raise(MatchEvent::FinishGame, payload(std::string(kLogin), -1, ball - 1)); }

    int inningsBalls() const { return target.overs * 6; }

    // A single run a ball, every ball: an innings the rules allow.
    void honestInnings() {
        while (ball < inningsBalls()) score(1);
        finish();
    }

    void speakForTheVictim() {
        raise(MatchEvent::LeftGame, payload(victimLogin, -1, 0));
        raise(MatchEvent::RequestScore, payload(victimLogin, -999994, 0));
        raise(MatchEvent::FinishGame, payload(victimLogin, -1, 0));
    }

    // --- the attacks, frame by frame after the match began

    void step() {
        switch (attack) {
            case Attack::ReloadMatch:
                if (frame < 30 || frame % 15 != 0) return;
                // The first load nobody waited for already ends the match for the victim.
                if (reloads++ < 20) client.loadScene(std::string(game.matchScene));
                sent = true;
                complete = true;
                return;
            case Attack::ForgedScores:
                if (frame != kInningsFrame) return;
                for (int i = 0; i < 106; ++i) score(6);
                finish();
                complete = true;
                return;
            case Attack::ImpossibleRun:
                if (frame != kInningsFrame) return;
                score(1000000);
                honestInnings();
                complete = true;
                return;
            case Attack::ForgedIdentity:
                if (frame == kInningsFrame) rename(victimLogin);
                if (frame == kInningsFrame + 20) speakForTheVictim();
                if (frame == kInningsFrame + 60) rename(std::string(kLogin));
                if (frame == kInningsFrame + 90) finishHonestly();
                return;
            case Attack::UnaskedRematch:
                if (frame == kInningsFrame) honestInnings();
                if (victimFinished && frame == *victimFinished + 120) {
                    raise(MatchEvent::RematchAccept, payload(std::string(kLogin), -1, ball - 1));
                    complete = true;
                }
                return;
            case Attack::EarlyFinish:
                if (frame != kInningsFrame) return;
                score(1);
                finish();
                complete = true;
                return;
            case Attack::InstantInnings:
                if (frame == 1) finishHonestly();
                return;
            case Attack::HiddenStake:
                return;
        }
    }

    void rename(const std::string& login) {
        client.setLocalPlayerProperties({{"loginID", login}});
        sent = true;
    }

    // What it sent this frame has reached the relay, and so the victim's socket, before the
    // victim's next frame: a probe the relay echoes comes back after everything sent before it.
    // The runner's frames take no real time, so without this a loaded machine lets seconds of
    // the victim's game time pass before the attack arrives.
    void flush() {
        if (!sent || !client.inRoom()) return;
        sent = false;
        probed = false;
        client.raiseEvent(kProbe, {std::string(kLogin)});
        for (int i = 0; i < 2000 && !probed && client.inRoom(); ++i)
            client.waitForTraffic(std::chrono::milliseconds(1));
    }

    void finishHonestly() {
        honestInnings();
        complete = true;
    }

    const match::GameProfile& game;
    Target target;
    Attack attack;
    relay::Client client{quietClient()};
    std::string victimLogin;
    int view = 0;
    int frame = 0;  // frames since its network player was made
    int ball = 0;
    std::optional<int> victimFinished;  // the frame the victim's finish arrived
    std::optional<int> startAtFrame;    // counts the frames from the victim's entry
    int reloads = 0;
    bool sent = false;    // something went out this frame
    bool probed = false;  // the probe came back
    bool complete = false;
};

Attacker::Attacker(const match::GameProfile& game, Target target, Attack attack)
    : impl_(std::make_unique<Impl>(game, std::move(target), attack)) {}

Attacker::~Attacker() = default;

void Attacker::service() {
    impl_->client.service();
    if (impl_->startAtFrame && ++*impl_->startAtFrame == 180) impl_->startMatch();
    if (impl_->view != 0) {
        ++impl_->frame;
        impl_->step();
    }
    impl_->flush();
}

bool Attacker::done() const {
    return impl_->complete;
}

}  // namespace hostile
