// What happens inside a room: events, master client, network objects, scenes, identities.
#include "tests/relay/relay_fixture.h"

namespace relay::testing {
namespace {

using InRoom = RelayTest;

// Reduces each event to its sender and second payload string, so actor 1 raising {"a", "7"} gives
// "1:7". at(1) throws on a shorter payload, so use this just for events with at least two strings.
std::vector<std::string> arrivalOrder(const std::vector<Event>& events) {
    std::vector<std::string> out;
    for (const Event& e : events) out.push_back(std::to_string(e.sender) + ":" + e.payload.at(1));
    return out;
}

// A sender's own events must come back through the room like everybody else's. If a client handed
// them to itself at once, it would see them ahead of the other side's and the two lists would
// differ.
TEST_F(InRoom, EventsArriveInOneOrderOnEveryClientTheSendersCopyIncluded) {
    Peer& a = connectPeer("a");
    Peer& b = connectPeer("b");
    meet(a, {&b});
    constexpr int kPerSide = 40;
    for (int i = 0; i < kPerSide; ++i) {
        ASSERT_TRUE(a.client.raiseEvent(0, {"a", std::to_string(i), "4", std::to_string(i)}));
        ASSERT_TRUE(b.client.raiseEvent(0, {"b", std::to_string(i)}));
        // The condition is never true, so this runs exactly two servicing rounds, at i = 0, 8, 16,
        // 24 and 32. It lets both sides' events mix instead of arriving as two blocks.
        if (i % 8 == 0) pumpUntil([] { return false; }, 2);  // interleave on the wire
    }
    ASSERT_TRUE(pumpUntil(
        [&] { return a.events.size() == 2 * kPerSide && b.events.size() == 2 * kPerSide; }));
    EXPECT_EQ(arrivalOrder(a.events), arrivalOrder(b.events));
    // Each side's own events keep the order it raised them in, stamped with its actor.
    int nextOfA = 0;
    for (const Event& e : a.events) {
        if (e.payload[0] != "a") continue;
        EXPECT_EQ(e.sender, a.actor());
        EXPECT_EQ(e.payload[1], std::to_string(nextOfA++));
    }
    // The loop checks just the events it finds, so this count is what proves that all 40 of a's
    // arrived.
    EXPECT_EQ(nextOfA, kPerSide);
}

// pumpUntil skips a peer whose serviced flag is false, so the events can reach the receiver only
// if raiseEvent gets them sent without service(). The flag is cleared after meet(), because
// joining still needs servicing.
TEST_F(InRoom, EventsLeaveWhenRaisedNotAtTheSendersNextFrame) {
    Peer& sender = connectPeer("sender");
    Peer& receiver = connectPeer("receiver");
    meet(sender, {&receiver});
    sender.serviced = false;  // no service() on the sender from here on
    for (const char* ball : {"1", "2", "3"})
        ASSERT_TRUE(sender.client.raiseEvent(0, {"sender", ball}));
    ASSERT_TRUE(pumpUntil([&] { return receiver.events.size() == 3; }));
}

TEST_F(InRoom, ReceiversChooseWhoGetsAnEvent) {
    Peer& master = connectPeer("master");
    Peer& b = connectPeer("b");
    Peer& c = connectPeer("c");
    meet(master, {&b, &c});
    // The sender is b, which is not the master, so the three choices give different audiences. The
    // master gets all three events, c gets 1 and 3, and b gets just its own 3.
    ASSERT_TRUE(b.client.raiseEvent(1, {"others"}, {Receivers::Others, true}));
    ASSERT_TRUE(b.client.raiseEvent(2, {"master"}, {Receivers::MasterClient, true}));
    ASSERT_TRUE(b.client.raiseEvent(3, {"all"}, {Receivers::All, false}));
    ASSERT_TRUE(pumpUntil([&] { return c.events.size() == 2 && b.events.size() == 1; }));
    ASSERT_TRUE(pumpUntil([&] { return master.events.size() == 3; }));
    auto codes = [](const Peer& p) {
        std::vector<int> out;
        for (const Event& e : p.events) out.push_back(e.code);
        return out;
    };
    // Whole lists are compared, so an event delivered to the wrong client shows up as an extra or
    // different code.
    EXPECT_EQ(codes(master), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(codes(b), (std::vector<int>{3}));
    EXPECT_EQ(codes(c), (std::vector<int>{1, 3}));
    EXPECT_FALSE(b.client.raiseEvent(kFirstReservedEventCode, {})) << "the service's own codes";
}

TEST_F(InRoom, TheNextActorBecomesMasterWhenTheMasterLeaves) {
    Peer& first = connectPeer("first");
    Peer& second = connectPeer("second");
    Peer& third = connectPeer("third");
    // meet() waits for each peer to be in the room before the next one joins, so second holds the
    // lower actor number and is next in line.
    meet(first, {&second, &third});
    EXPECT_TRUE(first.client.isMasterClient());
    ASSERT_TRUE(first.client.leaveRoom());
    ASSERT_TRUE(pumpUntil([&] { return !second.masters.empty() && !third.masters.empty(); }));
    EXPECT_EQ(second.masters, std::vector<int>{second.actor()});
    EXPECT_EQ(third.masters, std::vector<int>{second.actor()});
    // first created the room, which made it actor 1.
    EXPECT_EQ(second.leftPlayers, std::vector<int>{1});
    EXPECT_TRUE(second.client.isMasterClient());
    EXPECT_FALSE(third.client.isMasterClient());
    // The new master may now change the room; the old one is no longer in it.
    EXPECT_TRUE(second.client.setRoomOpen(false));
    // The change is looked for on third, which shows that the server accepted it and passed it on,
    // not just that second's client agreed to send it.
    ASSERT_TRUE(pumpUntil([&] { return !third.client.room()->isOpen; }));
}

TEST_F(InRoom, PlayerAndRoomPropertyChangesReachEveryone) {
    Peer& a = connectPeer("a");
    Peer& b = connectPeer("b");
    meet(a, {&b});
    b.client.setLocalPlayerProperties({{"playerProfile", "http://pics/b.png"}});
    b.client.setNickName("Bee");
    ASSERT_TRUE(a.client.setRoomProperties({{"round", "2"}}));
    // The property change and the new nickname each reach a as a separate player change, hence
    // two.
    ASSERT_TRUE(
        pumpUntil([&] { return a.playerChanges.size() == 2 && b.roomChanges.size() == 1; }));
    EXPECT_EQ(a.playerChanges[0].first, b.actor());
    // The callback carries just the keys that changed, while the stored player keeps the merged
    // set: loginID, set when b connected, is still there below.
    EXPECT_EQ(a.playerChanges[0].second, (Properties{{"playerProfile", "http://pics/b.png"}}));
    const Player* seen = a.client.player(b.actor());
    EXPECT_EQ(seen->nickName, "Bee");
    EXPECT_EQ(seen->customProperties.at("loginID"), "b");
    EXPECT_EQ(b.roomChanges[0], (Properties{{"round", "2"}}));
    EXPECT_EQ(b.client.room()->customProperties.at("round"), "2");
}

TEST_F(InRoom, IdentityChangedWhileJoiningReachesTheRoom) {
    Peer& host = connectPeer("host");
    meet(host, {});
    // One write, so the server reads the change while the join is still on its way (the
    // second connection lands on the other loop than the room).
    RawConnection guest(port_);
    Bytes frames;
    for (const Message& m :
         std::vector<Message>{msg::Hello{"0.5"}, msg::SetPlayerProperties{{{"loginID", "guest"}}},
                              msg::JoinRoom{host.client.room()->name},
                              msg::SetPlayerProperties{{{"playerProfile", "http://pics/new.png"}}},
                              msg::SetNickName{"Renamed"}}) {
        // Frames can be joined end to end because each one carries its own length header.
        const Bytes frame = encodeFrame(m).value();
        frames.insert(frames.end(), frame.begin(), frame.end());
    }
    guest.send(frames);
    // The final state is checked rather than the number of callbacks, since a change may come with
    // the join or as a later update. The two properties are loginID, sent before the join, and
    // playerProfile, sent after it.
    ASSERT_TRUE(pumpUntil([&] {
        const Player* seen = host.entered.empty() ? nullptr : host.client.player(host.entered[0]);
        return seen && seen->nickName == "Renamed" && seen->customProperties.size() == 2 &&
               seen->customProperties.at("playerProfile") == "http://pics/new.png";
    }));
}

TEST_F(InRoom, NetworkObjectsCarryOwnersReachLateJoinersAndLeaveWithTheirOwner) {
    Peer& a = connectPeer("a");
    Peer& b = connectPeer("b");
    meet(a, {&b});
    ASSERT_TRUE(a.client.instantiate("cricketRPCPlayer", {1, 2, 3}, {}));
    ASSERT_TRUE(b.client.instantiate("cricketRPCPlayer", {}, {}));
    ASSERT_TRUE(
        pumpUntil([&] { return a.instantiated.size() == 2 && b.instantiated.size() == 2; }));
    // The two requests come from different connections, so either object may arrive first; a's is
    // picked by owner. This reference points into a.instantiated and is used to the end of the
    // test, so nothing more may be instantiated in the room: growing the vector could leave it
    // dangling.
    const NetworkObject& ofA =
        a.instantiated[0].ownerActor == a.actor() ? a.instantiated[0] : a.instantiated[1];
    EXPECT_TRUE(ofA.isMine);
    EXPECT_EQ(ofA.templateName, "cricketRPCPlayer");
    EXPECT_EQ(ofA.position, (Vec3{1, 2, 3}));
    const NetworkObject* seenByB = &b.client.room()->objects.at(ofA.viewId);
    // isMine is relative to the client that reads it: the same object is true for a and false for
    // b.
    EXPECT_FALSE(seenByB->isMine);
    EXPECT_EQ(seenByB->ownerActor, a.actor());

    // Remote calls reach everyone, the caller included, stamped with the caller.
    ASSERT_TRUE(b.client.remoteCall(ofA.viewId, "RPC_Zandor_SetPlayer", {"b", "name-b", "p", "7"}));
    ASSERT_TRUE(a.client.raiseEvent(0, {"a", "after the call"}));
    ASSERT_TRUE(pumpUntil([&] { return a.calls.size() == 1 && b.calls.size() == 1; }));
    EXPECT_EQ(a.calls[0].sender, b.actor());
    EXPECT_EQ(a.calls[0].method, "RPC_Zandor_SetPlayer");
    EXPECT_EQ(a.calls[0].args, (Strings{"b", "name-b", "p", "7"}));
    EXPECT_EQ(a.calls[0].viewId, ofA.viewId);
    ASSERT_TRUE(pumpUntil([&] { return !a.events.empty(); }));

    // A late joiner gets the cached objects, then they go when their owner leaves.
    Peer& late = connectPeer("late");
    ASSERT_TRUE(late.client.joinRoom(a.client.room()->name));
    ASSERT_TRUE(pumpUntil([&] { return late.instantiated.size() == 2; }));
    EXPECT_TRUE(late.saw("joined"));
    ASSERT_TRUE(a.client.leaveRoom());
    ASSERT_TRUE(pumpUntil([&] { return late.destroyed.size() == 1 && b.destroyed.size() == 1; }));
    // Just the object of the player who left is destroyed; the one that remains belongs to b.
    EXPECT_EQ(late.destroyed[0], ofA.viewId);
    EXPECT_EQ(late.client.room()->objects.size(), 1u);

    // Calls on an object that is gone are refused by the server and reach nobody.
    ASSERT_TRUE(b.client.remoteCall(ofA.viewId, "RPC_Zandor_GamePrepareStart", {}));
    // The marker follows the refused call on the same connection. Once late has received it, the
    // call would have arrived too had it been relayed, so the empty list below means something.
    ASSERT_TRUE(b.client.raiseEvent(0, {"b", "marker"}));
    ASSERT_TRUE(pumpUntil([&] { return late.events.size() == 1; }));
    EXPECT_EQ(late.calls.size(), 0u);
    EXPECT_TRUE(serverLogged("No network object"));
}

// Scene sync is a choice of each client. One without it still learns the room's current scene but
// is not told to load it, which is what the unsynced peer checks at the end.
TEST_F(InRoom, TheMastersSceneLoadReachesSyncedClientsAndLateJoiners) {
    Peer& master = connectPeer("master");
    Peer& synced = connectPeer("synced");
    Peer& unsynced = connectPeer("unsynced");
    master.client.setAutomaticSceneSync(true);
    synced.client.setAutomaticSceneSync(true);
    meet(master, {&synced, &unsynced});
    ASSERT_TRUE(master.client.instantiate("quizRPCPlayer", {}, {}));
    // synced must know the object before the scene changes, or there would be nothing for it to
    // report as destroyed.
    ASSERT_TRUE(pumpUntil([&] { return synced.instantiated.size() == 1; }));

    master.client.loadScene("quizGame");
    // Checked without pumping in between, so loadScene has to call the master's loader before it
    // returns.
    EXPECT_EQ(master.scenes, Strings{"quizGame"}) << "the master loads at once";
    ASSERT_TRUE(pumpUntil([&] { return synced.scenes.size() == 1; }));
    EXPECT_EQ(synced.scenes, Strings{"quizGame"});
    // Objects belong to the scene they were made in.
    ASSERT_TRUE(pumpUntil([&] { return synced.destroyed.size() == 1; }));

    Peer& late = connectPeer("late");
    // Set before joining, because the scene is expected to be loaded by the time inRoom() holds,
    // with no further pumping.
    late.client.setAutomaticSceneSync(true);
    ASSERT_TRUE(late.client.joinRoom(master.client.room()->name));
    ASSERT_TRUE(pumpUntil([&] { return late.client.inRoom(); }));
    EXPECT_EQ(late.scenes, Strings{"quizGame"});
    EXPECT_EQ(late.client.room()->scene, "quizGame");

    // Only the master carries scenes to the room.
    synced.client.loadScene("quizMenu");
    master.client.loadScene("quizGame");
    // synced goes from one scene to three: its own quizMenu, then the master's quizGame again.
    // late goes from one to two, so quizMenu stayed with synced, and loading the same scene again
    // still reaches the others.
    ASSERT_TRUE(pumpUntil([&] { return synced.scenes.size() == 3 && late.scenes.size() == 2; }));
    EXPECT_EQ(late.scenes, (Strings{"quizGame", "quizGame"}));
    EXPECT_TRUE(unsynced.scenes.empty());
    EXPECT_EQ(unsynced.client.room()->scene, "quizGame");
}

TEST_F(InRoom, APayloadClaimingAnotherPlayersLoginIsDropped) {
    ClientOptions checked;
    // The rule ties the player property loginID to payload position 0. connectPeer sets that
    // property to the login name, so a payload from cheat that starts with "honest" contradicts
    // its sender.
    checked.identityRule = IdentityRule{"loginID", 0};
    Peer& honest = connectPeer("honest", "0.5", checked);
    Peer& cheat = connectPeer("cheat", "0.5", checked);
    meet(honest, {&cheat});
    ASSERT_TRUE(cheat.client.instantiate("cricketRPCPlayer", {}, {}));
    ASSERT_TRUE(pumpUntil([&] { return honest.instantiated.size() == 1; }));
    const int view = honest.instantiated[0].viewId;

    // The two forged messages go first and the two acceptable ones after them. When the last call
    // has arrived, the forged ones have had their turn, so the event count can be asserted without
    // more waiting.
    ASSERT_TRUE(cheat.client.raiseEvent(0, {"honest", "name-honest", "p", "6", "0"}));
    ASSERT_TRUE(cheat.client.remoteCall(view, "RPC_Zandor_SetPlayer", {"honest", "x", "p", "1"}));
    ASSERT_TRUE(cheat.client.raiseEvent(0, {"cheat", "name-cheat", "p", "1", "0"}));
    ASSERT_TRUE(cheat.client.remoteCall(view, "RPC_Zandor_GamePrepareStart", {}));
    // cheat also ends with one call: it runs the same rule and drops its own forged copy.
    ASSERT_TRUE(pumpUntil([&] { return honest.calls.size() == 1 && cheat.calls.size() == 1; }));
    ASSERT_EQ(honest.events.size(), 1u);
    EXPECT_EQ(honest.events[0].payload[0], "cheat");
    EXPECT_EQ(honest.events[0].sender, cheat.actor());
    EXPECT_EQ(honest.calls[0].method, "RPC_Zandor_GamePrepareStart")
        << "no claim, nothing to check";

    // The same check, for callers that read payloads themselves.
    const Client& c = honest.client;
    EXPECT_TRUE(c.isSenderIdentity(cheat.actor(), "loginID", "cheat"));
    EXPECT_FALSE(c.isSenderIdentity(cheat.actor(), "loginID", "honest"));
    // An actor that is not in the room, or a property the player does not have, must give false
    // instead of counting as a match.
    EXPECT_FALSE(c.isSenderIdentity(99, "loginID", "cheat"));
    EXPECT_FALSE(c.isSenderIdentity(cheat.actor(), "missingKey", ""));
}

// Sets just the name; the other fields keep the defaults of CreateRoom.
msg::CreateRoom roomNamed(const std::string& name) {
    msg::CreateRoom request;
    request.name = name;
    return request;
}

// Connections land on the loops in turn, whatever they go on to do; rooms are spread over the
// loops, so a creator may first move to a quieter one. Either way it is its room's first member
// and master, a refusal leaves it free to ask again, and what it sent after asking follows.
TEST_F(InRoom, CreatorsGetTheirRoomsInOrderOnWhicheverLoopTheRoomIsMade) {
    // Held by pointer because a RawConnection closes its socket when destroyed, and a growing
    // vector of plain objects would copy and destroy them. The bystanders send nothing: with two
    // loops filled in turn, they take every other place and so put the creators on the same loop.
    std::vector<std::unique_ptr<RawConnection>> creators, bystanders;
    for (int i = 0; i < 6; ++i) {  // every other connection makes a room
        creators.push_back(std::make_unique<RawConnection>(port_));
        bystanders.push_back(std::make_unique<RawConnection>(port_));
    }
    auto answered = [&](RawConnection& raw, size_t count) {
        return pumpUntil([&] {
            // Called for its side effect of reading what has arrived. This test has no Peer to
            // service, so the poll of up to a millisecond inside it is also the pause between
            // tries.
            raw.closedByServer();
            return raw.messages().size() >= count;
        });
    };
    creators[0]->send(msg::Hello{"0.5"});
    creators[0]->send(roomNamed("taken"));
    // Waits for Welcome and JoinedRoom, so the name is in use before the others ask for it.
    // Otherwise a different creator could win it.
    ASSERT_TRUE(answered(*creators[0], 2));
    for (size_t i = 1; i < creators.size(); ++i) {
        creators[i]->send(msg::Hello{"0.5"});
        creators[i]->send(roomNamed("taken"));
        // Sent without waiting for the refusal, so the server has to take up the second request
        // after turning down the first.
        creators[i]->send(roomNamed("room-" + std::to_string(i)));
    }
    for (auto& creator : creators) {
        // Also sent without waiting, so for a creator that moves to another loop the event has to
        // follow it there and be handled after its room is made.
        creator->send(msg::RaiseEvent{0, Receivers::All, true, {"after creating"}});
    }
    for (size_t i = 0; i < creators.size(); ++i) {
        RawConnection& creator = *creators[i];
        // Creator 0 gets Welcome, JoinedRoom and its event. The others also get the refusal, which
        // makes four.
        ASSERT_TRUE(answered(creator, i == 0 ? 3 : 4)) << i;
        std::vector<Message> got = creator.messages();
        if (i > 0) {
            auto* refused = std::get_if<msg::OperationFailed>(&got[1]);
            ASSERT_NE(refused, nullptr) << i;
            EXPECT_EQ(refused->code, ErrorCode::NameTaken);
            // With the refusal removed, the checks below fit every creator. It is erased after its
            // code is read, because refused points into got.
            got.erase(got.begin() + 1);
        }
        ASSERT_EQ(got.size(), 3u) << i;
        EXPECT_TRUE(std::holds_alternative<msg::Welcome>(got[0]));
        auto* joined = std::get_if<msg::JoinedRoom>(&got[1]);
        ASSERT_NE(joined, nullptr) << i;
        EXPECT_TRUE(joined->created);
        EXPECT_EQ(joined->name, i == 0 ? "taken" : "room-" + std::to_string(i));
        EXPECT_EQ(joined->localActor, 1);
        EXPECT_EQ(joined->masterActor, 1);
        EXPECT_EQ(got[2], Message(msg::EventReceived{1, 0, {"after creating"}})) << i;
    }
}

}  // namespace
}  // namespace relay::testing
