// Three arcade-relay nodes sharing one lobby in a redis-server, every one a real process.
#include <set>

#include "tests/cluster/cluster_fixture.h"

namespace cluster::testing {
namespace {

// Four filters that differ in at least one value, handed out round robin: index 5 gives 5 % 4 = 1,
// so players 1 and 5 look for the same kind of room. Tests rely on two players with equal indexes
// being able to meet, and on players with different ones staying apart.
Properties filterOf(int index) {
    static const std::vector<Properties> filters = {
        {{"bet", "50"}, {"over", "1"}},
        {{"bet", "50"}, {"over", "2"}},
        {{"bet", "100"}, {"over", "1"}},
        {{"bet", "500"}, {"over", "5"}},
    };
    return filters[index % filters.size()];
}

// A room for two whose stake is stored under "privatebet" instead of "bet". A random join that
// filters on "bet" therefore has no property here to match, while a join by name still finds the
// room.
RoomOptions privateRoom() {
    return RoomOptions{
        true, true, 2, {{"privatebet", "50"}, {"over", "1"}}, {"privatebet", "over"}};
}

TEST_F(ClusterTest, AThousandPlayersOnThreeNodesAllEndInPairsOfTheirFilter) {
    constexpr int kPlayers = 1000;
    std::vector<Seeker*> seekers;
    for (int i = 0; i < kPlayers; ++i) {
        // The node follows i % kNodes and the filter i % 4, so players of one filter are spread
        // over the nodes: with three nodes, p0 and p4 share a filter but connect to nodes 0 and 1.
        // Each filter gets 1000 / 4 = 250 players, an even number, so nobody has to be left
        // without a partner.
        seekers.push_back(&connect<Seeker>(i % kNodes, "p" + std::to_string(i), {}, filterOf(i)));
    }
    // Waiting for the whole crowd first makes the searches below overlap; seeking as each player
    // connected would let early ones pair up in peace.
    ASSERT_TRUE(pumpUntil([&] { return everyoneReady(); }));
    for (Seeker* seeker : seekers) seeker->seek();  // all at once, on every node
    // inRoom() is tested before room() is dereferenced. The count is the one each client sees, so
    // both players of a pair must have heard of each other before this holds.
    auto paired = [&] {
        return std::all_of(seekers.begin(), seekers.end(), [](Seeker* s) {
            return s->client.inRoom() && s->client.room()->playerCount() == 2;
        });
    };
    ASSERT_TRUE(pumpUntil(paired, 200000));

    std::map<std::string, std::vector<Seeker*>> rooms;
    int joiners = 0;
    for (Seeker* seeker : seekers) {
        const Room& room = *seeker->client.room();
        rooms[room.name].push_back(seeker);
        // The filter is compared with the properties of the room the player ended up in, so a
        // match across filters shows up here. A missing key makes at() throw, which fails the test
        // as well.
        for (const auto& [key, value] : seeker->filter) {
            EXPECT_EQ(room.customProperties.at(key), value) << room.name;
        }
        // A player who never saw "created" came into a room made by someone else. With 500 pairs
        // there must be 500 of them, one for each creator.
        joiners += seeker->saw("created") ? 0 : 1;
    }
    EXPECT_EQ(rooms.size(), static_cast<size_t>(kPlayers / 2)) << "no room of three, none alone";
    for (const auto& [name, members] : rooms) {
        ASSERT_EQ(members.size(), 2u) << name;
        EXPECT_EQ(members[0]->filter, members[1]->filter) << name;
        // The two bools add up as integers: 0 would mean a room nobody made, 2 a room both believe
        // they made.
        EXPECT_EQ(members[0]->saw("created") + members[1]->saw("created"), 1) << name;
    }
    EXPECT_EQ(joiners, kPlayers / 2);
    // ZCARD answers 0 for a missing key too, so this holds whether the sorted set is empty or
    // Redis has already dropped it.
    EXPECT_EQ(redisText({"ZCARD", "arcade:lobby:3:0.5"}), "0") << "no room still listed as open";
}

TEST_F(ClusterTest, APrivateRoomOfOneNodeIsJoinedByCodeFromAnotherAndItsCodeIsUnique) {
    Peer& host = connect(0, "host");
    Peer& guest = connect(2, "guest");
    Peer& rival = connect(1, "rival");
    Peer& stranger = connect(1, "stranger");
    ClientOptions old;
    old.followRedirects = false;
    // This client sits on the same node as the guest and will ask for the same code, so the
    // followRedirects option is what separates its failure from the guest's success.
    Peer& oldClient = connect(2, "old", old);
    ASSERT_TRUE(pumpUntil([&] { return everyoneReady(); }));

    ASSERT_TRUE(host.client.createRoom("Zandor:555", privateRoom()));
    // The host must own the code before the others ask, or the rival could win the name and the
    // expected errors would change places.
    ASSERT_TRUE(pumpUntil([&] { return host.client.inRoom(); }));
    ASSERT_TRUE(rival.client.createRoom("Zandor:555", privateRoom()));
    stranger.client.joinRandomRoom({{"bet", "50"}});
    ASSERT_TRUE(oldClient.client.joinRoom("Zandor:555"));
    // The three requests go out together on separate connections and may be answered in any
    // sequence, so the wait is for one failure from each.
    ASSERT_TRUE(pumpUntil([&] {
        return rival.failures.size() == 1 && stranger.failures.size() == 1 &&
               oldClient.failures.size() == 1;
    }));
    EXPECT_EQ(rival.failures[0].first, ErrorCode::NameTaken) << "codes are unique cluster-wide";
    EXPECT_EQ(stranger.failures[0].first, ErrorCode::NoMatchingRoom)
        << "a private room is not found by a random join";
    EXPECT_EQ(oldClient.failures[0].first, ErrorCode::NoSuchRoom)
        << "a client that cannot follow a redirect is told, not sent";

    ASSERT_TRUE(guest.client.joinRoom("Zandor:555"));
    // The two sides learn of the join over different connections; waiting for both keeps the
    // checks below from running before the host has been told.
    ASSERT_TRUE(pumpUntil([&] { return guest.client.inRoom() && host.entered.size() == 1; }));
    // The whole trace is compared, so a second "connected" or a disconnect caused by changing
    // nodes would fail here.
    EXPECT_EQ(guest.trace, (std::vector<std::string>{"connected", "ready", "joined"}))
        << "the redirect is not seen by the listener";
    EXPECT_EQ(guest.client.room()->name, "Zandor:555");
    EXPECT_EQ(guest.client.room()->playerCount(), 2);
    // An event from the guest reaching the host shows that the two really share one room, beyond
    // agreeing on its name.
    ASSERT_TRUE(guest.client.raiseEvent(1, {"guest", "4"}));
    ASSERT_TRUE(pumpUntil([&] { return host.events.size() == 1; }));
    EXPECT_EQ(host.events[0].payload, (Strings{"guest", "4"}));
}

TEST_F(ClusterTest, PrivateCodesStayUniqueUnderABurstOfCreatesOnEveryNode) {
    // Sixty creators over eight codes, 111 to 118, give 60 = 7 * 8 + 4: the first four codes have
    // eight contenders and the rest seven. Code 111 is wanted by creators 0, 8 and 16, who sit on
    // nodes 0, 2 and 1, so the race for it crosses nodes.
    constexpr int kCreators = 60, kCodes = 8;
    std::vector<Peer*> creators;
    for (int i = 0; i < kCreators; ++i)
        creators.push_back(&connect(i % kNodes, "c" + std::to_string(i)));
    ASSERT_TRUE(pumpUntil([&] { return everyoneReady(); }));
    for (int i = 0; i < kCreators; ++i) {
        creators[i]->client.createRoom("Zandor:" + std::to_string(111 + i % kCodes), privateRoom());
    }
    // Each creator has to end with a room or a failure; this is also what makes reading
    // failures[0] below valid for those without a room.
    ASSERT_TRUE(pumpUntil([&] {
        return std::all_of(creators.begin(), creators.end(),
                           [](Peer* c) { return c->client.inRoom() || !c->failures.empty(); });
    }));
    std::map<std::string, int> owners;
    for (Peer* creator : creators) {
        if (creator->client.inRoom()) {
            EXPECT_TRUE(creator->saw("created"));
            ++owners[creator->client.room()->name];
        } else {
            EXPECT_EQ(creator->failures[0].first, ErrorCode::NameTaken);
        }
    }
    // Eight owners are needed as well as no duplicates: a burst in which the contenders for a code
    // all refused each other would leave that code out of the map.
    EXPECT_EQ(owners.size(), static_cast<size_t>(kCodes));
    for (const auto& [code, count] : owners) EXPECT_EQ(count, 1) << code;
}

TEST_F(ClusterTest, ARedirectToANodeNobodyReachesFailsTheJoinBackOnTheNodeItCameFrom) {
    // A node that registered, listed a room and then became unreachable.
    const std::string nowhere = "127.0.0.1:" + std::to_string(testsupport::unusedLoopbackPort());
    // The value holds an incarnation, "g1", and an address. The room below names the same
    // incarnation, so the two entries belong together. PX keeps the key for 60 s, since no process
    // is there to renew it.
    ASSERT_EQ(redisText({"SET", "arcade:node:ghost", "g1 " + nowhere, "PX", "60000"}), "OK");
    // HSET returns the number of fields it added, so "10" also proves that the room's key did not
    // exist before.
    ASSERT_EQ(redisText({"HSET",    "arcade:room:3:0.5Zandor:999",
                         "v",       "0.5",
                         "name",    "Zandor:999",
                         "node",    "ghost",
                         "inc",     "g1",
                         "seq",     "1",
                         "cap",     "2",
                         "seats",   "1",
                         "open",    "1",
                         "visible", "1",
                         "np",      "0"}),
              "10");
    Peer& player = connect(0, "player");
    ASSERT_TRUE(pumpUntil([&] { return player.client.isConnectedAndReady(); }));
    ASSERT_TRUE(player.client.joinRoom("Zandor:999"));
    ASSERT_TRUE(pumpUntil([&] { return !player.failures.empty(); }));
    EXPECT_EQ(player.failures[0].first, ErrorCode::Unreachable) << player.failures[0].second;
    // A failed redirect costs the player the join but not the session: the client must still be
    // ready and able to create a room, and the trace at the end must show no reconnect.
    EXPECT_FALSE(player.disconnected.has_value());
    ASSERT_TRUE(player.client.isConnectedAndReady());
    ASSERT_TRUE(player.client.createRoom("Zandor:998", privateRoom()));
    ASSERT_TRUE(pumpUntil([&] { return player.client.inRoom(); }));
    EXPECT_EQ(player.trace, (std::vector<std::string>{"connected", "ready", "created", "joined"}));
}

TEST_F(ClusterTest, AWaitingRoomNobodyReachesIsPassedByOnceAClientFailedToReachIt) {
    const std::string nowhere = "127.0.0.1:" + std::to_string(testsupport::unusedLoopbackPort());
    const std::string room = "arcade:room:3:0.5room-ghost";
    ASSERT_EQ(redisText({"SET", "arcade:node:ghost", "g1 " + nowhere, "PX", "60000"}), "OK");
    // Eleven fields this time: "np" is 1 and one property, "p:bet", follows, which lets a search
    // for bet 50 match the room.
    ASSERT_EQ(redisText({"HSET", room, "v",       "0.5", "name", "room-ghost", "node",  "ghost",
                         "inc",  "g1", "seq",     "0",   "cap",  "2",          "seats", "1",
                         "open", "1",  "visible", "1",   "np",   "1",          "p:bet", "50"}),
              "11");
    // A random join needs the room in the lobby's sorted set, which the join by code in the test
    // above did without. The reply "1" means the member is new.
    ASSERT_EQ(redisText({"ZADD", "arcade:lobby:3:0.5", "0", "room-ghost"}), "1");
    Peer& first = connect(0, "first");
    Peer& second = connect(1, "second");
    ASSERT_TRUE(pumpUntil([&] { return everyoneReady(); }));

    ASSERT_TRUE(first.client.joinRandomRoom({{"bet", "50"}}));
    ASSERT_TRUE(pumpUntil([&] { return !first.failures.empty(); }));
    EXPECT_EQ(first.failures[0].first, ErrorCode::Unreachable) << first.failures[0].second;
    EXPECT_EQ(first.failures[0].second, "The relay node that holds the room cannot be reached");
    // The room has two places and one is taken, so a reservation left behind by the first player
    // would fill it. Seeing none pending means the second player's refusal below cannot be blamed
    // on a full room.
    EXPECT_EQ(redisText({"ZCARD", "arcade:pending:3:0.5room-ghost"}), "0") << "the seat is free";

    ASSERT_TRUE(second.client.joinRandomRoom({{"bet", "50"}}));
    ASSERT_TRUE(pumpUntil([&] { return !second.failures.empty(); }));
    // The second player asks through a different node, so what the first player's failure revealed
    // has to count beyond the node that player used.
    EXPECT_EQ(second.failures[0].first, ErrorCode::NoMatchingRoom)
        << "not sent where the first could not go: " << second.failures[0].second;
}

TEST_F(ClusterTest, AClosedRoomNeverMatchesAndAnEmptyRoomLeavesTheLobby) {
    Seeker& first = connect<Seeker>(0, "first", {}, filterOf(0));
    Seeker& second = connect<Seeker>(1, "second", {}, filterOf(0));
    ASSERT_TRUE(pumpUntil([&] { return everyoneReady(); }));
    first.seek();
    ASSERT_TRUE(pumpUntil([&] { return first.client.inRoom(); }));
    const std::string closed = first.client.room()->name;
    ASSERT_TRUE(first.client.setRoomOpen(false));
    // The change must have come back to the first player before the second one searches; otherwise
    // the second could be matched with a room that is still open.
    ASSERT_TRUE(pumpUntil([&] { return !first.roomChanges.empty(); }));
    second.seek();
    ASSERT_TRUE(pumpUntil([&] { return second.client.inRoom(); }));
    EXPECT_TRUE(second.saw("created")) << "the closed room was not offered";
    EXPECT_NE(second.client.room()->name, closed);

    const std::string key = "arcade:room:3:0.5" + closed;
    // Closing a room takes it out of matching but keeps its entry, as its player is still inside.
    // The entry goes after the last player leaves, which may take a moment, hence the polling
    // below.
    EXPECT_EQ(redisText({"EXISTS", key}), "1");
    ASSERT_TRUE(first.client.leaveRoom());
    ASSERT_TRUE(pumpUntil([&] { return first.saw("left") && redisText({"EXISTS", key}) == "0"; }));
}

TEST_F(ClusterTest, AKilledNodeDropsOutOfMatchmakingAndItsPlayersLoseTheirRoom) {
    // A match on node 2, one player sent there from node 1, and a player waiting on node 2.
    Seeker& a = connect<Seeker>(1, "a", {}, filterOf(0));
    Seeker& b = connect<Seeker>(0, "b", {}, filterOf(0));
    Seeker& waiting = connect<Seeker>(1, "waiting", {}, filterOf(1));
    Seeker& survivor = connect<Seeker>(2, "survivor", {}, filterOf(2));
    ASSERT_TRUE(pumpUntil([&] { return everyoneReady(); }));
    a.seek();
    // The first player must already wait in a room on its own node, so that the second, connected
    // elsewhere, is sent there. Started together, the second might have made the room on its own
    // node and survived the kill.
    ASSERT_TRUE(pumpUntil([&] { return a.client.inRoom(); }));
    b.seek();
    // These two use filters of their own, so neither lands in the match of the first pair or in
    // the other's room.
    waiting.seek();
    survivor.seek();
    ASSERT_TRUE(pumpUntil([&] {
        return b.client.inRoom() && a.client.room()->playerCount() == 2 &&
               waiting.client.inRoom() && survivor.client.inRoom();
    }));

    const auto killed = std::chrono::steady_clock::now();
    nodes_[1]->kill();
    ASSERT_TRUE(
        pumpUntil([&] { return a.disconnected && b.disconnected && waiting.disconnected; }));
    EXPECT_EQ(*a.disconnected, DisconnectCause::ConnectionLost);
    // This player first connected to a node that is still running, but the redirect moved it to
    // the killed one, so it loses its connection as well.
    EXPECT_EQ(*b.disconnected, DisconnectCause::ConnectionLost);

    // Once its registration lapses, nothing of node 2 is offered: a join with the waiting
    // player's filter makes a room instead.
    ASSERT_TRUE(pumpUntil([&] { return redisText({"EXISTS", "arcade:node:node2"}) == "0"; }));
    // The time from the kill to the lapse is recorded with the test result and not checked against
    // a limit.
    const double gone =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
    ::testing::Test::RecordProperty("node_gone_after_seconds", std::to_string(gone));
    // Same filter as the player who was waiting on the killed node: if that stale room were still
    // offered, this player would be sent to it instead of making one.
    Seeker& late = connect<Seeker>(0, "late", {}, filterOf(1));
    ASSERT_TRUE(pumpUntil([&] { return late.client.isConnectedAndReady(); }));
    late.seek();
    ASSERT_TRUE(pumpUntil([&] { return late.client.inRoom(); }));
    EXPECT_TRUE(late.saw("created"));
    // Leaving the set of nodes is a step apart from the key's expiry, so it is waited for
    // separately: three members less the killed one leaves two.
    ASSERT_TRUE(pumpUntil([&] {
        return redisText({"SCARD", "arcade:nodes"}) == "2";
    })) << "node 2 and its rooms are reaped";
    EXPECT_TRUE(survivor.client.inRoom()) << "rooms of the other nodes go on";
}

TEST_F(ClusterTest, ARedisThatGoesAwayFailsNewJoinsClearlyWhileRunningRoomsGoOn) {
    Seeker& a = connect<Seeker>(0, "a", {}, filterOf(0));
    Seeker& b = connect<Seeker>(2, "b", {}, filterOf(0));
    Seeker& late = connect<Seeker>(1, "late", {}, filterOf(0));
    Seeker& waiting = connect<Seeker>(1, "waiting", {}, filterOf(3));
    Seeker& partner = connect<Seeker>(0, "partner", {}, filterOf(3));
    ASSERT_TRUE(pumpUntil([&] { return everyoneReady(); }));
    a.seek();
    waiting.seek();
    ASSERT_TRUE(pumpUntil([&] { return a.client.inRoom() && waiting.client.inRoom(); }));
    b.seek();
    // The pair has to be complete before Redis goes, since joining needs matchmaking and playing
    // on is what gets tested.
    ASSERT_TRUE(pumpUntil([&] { return b.client.inRoom() && a.entered.size() == 1; }));

    redis_->kill();
    late.seek();
    ASSERT_TRUE(pumpUntil([&] { return !late.failures.empty(); }));
    EXPECT_EQ(late.failures[0].first, ErrorCode::Unavailable);
    EXPECT_NE(late.failures[0].second.find("Matchmaking is unavailable"), std::string::npos)
        << late.failures[0].second;
    // Creating a room must fail like searching does. Failures pile up in the list, so this one is
    // the second entry.
    ASSERT_TRUE(late.client.createRoom("", late.publicRoom()));
    ASSERT_TRUE(pumpUntil([&] { return late.failures.size() == 2; }));
    EXPECT_EQ(late.failures[1].first, ErrorCode::Unavailable);

    for (int ball = 0; ball < 6; ++ball) {
        ASSERT_TRUE(a.client.raiseEvent(1, {"a", std::to_string(ball)}));
        ASSERT_TRUE(b.client.raiseEvent(1, {"b", std::to_string(ball)}));
    }
    // Six rounds with one event from each player make 12. Both expect the full 12, so senders
    // receive their own events too.
    ASSERT_TRUE(pumpUntil([&] { return a.events.size() == 12 && b.events.size() == 12; }));
    EXPECT_TRUE(a.client.inRoom() && b.client.inRoom());

    // Back again (empty), the nodes register anew, list their rooms again, and matchmaking
    // works: the room waiting all along is found.
    startRedis();
    const std::string waitingRoom = "arcade:room:3:0.5" + waiting.client.room()->name;
    // The restarted Redis knows nothing, so both conditions depend on the nodes writing their
    // state again. Searching earlier could miss the waiting room and make a new one.
    ASSERT_TRUE(pumpUntil([&] {
        return redisText({"SCARD", "arcade:nodes"}) == "3" &&
               redisText({"EXISTS", waitingRoom}) == "1";
    }));
    late.seek();
    partner.seek();
    ASSERT_TRUE(pumpUntil([&] { return late.client.inRoom() && partner.client.inRoom(); }));
    // This player's filter fits the room of the first pair, which was listed again but is full, so
    // a new room is the right outcome.
    EXPECT_TRUE(late.saw("created")) << "the full room is not offered";
    EXPECT_FALSE(partner.saw("created"));
    EXPECT_EQ(partner.client.room()->name, waiting.client.room()->name);
}

TEST_F(ClusterTest, APrivateCodeStaysWithItsRoomWhenRedisLosesEverything) {
    Peer& host = connect(0, "host");
    Peer& rival = connect(1, "rival");
    Peer& guest = connect(2, "guest");
    ASSERT_TRUE(pumpUntil([&] { return everyoneReady(); }));
    ASSERT_TRUE(host.client.createRoom("Zandor:555", privateRoom()));
    ASSERT_TRUE(pumpUntil([&] { return host.client.inRoom(); }));

    // FLUSHALL wipes the keys while the host's node and its room live on. The rival asks at once,
    // before the room is known to be listed again.
    ASSERT_EQ(redisText({"FLUSHALL"}), "OK");
    ASSERT_TRUE(rival.client.createRoom("Zandor:555", privateRoom()));
    ASSERT_TRUE(pumpUntil([&] { return rival.client.inRoom() || !rival.failures.empty(); }));
    ASSERT_FALSE(rival.client.inRoom()) << "the code is the host's, whatever Redis forgot";
    // The answer is Unavailable and not NameTaken: with its records gone, the cluster cannot yet
    // say who owns the code, so it refuses instead of giving the code away.
    EXPECT_EQ(rival.failures[0].first, ErrorCode::Unavailable) << rival.failures[0].second;

    // Both are needed before the next attempt: the host's room is listed again, and the settling
    // key is gone. From then on the same request gets the definite answer NameTaken.
    ASSERT_TRUE(pumpUntil([&] {
        return redisText({"EXISTS", "arcade:room:3:0.5Zandor:555"}) == "1" &&
               redisText({"EXISTS", "arcade:settling"}) == "0";
    }));
    ASSERT_TRUE(rival.client.createRoom("Zandor:555", privateRoom()));
    ASSERT_TRUE(guest.client.joinRoom("Zandor:555"));
    ASSERT_TRUE(pumpUntil([&] { return rival.failures.size() == 2 && guest.client.inRoom(); }));
    EXPECT_EQ(rival.failures[1].first, ErrorCode::NameTaken);
    ASSERT_TRUE(pumpUntil([&] { return host.entered.size() == 1; })) << "the friend finds the host";
}

TEST_F(ClusterTest, ANodeWhoseIdWasTakenTakesNoClientsUntilItIsBack) {
    Peer& elsewhere = connect(1, "elsewhere");  // paces the pumping: each turn waits a little
    ASSERT_TRUE(pumpUntil([&] { return elsewhere.client.isConnectedAndReady(); }));
    // Overwriting the key with another incarnation makes the registration of the first node belong
    // to someone else, while its process keeps running.
    ASSERT_EQ(redisText({"SET", "arcade:node:node1", "usurper 127.0.0.1:1", "PX", "60000"}), "OK");
    // Each call opens a fresh connection and greets the node. The result is true only if the first
    // message is a Goodbye with this exact reason; silence within the limit, or any other reply,
    // gives false.
    auto turnedAway = [&] {
        relay::testing::RawConnection raw(ports_[0]);
        raw.send(msg::Hello{"0.5"});
        pumpUntil([&] { return raw.closedByServer() || !raw.messages().empty(); }, 200);
        // Kept in a local because get_if returns a pointer into it, which must stay valid until
        // the reason is read.
        const std::vector<Message> all = raw.messages();
        auto* bye = all.empty() ? nullptr : std::get_if<msg::Goodbye>(&all[0]);
        return bye && bye->reason == "this relay node is out of its cluster";
    };
    ASSERT_TRUE(pumpUntil(turnedAway));
    // The reply "1" shows the key was still there, so it really was removed here.
    ASSERT_EQ(redisText({"DEL", "arcade:node:node1"}), "1");  // the usurper went away
    // Not being turned away could also mean no answer came in time, so the proof of recovery is
    // the player below, who connects and creates a room.
    ASSERT_TRUE(pumpUntil([&] {
        return !turnedAway() && redisText({"EXISTS", "arcade:settling"}) == "0";
    }));
    Peer& player = connect(0, "player");
    ASSERT_TRUE(pumpUntil([&] { return player.client.isConnectedAndReady(); }));
    ASSERT_TRUE(player.client.createRoom("Zandor:321", privateRoom()));
    ASSERT_TRUE(pumpUntil([&] { return player.client.inRoom(); }));
}

// Few tickets per address: 64 connections allowed, so 8 tickets.
class UnfollowedRedirects : public ClusterTest {
protected:
    UnfollowedRedirects() : ClusterTest({"--max-per-address", "64"}) {}
};

TEST_F(UnfollowedRedirects, CannotReserveEveryWaitingSeatOfTheCluster) {
    // Ten waiting seats on node 2, in rooms of 2 to 5 players.
    std::vector<Peer*> owners;
    // Each owner takes one seat of his room, leaving 1 + 2 + 3 + 4 = 10 free. The rooms sit on
    // node index 1 and the takers connect to index 0, so each match needs a redirect.
    for (uint8_t seats = 2; seats <= 5; ++seats) {
        Peer& owner = connect(1, "owner" + std::to_string(seats));
        ASSERT_TRUE(pumpUntil([&] { return owner.client.isConnectedAndReady(); }));
        RoomOptions options{true, true, seats, {{"bet", "50"}}, {"bet"}};
        ASSERT_TRUE(owner.client.createRoom("", options));
        ASSERT_TRUE(pumpUntil([&] { return owner.client.inRoom(); }));
        owners.push_back(&owner);
    }
    // Adds up the pending reservations of the four rooms; a room without any has no set, and ZCARD
    // then counts 0.
    auto reserved = [&] {
        int seats = 0;
        for (Peer* owner : owners)
            seats += std::stoi(
                redisText({"ZCARD", "arcade:pending:3:0.5" + owner->client.room()->name}));
        return seats;
    };
    // One connection asking again and again holds one seat: it can follow one redirect only.
    relay::testing::RawConnection repeater(ports_[0], 0, "127.0.0.3");
    // It comes from another loopback address than the takers below, so its reservation does not
    // use up their allowance.
    repeater.send(msg::Hello{"0.5"});
    repeater.send(msg::FollowRedirects{});
    for (int i = 0; i < 5; ++i) repeater.send(msg::JoinRandomRoom{{{"bet", "50"}}});
    // Six messages are the reply to the greeting and one answer for each of the five requests, so
    // the count below is taken after the last request was handled.
    ASSERT_TRUE(pumpUntil([&] {
        repeater.closedByServer();
        return repeater.messages().size() == 6;
    }));
    EXPECT_EQ(reserved(), 1);

    std::vector<std::unique_ptr<relay::testing::RawConnection>> takers;
    for (int i = 0; i < 20; ++i) {
        takers.push_back(
            std::make_unique<relay::testing::RawConnection>(ports_[0], 0, "127.0.0.2"));
        takers.back()->send(msg::Hello{"0.5"});
        takers.back()->send(msg::FollowRedirects{});
        takers.back()->send(msg::JoinRandomRoom{{{"bet", "50"}}});
    }
    size_t redirected = 0;
    ASSERT_TRUE(pumpUntil([&] {
        // The predicate runs once per turn and all_of stops at the first taker still waiting, so
        // the count must start afresh or earlier partial turns would be added in.
        redirected = 0;
        return std::all_of(takers.begin(), takers.end(), [&](auto& raw) {
            raw->closedByServer();
            const std::vector<Message> all = raw->messages();
            redirected += all.size() == 2 && std::holds_alternative<msg::Redirect>(all[1]);
            return all.size() == 2;
        });
    }));
    // Twenty connections from one address ask, and eight get a redirect; the other twelve receive
    // a different second message.
    EXPECT_EQ(redirected, 8u);
    // Eight from the takers and one from the repeater make 9 of the 10 free seats, which leaves
    // one for the honest seeker on the third node.
    EXPECT_EQ(reserved(), 9);

    Seeker& seeker = connect<Seeker>(2, "seeker", {}, Properties{{"bet", "50"}});
    ASSERT_TRUE(pumpUntil([&] { return seeker.client.isConnectedAndReady(); }));
    seeker.seek();
    ASSERT_TRUE(pumpUntil([&] { return seeker.client.inRoom(); }));
    EXPECT_FALSE(seeker.saw("created")) << "a waiting seat was still free";
}

TEST(Program, RefusesClusterFlagsItCannotUseAndSaysWhich) {
    // Each row pairs flags with a piece of the expected message. They cover a wrong scheme, a host
    // name instead of a numeric address, a space in the node id, an advertised address without a
    // port, and no advertised address.
    const struct {
        std::vector<std::string> flags;
        const char* said;
    } cases[] = {
        {{"--cluster", "http://127.0.0.1:6379", "--node-id", "n1", "--advertise", "127.0.0.1:7001"},
         "must start with redis://"},
        {{"--cluster", "redis://redis.example:6379", "--node-id", "n1", "--advertise",
          "127.0.0.1:7001"},
         "redis://HOST:PORT"},
        {{"--cluster", "redis://127.0.0.1:6379", "--node-id", "n 1", "--advertise",
          "127.0.0.1:7001"},
         "--node-id takes"},
        {{"--cluster", "redis://127.0.0.1:6379", "--node-id", "n1", "--advertise", "0.0.0.0"},
         "--advertise takes"},
        {{"--cluster", "redis://127.0.0.1:6379", "--node-id", "n1"}, "--advertise takes"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{ARCADE_RELAY_PROGRAM, "--port", "0"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        // The program must end by itself with status 2 and name the problem on standard error,
        // which is the stream captured here.
        const auto [status, said] = runToEnd(args, STDERR_FILENO);
        EXPECT_EQ(status, 2) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
}

}  // namespace
}  // namespace cluster::testing
