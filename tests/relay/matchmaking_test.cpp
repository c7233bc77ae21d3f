// Finding, creating and joining rooms over real loopback connections.
#include "tests/relay/relay_fixture.h"

namespace relay::testing {
namespace {

using Matchmaking = RelayTest;

// Covers the ways into a room and out of it: random search by properties, joining by exact name,
// creating and leaving. Requests are answered later, so a call returning true means only that the
// client took it up; the outcome is awaited with pumpUntil as inRoom() or an entry in `failures`.
// A client can have one such request under way, so it must be settled before the next. Host and
// guest hear of a change separately, and a wait covers both where the checks read both.
TEST_F(Matchmaking, RandomJoinMeetsTheRoomWithEqualProperties) {
    Peer& host = connectPeer("host");
    Peer& guest = connectPeer("guest");
    ASSERT_TRUE(host.client.createRoom("", publicRoom("100", "2")));
    ASSERT_TRUE(pumpUntil([&] { return host.client.inRoom(); }));
    EXPECT_TRUE(host.saw("created"));
    EXPECT_TRUE(host.client.isMasterClient());
    EXPECT_FALSE(host.client.room()->name.empty()) << "the server names unnamed rooms";

    ASSERT_TRUE(guest.client.joinRandomRoom({{"bet", "100"}, {"over", "2"}}));
    // The guest may be in before the host is told, so both are awaited; the checks below read both
    // sides.
    ASSERT_TRUE(pumpUntil([&] { return guest.client.inRoom() && !host.entered.empty(); }));
    EXPECT_EQ(guest.client.room()->name, host.client.room()->name);
    EXPECT_FALSE(guest.saw("created"));
    EXPECT_FALSE(guest.client.isMasterClient());
    EXPECT_EQ(host.entered, std::vector<int>{guest.actor()});
    // Each side sees the other's properties, set before joining.
    const Player* seenByHost = host.client.player(guest.actor());
    ASSERT_NE(seenByHost, nullptr);
    EXPECT_EQ(seenByHost->customProperties.at("loginID"), "guest");
    EXPECT_EQ(seenByHost->nickName, "guest");
    EXPECT_EQ(guest.client.player(host.actor())->customProperties.at("playerName"), "name-host");
}

TEST_F(Matchmaking, RandomJoinNeverMeetsDifferentTerms) {
    Peer& host = connectPeer("host");
    ASSERT_TRUE(host.client.createRoom("", publicRoom("100", "2")));
    ASSERT_TRUE(pumpUntil([&] { return host.client.inRoom(); }));

    // Each search differs from the room's terms in one point. Values compare as text, so "100.0"
    // does not meet "100", and a key the room lacks, such as "mode", rules it out even though the
    // others match.
    const std::vector<std::pair<const char*, Properties>> searches = {
        {"other overs", {{"bet", "100"}, {"over", "3"}}},
        {"other stake", {{"bet", "50"}, {"over", "2"}}},
        {"text, not number", {{"bet", "100.0"}, {"over", "2"}}},
        {"private key", {{"privatebet", "100"}, {"over", "2"}}},
        {"extra key", {{"bet", "100"}, {"over", "2"}, {"mode", "x"}}},
    };
    for (const auto& [what, expected] : searches) {
        // A new client for each case, so failures[0] belongs to this search.
        Peer& searcher = connectPeer(what);
        ASSERT_TRUE(searcher.client.joinRandomRoom(expected));
        ASSERT_TRUE(pumpUntil([&] { return !searcher.failures.empty(); })) << what;
        EXPECT_EQ(searcher.failures[0].first, ErrorCode::NoMatchingRoom) << what;
        EXPECT_TRUE(searcher.client.isConnectedAndReady()) << what;
    }
    EXPECT_TRUE(host.entered.empty());
}

TEST_F(Matchmaking, DifferentAppVersionsNeverShareRooms) {
    Peer& host = connectPeer("host", "0.5");
    Peer& stranger = connectPeer("stranger", "0.4");
    ASSERT_TRUE(host.client.createRoom("Zandor:123", publicRoom("100", "2")));
    ASSERT_TRUE(pumpUntil([&] { return host.client.inRoom(); }));
    ASSERT_TRUE(stranger.client.joinRandomRoom({{"bet", "100"}, {"over", "2"}}));
    ASSERT_TRUE(stranger.client.joinRoom("Zandor:123") == false) << "one request at a time";
    ASSERT_TRUE(pumpUntil([&] { return !stranger.failures.empty(); }));
    ASSERT_TRUE(stranger.client.joinRoom("Zandor:123"));
    // One failure from the random search and one from this join; the call refused on the spot
    // added none.
    ASSERT_TRUE(pumpUntil([&] { return stranger.failures.size() == 2; }));
    EXPECT_EQ(stranger.failures[1].first, ErrorCode::NoSuchRoom);
}

TEST_F(Matchmaking, PrivateRoomIsFoundByNameOnly) {
    Peer& host = connectPeer("host");
    Peer& guest = connectPeer("guest");
    // The stake is under "privatebet", so a search for "bet" finds no equal key although the room
    // is open and visible.
    const RoomOptions privateRoom{
        true, true, 2, {{"privatebet", "100"}, {"over", "2"}}, {"privatebet", "over"}};
    ASSERT_TRUE(host.client.createRoom("Zandor:381", privateRoom));
    ASSERT_TRUE(pumpUntil([&] { return host.client.inRoom(); }));

    ASSERT_TRUE(guest.client.joinRandomRoom({{"bet", "100"}, {"over", "2"}}));
    ASSERT_TRUE(pumpUntil([&] { return !guest.failures.empty(); }));
    EXPECT_EQ(guest.failures[0].first, ErrorCode::NoMatchingRoom);

    // Names must match exactly: neither a space at either end nor one wrong digit is forgiven. The
    // wait inside the loop lets each request finish before the next is made.
    for (const char* typo : {" Zandor:381", "Zandor:381 ", "Zandor:391"}) {
        ASSERT_TRUE(guest.client.joinRoom(typo));
        ASSERT_TRUE(pumpUntil([&] { return guest.client.isConnectedAndReady(); }));
    }
    // The failed search and the three mistyped names make 4.
    ASSERT_TRUE(pumpUntil([&] { return guest.failures.size() == 4; }));
    EXPECT_EQ(guest.failures[3].first, ErrorCode::NoSuchRoom);

    ASSERT_TRUE(guest.client.joinRoom("Zandor:381"));
    ASSERT_TRUE(pumpUntil([&] { return guest.client.inRoom(); }));
    EXPECT_EQ(guest.client.room()->customProperties.at("privatebet"), "100");
}

TEST_F(Matchmaking, JoinByNameFailsWithACodeAndAReadableMessage) {
    Peer& host = connectPeer("host");
    Peer& second = connectPeer("second");
    ASSERT_TRUE(host.client.createRoom("Quiz:111", {true, true, 2, {}, {}}));
    ASSERT_TRUE(pumpUntil([&] { return host.client.inRoom(); }));
    ASSERT_TRUE(host.client.createRoom("Quiz:222", {}) == false) << "already in a room";
    Peer& closedHost = connectPeer("closedHost");
    ASSERT_TRUE(closedHost.client.createRoom("Quiz:333", {}));
    ASSERT_TRUE(pumpUntil([&] { return closedHost.client.inRoom(); }));
    ASSERT_TRUE(closedHost.client.setRoomOpen(false));
    // The host's copy changes once the server has confirmed it; without this wait the "closed"
    // case could find the room still open.
    ASSERT_TRUE(pumpUntil([&] { return !closedHost.client.room()->isOpen; }));
    // Takes the second of two seats, so that the "full" case finds none.
    ASSERT_TRUE(second.client.joinRoom("Quiz:111"));
    ASSERT_TRUE(pumpUntil([&] { return second.client.inRoom(); }));

    struct Case {
        const char* what;
        // Returns whether the client took up the request; the server's verdict comes later through
        // `failures`.
        std::function<bool(Client&)> request;
        ErrorCode code;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"missing", [](Client& c) { return c.joinRoom("Quiz:999"); }, ErrorCode::NoSuchRoom,
         "Room does not exist"},
        {"full", [](Client& c) { return c.joinRoom("Quiz:111"); }, ErrorCode::RoomFull,
         "Room is full"},
        {"closed", [](Client& c) { return c.joinRoom("Quiz:333"); }, ErrorCode::RoomClosed,
         "Room is closed"},
        {"name taken", [](Client& c) { return c.createRoom("Quiz:333", {}); }, ErrorCode::NameTaken,
         "A room with this name exists already"},
    };
    // Quiz:333 serves two cases: a closed room refuses joins but still holds its name.
    for (const Case& c : cases) {
        Peer& late = connectPeer(c.what);
        ASSERT_TRUE(c.request(late.client)) << c.what;
        ASSERT_TRUE(pumpUntil([&] { return !late.failures.empty(); })) << c.what;
        EXPECT_EQ(late.failures[0].first, c.code) << c.what;
        EXPECT_EQ(late.failures[0].second, c.message) << c.what;
        EXPECT_TRUE(late.client.isConnectedAndReady()) << "a failed join leaves the client ready";
    }
}

TEST_F(Matchmaking, RandomJoinSkipsFullClosedAndHiddenRoomsAndFillsTheOldestFirst) {
    const RoomOptions terms = publicRoom("10", "1");
    Peer& fullHost = connectPeer("full");
    Peer& filler = connectPeer("filler");
    Peer& closedHost = connectPeer("closed");
    Peer& hiddenHost = connectPeer("hidden");
    Peer& older = connectPeer("older");
    Peer& newer = connectPeer("newer");
    // All five have equal terms, and each is awaited before the next is created, which fixes their
    // age. The full, closed and hidden rooms are older than `older`, so a search that ignored
    // their state would pick one of them.
    for (Peer* host : {&fullHost, &closedHost, &hiddenHost, &older, &newer}) {
        ASSERT_TRUE(host->client.createRoom("", terms));
        ASSERT_TRUE(pumpUntil([&] { return host->client.inRoom(); }));
    }
    ASSERT_TRUE(filler.client.joinRoom(fullHost.client.room()->name));
    ASSERT_TRUE(closedHost.client.setRoomOpen(false));
    ASSERT_TRUE(hiddenHost.client.setRoomVisible(false));
    // Until all three changes have taken effect, the search could still be given one of these
    // rooms.
    ASSERT_TRUE(pumpUntil([&] {
        return filler.client.inRoom() && !closedHost.client.room()->isOpen &&
               !hiddenHost.client.room()->isVisible;
    }));

    Peer& searcher = connectPeer("searcher");
    ASSERT_TRUE(searcher.client.joinRandomRoom({{"bet", "10"}, {"over", "1"}}));
    ASSERT_TRUE(pumpUntil([&] { return searcher.client.inRoom(); }));
    EXPECT_EQ(searcher.client.room()->name, older.client.room()->name);
}

TEST_F(Matchmaking, MasterMayRetuneTheListing) {
    Peer& host = connectPeer("host");
    Peer& guest = connectPeer("guest");
    ASSERT_TRUE(host.client.createRoom("", publicRoom("10", "1")));
    ASSERT_TRUE(pumpUntil([&] { return host.client.inRoom(); }));
    // Only "bet" is given; "over" keeps its value, as the search for "20" and "1" shows further
    // down.
    ASSERT_TRUE(host.client.setRoomProperties({{"bet", "20"}}));
    ASSERT_TRUE(pumpUntil([&] { return !host.roomChanges.empty(); }));
    EXPECT_EQ(host.client.room()->customProperties.at("bet"), "20");

    ASSERT_TRUE(guest.client.joinRandomRoom({{"bet", "10"}, {"over", "1"}}));
    ASSERT_TRUE(pumpUntil([&] { return !guest.failures.empty(); }));
    ASSERT_TRUE(guest.client.joinRandomRoom({{"bet", "20"}, {"over", "1"}}));
    ASSERT_TRUE(pumpUntil([&] { return guest.client.inRoom(); }));
    // False comes back at once, without a wait: the client itself checks for being master.
    EXPECT_FALSE(guest.client.setRoomProperties({{"bet", "0"}}))
        << "only the master changes the room";
}

TEST_F(Matchmaking, LeavingFreesTheSeatAndTheLastOneOutRemovesTheRoom) {
    Peer& host = connectPeer("host");
    Peer& guest = connectPeer("guest");
    ASSERT_TRUE(host.client.createRoom("Pogwick:555", {true, true, 2, {}, {}}));
    ASSERT_TRUE(pumpUntil([&] { return host.client.inRoom(); }));
    ASSERT_TRUE(guest.client.joinRoom("Pogwick:555"));
    ASSERT_TRUE(pumpUntil([&] { return guest.client.inRoom(); }));
    ASSERT_TRUE(guest.client.leaveRoom());
    ASSERT_TRUE(pumpUntil([&] { return guest.saw("left") && !host.leftPlayers.empty(); }));
    EXPECT_TRUE(guest.client.isConnectedAndReady());
    EXPECT_EQ(guest.client.room(), nullptr);

    ASSERT_TRUE(guest.client.joinRoom("Pogwick:555"));
    ASSERT_TRUE(pumpUntil([&] { return guest.client.inRoom(); }));
    // The host was 1 and the guest 2, so coming back gives 3.
    EXPECT_EQ(guest.actor(), 3) << "actor numbers are not reused";
    ASSERT_TRUE(host.client.leaveRoom());
    ASSERT_TRUE(guest.client.leaveRoom());
    // guest.saw("left") has been true since the first leave, so its readiness is awaited to know
    // the second is done.
    ASSERT_TRUE(pumpUntil([&] { return host.saw("left") && guest.client.isConnectedAndReady(); }));
    ASSERT_TRUE(guest.client.createRoom("Pogwick:555", {}));
    ASSERT_TRUE(pumpUntil([&] { return guest.client.inRoom(); }));
    // The guest only joined before, so "created" must come from this request; with the old room
    // still there the name would be taken.
    EXPECT_TRUE(guest.saw("created")) << "the old room is gone, its name is free";
}

}  // namespace
}  // namespace relay::testing
