// Seat keeping: a member whose connection breaks gets its seat back if it returns in time, and
// everyone learns how it ended when it does not.
#include "tests/relay/relay_fixture.h"

namespace relay::testing {
namespace {

// The fixture's default peers ask to rejoin for 10 seconds, and both sides run on the virtual
// clock, so a test decides how long a connection stays broken.
class Seats : public RelayTest {
protected:
    // b's connection breaks from the server's side: frozen past the idle timeout, the way a
    // phone that lost its network looks to the relay.
    void breakConnection(Peer& b) {
        // pumpUntil() skips a peer that is not serviced, so b falls silent while the other peers
        // go on being serviced in the same loop.
        b.serviced = false;
        // This makes 42 steps of 0.25 s. A single jump of the clock would leave the other peers
        // silent for just as long as b, and their connections would be at risk too.
        passTime(10.5);
        // The search covers the whole log since the fixture was built, so a second break in the
        // same test would match the first one's line at once.
        ASSERT_TRUE(pumpUntil([&] { return serverLogged("keeps the seat"); }));
        b.serviced = true;
    }
};

TEST_F(Seats, ABrokenConnectionRejoinsItsSeatAndNothingSentMeanwhileIsLost) {
    Peer& a = connectPeer("a");
    Peer& b = connectPeer("b");
    meet(a, {&b});
    const int seat = b.actor();
    breakConnection(b);
    // Nothing has been pumped since b was unfrozen, so b has not yet had a chance to return and
    // this event is sent while its seat is empty.
    ASSERT_TRUE(a.client.raiseEvent(1, {"a", "while b was away"}));
    ASSERT_TRUE(pumpUntil([&] { return b.saw("rejoined"); }));
    EXPECT_EQ(b.reconnecting.size(), 1u);
    EXPECT_FALSE(b.disconnected.has_value());
    EXPECT_EQ(b.actor(), seat);
    ASSERT_TRUE(pumpUntil([&] { return !b.events.empty(); }));
    EXPECT_EQ(b.events.back().payload[1], "while b was away");
    EXPECT_TRUE(a.leftPlayers.empty()) << "the others never saw b leave";

    ASSERT_TRUE(b.client.raiseEvent(1, {"b", "back"}));
    // The count is two because a also receives the event it raised itself; b's reply comes after
    // it.
    ASSERT_TRUE(pumpUntil([&] { return a.events.size() == 2; }));
    EXPECT_EQ(a.events.back().sender, seat);
}

// This repeats the steps of breakConnection() but leaves b frozen, because pumping b here could
// complete the rejoin before the test has sent anything to hold.
TEST_F(Seats, HeldTrafficReachesTheRoomAfterTheRejoin) {
    Peer& a = connectPeer("a");
    Peer& b = connectPeer("b");
    meet(a, {&b});
    b.serviced = false;
    passTime(10.5);
    ASSERT_TRUE(pumpUntil([&] { return serverLogged("keeps the seat"); }));
    // Frozen past its own timeout too, b notices the loss in its next service(), before
    // anything else, and holds what it sends next.
    b.client.service();
    // Without this check the event below might go out over a working connection, and the test
    // would pass without anything having been held.
    ASSERT_TRUE(b.client.reconnecting());
    ASSERT_TRUE(b.client.raiseEvent(1, {"b", "held"}));
    b.serviced = true;
    ASSERT_TRUE(pumpUntil([&] { return b.saw("rejoined") && !a.events.empty(); }));
    EXPECT_EQ(a.events.back().sender, b.actor());
    EXPECT_EQ(a.events.back().payload[1], "held");
}

TEST_F(Seats, ASeatNotRejoinedInTimeIsGivenAwayAndTheLateClientHearsSo) {
    Peer& a = connectPeer("a");
    Peer& b = connectPeer("b");
    meet(a, {&b});
    b.serviced = false;
    // In this suite 10.5 s of silence is enough for the break and 10.1 s more for the seat's
    // deadline, 20.6 s together, so 21 s covers both while b stays frozen.
    passTime(21);
    ASSERT_TRUE(pumpUntil([&] { return a.leftPlayers.size() == 1; }));
    b.serviced = true;
    // b learns its fate from its own attempt to return, which cannot start until it is serviced
    // again.
    ASSERT_TRUE(pumpUntil([&] { return b.disconnected.has_value(); }));
    EXPECT_EQ(*b.disconnected, DisconnectCause::SeatExpired);
    EXPECT_EQ(b.client.room(), nullptr);
}

TEST_F(Seats, ARelayThatLostTheRoomIsToldApartFromAnExpiredSeat) {
    Peer& a = connectPeer("a");
    Peer& b = connectPeer("b");
    meet(a, {&b});
    server_->stop();
    // Both clients must have noticed the loss before the new server takes the port, so that they
    // come back to it as members looking for their seats.
    ASSERT_TRUE(pumpUntil([&] { return a.client.reconnecting() && b.client.reconnecting(); }));
    startServer();  // restarted on the same port, without the room
    // pumpUntil() alone leaves the virtual clock still, so the time the clients spend reconnecting
    // has to be passed here.
    passTime(1);
    ASSERT_TRUE(pumpUntil([&] { return a.disconnected && b.disconnected; }));
    EXPECT_EQ(*a.disconnected, DisconnectCause::RoomGone);
    EXPECT_EQ(*b.disconnected, DisconnectCause::RoomGone);
}

// The room name and actor number are correct and b is still connected, so the token is the one
// wrong part of the claim.
TEST_F(Seats, ATokenFromSomeoneElseClaimsNoSeat) {
    Peer& a = connectPeer("a");
    Peer& b = connectPeer("b");
    meet(a, {&b});
    RawConnection thief(port_);
    thief.send(msg::Hello{"0.5"});
    thief.send(msg::KeepSeats{});
    thief.send(msg::Rejoin{a.client.room()->name, b.actor(), "00000000000000000000000000000000"});
    ASSERT_TRUE(pumpUntil([&] {
        // This is called for its side effect of reading from the socket; messages() decodes what
        // has been read so far and would otherwise stay empty.
        thief.closedByServer();
        return thief.messages().size() >= 2;
    }));
    const auto* failed = std::get_if<msg::OperationFailed>(&thief.messages()[1]);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->code, ErrorCode::NoSuchRoom) << "told as for a room that does not exist";
    EXPECT_EQ(a.client.room()->playerCount(), 2);
}

// A seat is kept until its deadline and no longer, whenever the next sweep comes.
TEST_F(Seats, ARejoinJustAfterTheDeadlineFindsTheSeatGiven) {
    // The fixture's constructor has already started a server with 1 ms timers. The interval is
    // passed on when a Server is built, so changing it takes a new one, which startServer() puts
    // on the same port.
    server_->stop();
    options_.timerInterval = std::chrono::hours(1);  // no sweep in this test
    startServer();
    Peer& a = connectPeer("a");
    ASSERT_TRUE(a.client.createRoom("Zandor:444", {}));
    ASSERT_TRUE(pumpUntil([&] { return a.client.inRoom(); }));
    // The kept seat is copied out here because it has to outlive the connection that received it.
    std::optional<msg::SeatKept> seat;
    {
        RawConnection b(port_);
        b.send(msg::Hello{"0.5"});
        b.send(msg::KeepSeats{});
        b.send(msg::JoinRoom{"Zandor:444"});
        ASSERT_TRUE(pumpUntil([&] {
            b.closedByServer();
            for (const Message& m : b.messages())
                if (auto* kept = std::get_if<msg::SeatKept>(&m)) seat = *kept;
            // Waiting for a to see the newcomer as well makes sure that its later departure is a
            // change a can report.
            return seat && a.entered.size() == 1;
        }));
    }  // b's connection breaks
    // The server must have noticed the break before the clock moves; otherwise the deadline would
    // be counted from the later time and the rejoin would not be late.
    ASSERT_TRUE(pumpUntil([&] { return serverLogged("keeps the seat"); }));
    clock_.advance(10.1);
    RawConnection late(port_);
    late.send(msg::Hello{"0.5"});
    late.send(msg::KeepSeats{});
    // Room, actor and token are the ones the server issued, so lateness is the one thing left to
    // refuse.
    late.send(msg::Rejoin{seat->room, seat->actor, seat->token});
    ASSERT_TRUE(pumpUntil([&] {
        late.closedByServer();
        return late.messages().size() >= 2;
    }));
    const auto* failed = std::get_if<msg::OperationFailed>(&late.messages()[1]);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->code, ErrorCode::SeatExpired) << "its holder is told the seat went";
    // With sweeps an hour apart, the late Rejoin itself has to make the server give up the seat
    // and tell a.
    ASSERT_TRUE(pumpUntil([&] { return a.leftPlayers.size() == 1; }));
}

TEST_F(Seats, AClientThatDoesNotRejoinIsSeenLeavingAtOnce) {
    Peer& a = connectPeer("a");
    // Plain options replace the default rejoining() ones, so this client does not set the 10
    // seconds for a return.
    Peer& b = connectPeer("b", "0.5", ClientOptions{});
    meet(a, {&b});
    // This destroys the Peer, so b is a dangling reference from here on. The clock does not move
    // afterwards, so a cannot be hearing of a timeout.
    kill(b);
    ASSERT_TRUE(pumpUntil([&] { return a.leftPlayers.size() == 1; }));
}

// A full room whose master never loads the match: the other member gives up and searches again.
class Squatting : public RelayTest {
protected:
    // The limit on waiting in a full room is set on this client alone; the room's other member
    // uses the default options.
    Peer& waiting() {
        ClientOptions options = rejoining();
        options.fullRoomStartSeconds = 10;
        return connectPeer("waiting", "0.5", options);
    }
};

TEST_F(Squatting, AFullRoomThatNeverStartsIsLeftAfterTenSeconds) {
    Peer& squatter = connectPeer("squatter");
    Peer& player = waiting();
    // publicRoom() allows two players, so the random join below fills the room, and it finds it by
    // the same bet and over values.
    ASSERT_TRUE(squatter.client.createRoom("", publicRoom("10", "1")));
    ASSERT_TRUE(pumpUntil([&] { return squatter.client.inRoom(); }));
    ASSERT_TRUE(player.client.joinRandomRoom({{"bet", "10"}, {"over", "1"}}));
    ASSERT_TRUE(pumpUntil([&] { return player.client.inRoom(); }));
    // This stops 0.5 s short of the 10 s limit; the next second brings the wait to 10.5 s, which
    // brackets the moment of leaving.
    passTime(9.5);
    EXPECT_TRUE(player.client.inRoom());
    passTime(1);
    ASSERT_TRUE(pumpUntil([&] { return player.saw("start timed out"); }));
    EXPECT_TRUE(player.saw("left"));
    EXPECT_TRUE(player.client.isConnectedAndReady()) << "free to search again";
    ASSERT_TRUE(pumpUntil([&] { return squatter.leftPlayers.size() == 1; }));
}

TEST_F(Squatting, AMatchThatStartsInTimeKeepsThePlayer) {
    Peer& master = connectPeer("master");
    Peer& player = waiting();
    // Scene sync is on before the room is joined, so the master's loadScene() reaches the loader
    // that connectPeer() installed and shows up in scenes.
    player.client.setAutomaticSceneSync(true);
    meet(master, {&player}, publicRoom("10", "1"));
    passTime(3);
    master.client.loadScene("swipecricketGame");
    ASSERT_TRUE(pumpUntil([&] { return !player.scenes.empty(); }));
    // Twice the 10 s limit passes, so a countdown that the scene load had failed to stop would
    // have run out.
    passTime(20);
    EXPECT_TRUE(player.client.inRoom());
    EXPECT_FALSE(player.saw("start timed out"));
}

}  // namespace
}  // namespace relay::testing
