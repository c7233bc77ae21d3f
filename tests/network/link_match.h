// A match as the framework plays it, at the relay's level and on the real clock: two players,
// each a relay client with the framework's options in a thread of its own on a host of its
// own, meet in a room, the master starts it, each raises its balls on a steady beat and then
// its finish. What each saw is kept, for the checks and the report.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "relay/client/client.h"
#include "tests/network/test_net.h"

namespace testnet {

struct MatchPlan {
    std::string relayHost;  // numeric address
    uint16_t relayPort = 0;
    std::string room;             // named, as a private room; empty: a public random join
    relay::Properties filter;     // for the public join
    int balls = 24;               // each side
    double ballSeconds = 0.25;    // the beat
    int faultAfterBall = 8;       // the master starts the fault after this ball of its own
    std::function<void()> fault;  // null: none
    double limitSeconds = 60;     // a side not done by then is stuck
};

// One side's record.
struct SideRecord {
    std::vector<int> othersBalls;  // in the order received
    int ownFinishes = 0, othersFinishes = 0;
    int rejoins = 0;
    std::optional<relay::DisconnectCause> disconnected;
    bool otherLeft = false;
    double lastBallAt = 0;  // seconds from the start of the run
    double resultAt = -1;   // both finishes seen; -1: never
    std::vector<std::string> notes;

    bool finished() const { return ownFinishes > 0 && othersFinishes > 0; }
    // The match ended for this side one way or another: a result, a lost relay, a walkover.
    bool decided() const { return finished() || disconnected || otherLeft; }
};

struct MatchRecord {
    SideRecord master, guest;
    int balls = 0;

    // Both saw every ball of the other, in order, none twice, and both results.
    bool agreed() const;
    bool stuck() const { return !master.decided() || !guest.decided(); }
    // Time from the last ball raised to the second side seeing the result; -1: no result.
    double timeToResult() const;
};

// Plays one match: the master on host c1, the guest on c2, each with its plan (the relay node
// it looks for the match at may differ).
MatchRecord playMatch(const TestNet& net, const MatchPlan& master, const MatchPlan& guest);

}  // namespace testnet
