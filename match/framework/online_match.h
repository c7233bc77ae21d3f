// One online match as this client knows it: its identity, the two seats with the identities
// they had when it began, its stake, and the rules the opponent's events are held to.
//
// Each client plays its own innings and only tells the other what happened, and anyone can
// write a program that speaks the relay's protocol. So nothing an opponent sends is trusted:
// who sent an event is what the relay stamps (the actor number), an actor is the login it had
// when the match began (a property it changes later names nobody else), and every event of
// the opponent is checked against the game's rules before it touches a score row or the
// result. An App extension, so it outlives the match scene: a rematch is the room's next match.
#pragma once

#include <optional>
#include <string>

#include "engine/core/app.h"
#include "match/profile/profile.h"
#include "relay/client/client.h"

namespace match {

// One player's turns (balls or questions) as its events tell them.
class InningsCheck {
public:
    InningsCheck() = default;
    InningsCheck(const RuleProfile& rules, int length) : rules_(&rules), length_(length) {}

    // Takes the event in, or names the rule it breaks (and then takes nothing in).
    std::optional<std::string> admit(MatchEvent event, const relay::Strings& payload);
    bool finished() const { return finished_; }

private:
    std::optional<std::string> admitBall(const relay::Strings& payload);
    std::optional<std::string> admitFinish();

    const RuleProfile* rules_ = nullptr;
    int length_ = 0;
    int turns_ = 0;          // balls scored, or questions asked
    int answers_ = 0;        // questions answered
    bool awaiting_ = false;  // a question was asked and is not answered yet
    bool finished_ = false;
};

enum class Verdict {
    Apply,    // the event may act
    Drop,     // not this match's, or it claims someone its sender is not: logged, no effect
    Forfeit,  // the opponent broke the game's rules: the match is the local player's
};

struct Judgement {
    Verdict verdict = Verdict::Apply;
    std::string reason;  // for Drop and Forfeit
};

class OnlineMatch {
public:
    explicit OnlineMatch(engine::App&) {}
    static OnlineMatch& of(engine::App& app) { return app.extension<OnlineMatch>(); }

    // The match scene loaded in `room`: a new match begins, with the local seat and the first
    // other player as the opponent (none in a bot match). `length` is the innings' balls or
    // the questions. False when the opponent stands for no one else (no login, or the local
    // player's own): such a match is not played.
    bool begin(const relay::Room& room, int localActor, const RuleProfile& rules, int length);
    bool begun() const { return !id_.empty(); }
    // "room#n": the room's name and the count of matches begun in it; both clients count the same
    // starts, so they agree on it.
    const std::string& id() const { return id_; }

    // True once per match: whatever the master sends, one match takes one stake.
    bool claimStake();

    Judgement judge(int senderActor, MatchEvent event, const relay::Strings& payload);
    // A set-player call: the caller may only name itself.
    bool claimsOwnSeat(int actor, const std::string& loginID) const;

    // Rematch handshake: an accept counts only when the other side asked first.
    void noteRematchRequest(bool mine);
    bool mayAcceptRematch(bool mine) const;

private:
    struct Seat {
        int actor = 0;
        std::string loginID;
        InningsCheck innings;
        bool forfeited = false;
    };
    const Seat* seatOf(int actor) const;

    std::string room_;
    int matchesInRoom_ = 0;
    std::string id_;
    std::string stakeTakenFor_;
    Seat local_, opponent_;
    bool hasOpponent_ = false;
    bool rematchAskedByMe_ = false;
    bool rematchAskedByOpponent_ = false;
};

}  // namespace match
