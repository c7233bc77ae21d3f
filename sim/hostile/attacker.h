// A hostile opponent: a program that speaks the relay's protocol as our client does (the
// game's app version, player properties, a public room, the network player and its calls)
// and then cheats, as a modified client would. The tests play it against a real client
// through a real relay and check that the honest player's coins come out as an honest match
// (or a forfeit) gives them.
//
//   hostile::Attacker mallory(game, {host, port}, hostile::Attack::ForgedScores);
//   options.afterFrame = [&] { mallory.service(); };  // in step with the runner's frames
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "match/profile/profile.h"

namespace hostile {

enum class Attack {
    ReloadMatch,     // the master loads the match scene again and again
    ForgedScores,    // far more scores than the innings has balls
    ImpossibleRun,   // one ball worth a million runs
    ForgedIdentity,  // takes the victim's login id in the room and speaks for the victim
    HiddenStake,     // a public room that also carries a private stake of 500
    UnaskedRematch,  // accepts a rematch nobody asked for
    EarlyFinish,     // finishes its innings after one ball
    InstantInnings,  // plays its whole (honest) innings the moment the match begins
};

struct AttackInfo {
    Attack attack;
    std::string_view name;
    std::string_view what;
};
std::span<const AttackInfo> attacks();
std::optional<Attack> findAttack(std::string_view name);

struct Target {
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;
    int stake = 10;
    int overs = 1;
};

class Attacker {
public:
    Attacker(const match::GameProfile& game, Target target, Attack attack);
    ~Attacker();
    Attacker(const Attacker&) = delete;
    Attacker& operator=(const Attacker&) = delete;

    // Services the connection and takes the attack's next step; call once per frame.
    void service();
    // The victim joined its room and the attack has been carried out.
    bool done() const;
    static constexpr std::string_view kLogin = "mallory";

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace hostile
