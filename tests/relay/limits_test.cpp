// What one client or one address may take of the relay: lobbies, connections, property
// memory and room seats are bounded, and the server keeps serving everyone else.
#include "tests/relay/relay_fixture.h"

namespace relay::testing {
namespace {

// Runs the relay with small limits so that a handful of clients reaches each one, then checks who
// is refused, with what reason, and who is still served. Raw connections send chosen messages and
// collect the server's replies, while Peers go through the client and so cover its side too.
// Limits caps counts and ByteBudgets caps stored bytes; each hands its options to RelayTest on
// construction. Nothing is assumed to have happened until pumpUntil has seen it, so a step that
// depends on the server's state waits for that state first.
ServerOptions tightServer() {
    ServerOptions options = quietServer();
    options.maxLobbiesPerAddress = 3;
    options.maxConnectionsPerAddress = 8;
    options.maxConnections = 12;
    options.maxRoomMembers = 3;
    return options;
}

class Limits : public RelayTest {
protected:
    Limits() : RelayTest(tightServer()) {}

    // The server's messages to a raw connection once it has answered `count` of them or
    // closed it.
    std::vector<Message> answers(RawConnection& raw, size_t count) {
        // A closed connection ends the wait as well, so the result may be shorter than `count`,
        // and callers check its size or use at(). This is EXPECT because the ASSERT macros need a
        // function that returns void.
        EXPECT_TRUE(
            pumpUntil([&] { return raw.closedByServer() || raw.messages().size() >= count; }));
        return raw.messages();
    }
    // True only if the server closed the connection and its very last message was a Goodbye with
    // exactly this reason. An OperationFailed, or a close without a word, does not count.
    bool refusedWith(RawConnection& raw, const std::string& reason) {
        if (!pumpUntil([&] { return raw.closedByServer(); })) return false;
        const std::vector<Message> all = raw.messages();
        // back() on an empty vector is undefined, and a connection can be closed before any
        // message has come.
        auto* bye = all.empty() ? nullptr : std::get_if<msg::Goodbye>(&all.back());
        return bye && bye->reason == reason;
    }
};

TEST_F(Limits, LobbiesAreBoundedPerAddressAndFreedWhenEmpty) {
    // Holding the connections keeps their lobbies occupied. Each hello names a different version,
    // so three of them use up the three lobbies an address may have.
    std::vector<std::unique_ptr<RawConnection>> made;
    for (int i = 0; i < 3; ++i) {
        made.push_back(std::make_unique<RawConnection>(port_));
        made.back()->send(msg::Hello{"made-up " + std::to_string(i)});
        ASSERT_EQ(answers(*made.back(), 1).size(), 1u) << "welcome " << i;
    }
    RawConnection fourth(port_);
    fourth.send(msg::Hello{"made-up 3"});
    EXPECT_TRUE(refusedWith(fourth, "too many application versions"));
    // Sends the very version the fourth connection was refused for, so only the source address
    // differs between the two outcomes.
    RawConnection elsewhere(port_, 0, "127.0.0.2");
    elsewhere.send(msg::Hello{"made-up 3"});
    EXPECT_TRUE(std::holds_alternative<msg::Welcome>(answers(elsewhere, 1).at(0)))
        << "another address is not held back";

    made.clear();  // their lobbies are empty now and go
    // The server learns of the closed connections in its own time, so an early attempt may still
    // be refused. Every pass opens a new connection, since a refused one is closed and can't be
    // used again.
    ASSERT_TRUE(pumpUntil([&] {
        RawConnection again(port_);
        again.send(msg::Hello{"real 1.0"});
        const std::vector<Message> all = answers(again, 1);
        // A refused attempt is also answered, with a Goodbye, so the type of the message decides
        // and not its mere arrival.
        return !all.empty() && std::holds_alternative<msg::Welcome>(all[0]);
    }));
}

TEST_F(Limits, ConnectionsAreCappedPerAddressAndInAll) {
    // All of these use one version, so the limit on lobbies stays out of the way and only
    // connections are counted.
    std::vector<std::unique_ptr<RawConnection>> open;
    for (int i = 0; i < 8; ++i) {
        open.push_back(std::make_unique<RawConnection>(port_));
        open.back()->send(msg::Hello{"0.5"});
        ASSERT_EQ(answers(*open.back(), 1).size(), 1u);
    }
    RawConnection ninth(port_);
    EXPECT_TRUE(refusedWith(ninth, "too many connections"));
    // One connection from each of four other addresses brings the total to 8 + 4 = 12, the
    // server's maximum. The next address has none open yet, so its refusal can only come from the
    // total.
    for (const char* source : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}) {
        open.push_back(std::make_unique<RawConnection>(port_, 0, source));
        open.back()->send(msg::Hello{"0.5"});
        ASSERT_EQ(answers(*open.back(), 1).size(), 1u) << source;
    }
    RawConnection beyondAll(port_, 0, "127.0.0.6");
    EXPECT_TRUE(refusedWith(beyondAll, "too many connections"));
    EXPECT_TRUE(serverLogged("too many connections"));

    // The first entry belongs to the default source address, so its going lowers both counts, 8 to
    // 7 and 12 to 11. The new attempt comes from that same address and needs room under both
    // limits.
    open.erase(open.begin());  // a place comes free
    ASSERT_TRUE(pumpUntil([&] {
        RawConnection again(port_);
        again.send(msg::Hello{"0.5"});
        const std::vector<Message> all = answers(again, 1);
        return !all.empty() && std::holds_alternative<msg::Welcome>(all[0]);
    }));
}

TEST_F(Limits, PlayerPropertiesAreBoundedInBytesAndDrawOnTheMessageBudget) {
    RawConnection hoarder(port_);
    hoarder.send(msg::Hello{"0.5"});
    const std::string big(8 * 1024, 'p');
    hoarder.send(msg::SetPlayerProperties{{{"a", big}}});
    hoarder.send(msg::SetPlayerProperties{{{"b", big}}});  // 16 KiB + keys: too much
    // Three messages were sent but two answers are expected: the welcome, then the refusal of the
    // second change. The accepted change gets no answer of its own.
    const std::vector<Message> all = answers(hoarder, 2);
    ASSERT_EQ(all.size(), 2u);
    const auto* refused = std::get_if<msg::OperationFailed>(&all[1]);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->operation, Operation::SetProperties);
    EXPECT_EQ(refused->code, ErrorCode::InvalidRequest);

    RawConnection churner(port_);
    churner.send(msg::Hello{"0.5"});
    // Every change overwrites the same short key, so the stored bytes stay tiny and only the
    // number of messages can bring a refusal.
    for (int i = 0; i < 250; ++i)
        churner.send(msg::SetPlayerProperties{{{"n", std::to_string(i)}}});
    // A close also ends the wait, so that a server that cuts the client off fails at the check
    // below instead of after a long wait.
    ASSERT_TRUE(pumpUntil([&] {
        const std::vector<Message> got = churner.messages();
        return std::any_of(got.begin(), got.end(),
                           [](const Message& m) {
                               auto* failed = std::get_if<msg::OperationFailed>(&m);
                               return failed && failed->code == ErrorCode::TooManyAttempts;
                           }) ||
               churner.closedByServer();
    }));
    EXPECT_FALSE(churner.closedByServer()) << "refused, not cut off";
}

TEST_F(Limits, TheClientKeepsToTheSameBoundSoItsCopyMatchesTheRoom) {
    Peer& peer = connectPeer("bounded");
    // The value alone is as long as the bound, so the key "note" takes it over. Nothing is pumped
    // between this call and the checks, so it is the client that turns the change down, and the
    // properties it already had must stay.
    peer.client.setLocalPlayerProperties({{"note", std::string(kMaxPlayerBytes, 'n')}});
    EXPECT_FALSE(peer.client.localPlayer().customProperties.contains("note"));
    EXPECT_EQ(peer.client.localPlayer().customProperties.at("loginID"), "bounded");
}

TEST_F(Limits, RoomsHoldNoMoreThanTheirMaxPlayersNorTheServersMaximum) {
    struct Case {
        const char* what;
        uint8_t maxPlayers;
        // Seats that can be filled, the owner's included.
        int seated;
    };
    for (const Case& c : {Case{"the room's own", 2, 2}, Case{"the server's, asked none", 0, 3},
                          Case{"the server's, asked more", 200, 3}}) {
        SCOPED_TRACE(c.what);
        Peer& owner = connectPeer(std::string("owner-") + c.what);
        RoomOptions options;
        options.maxPlayers = c.maxPlayers;
        ASSERT_TRUE(owner.client.createRoom("", options));
        ASSERT_TRUE(pumpUntil([&] { return owner.client.inRoom(); }));
        std::vector<Peer*> joiners;
        // The owner already has a seat, so this many joiners is one too many. With `seated` 3,
        // joiners 1 and 2 get in and joiner 3 finds the room full.
        for (int i = 1; i <= c.seated; ++i) {
            Peer& joiner = connectPeer(std::string("joiner-") + std::to_string(i));
            // The room was created with an empty name, so the name to join by is read from the
            // owner's copy of the room.
            ASSERT_TRUE(joiner.client.joinRoom(owner.client.room()->name));
            // Each joiner is settled before the next one starts, which makes the last one the one
            // refused.
            ASSERT_TRUE(
                pumpUntil([&] { return joiner.client.inRoom() || !joiner.failures.empty(); }));
            joiners.push_back(&joiner);
        }
        EXPECT_TRUE(joiners.back()->failures.size() == 1 &&
                    joiners.back()->failures[0].first == ErrorCode::RoomFull);
        EXPECT_EQ(owner.client.room()->playerCount(), c.seated);
        // A request for 0 is echoed as 0 although three seats apply, since min(0, 3) is 0; 200
        // comes back as 3, and 2 stays 2.
        EXPECT_EQ(owner.client.room()->maxPlayers, std::min<int>(c.maxPlayers, 3))
            << "echoed as the room holds it";
        // The three cases use 3 + 4 + 4 = 11 clients, more than the 8 connections one address may
        // have, so they must not add up from case to case.
        for (Peer* joiner : joiners) kill(*joiner);
        kill(owner);
    }
}

// The first refusal a raw connection got, after its hello and whatever `setup` sent.
std::optional<msg::OperationFailed> refusalOf(const std::vector<Message>& all) {
    for (const Message& m : all) {
        // Other kinds of message, a Goodbye among them, are passed over, so an empty result means
        // only that no operation was refused.
        if (auto* failed = std::get_if<msg::OperationFailed>(&m)) return *failed;
    }
    return std::nullopt;
}

TEST_F(Limits, NamesKeysAndVersionsThatCannotBeShownOrComparedAreRefusedClearly) {
    // The first name needs its length, 8, because a NUL would end a C string early, and its
    // literal is split so that the 1 is not read as part of the octal escape. The rest hold an
    // escape sequence, a byte UTF-8 never uses, an overlong slash, a surrogate, a code point past
    // U+10FFFF, DEL and a C1 control.
    const std::string bad[] = {std::string("Zandor\0"
                                           "1",
                                           8),
                               "Zandor\x1b[2J",
                               "Zandor\xff",
                               "Zandor\xc0\xaf",
                               "Zandor\xed\xa0\x80",
                               "Zandor\xf4\x90\x80\x80",
                               "Zandor\x7f",
                               "Zandor\xc2\x85"};
    for (const std::string& name : bad) {
        for (bool create : {true, false}) {
            SCOPED_TRACE(::testing::PrintToString(name) + (create ? " create" : " join"));
            RawConnection raw(port_);
            raw.send(msg::Hello{"0.5"});
            if (create)
                raw.send(msg::CreateRoom{name, true, true, 2, {}, {}});
            else
                raw.send(msg::JoinRoom{name});
            const auto refused = refusalOf(answers(raw, 2));
            ASSERT_TRUE(refused.has_value());
            EXPECT_EQ(refused->code, ErrorCode::InvalidRequest);
            // No room has such a name, so a join would fail in any case. The text shows that the
            // name itself was turned down.
            EXPECT_NE(refused->message.find("without control characters"), std::string::npos);
        }
    }
    RawConnection fine(port_);
    fine.send(msg::Hello{"0.5"});
    fine.send(msg::CreateRoom{"Zandor:\u0939\u093f", true, true, 2, {}, {}});
    EXPECT_TRUE(std::holds_alternative<msg::JoinedRoom>(answers(fine, 2).at(1))) << "Hindi is text";

    const std::vector<std::pair<const char*, Message>> emptyKeys = {
        {"create", msg::CreateRoom{"", true, true, 2, {{"", "x"}}, {}}},
        {"player", msg::SetPlayerProperties{{{"", "x"}}}},
    };
    for (const auto& [what, request] : emptyKeys) {
        RawConnection raw(port_);
        raw.send(msg::Hello{"0.5"});
        raw.send(request);
        const auto refused = refusalOf(answers(raw, 2));
        ASSERT_TRUE(refused.has_value()) << what;
        EXPECT_EQ(refused->message, "Property keys may not be empty") << what;
    }
    // Room properties can be set only from inside a room, so this case needs a client that has
    // created one.
    Peer& master = connectPeer("master");
    ASSERT_TRUE(master.client.createRoom("", {}));
    ASSERT_TRUE(pumpUntil([&] { return master.client.inRoom(); }));
    // The client accepts the empty key and returns true; the refusal comes later, from the server.
    ASSERT_TRUE(master.client.setRoomProperties({{"", "x"}}));
    ASSERT_TRUE(pumpUntil([&] { return !master.refusals.empty(); }));
    EXPECT_EQ(master.refusals[0], std::pair(Operation::SetProperties, ErrorCode::InvalidRequest));

    // A bad version ends the connection with a Goodbye, unlike a bad name or key, which is
    // answered with an OperationFailed.
    for (const std::string version : {"", "0.5\n", "0.5\xff"}) {
        RawConnection raw(port_);
        raw.send(msg::Hello{version});
        EXPECT_TRUE(refusedWith(raw, "invalid application version"))
            << ::testing::PrintToString(version);
    }
}

TEST_F(Limits, RoomMessagesOutsideARoomAreAnsweredNotIgnored) {
    const std::vector<std::pair<Message, Operation>> cases = {
        {msg::RaiseEvent{1, Receivers::Others, true, {"x"}}, Operation::RaiseEvent},
        {msg::RemoteCall{1, "Hit", {}}, Operation::RemoteCall},
        {msg::Instantiate{"Player", {}, {}}, Operation::Instantiate},
        {msg::LoadScene{"swipecricketGame"}, Operation::LoadScene},
        {msg::SetRoomProperties{{{"bet", "10"}}}, Operation::SetProperties},
        {msg::SetRoomFlags{false, false}, Operation::SetProperties},
    };
    RawConnection raw(port_);
    raw.send(msg::Hello{"0.5"});
    for (const auto& [request, operation] : cases) raw.send(request);
    // Comes after the reliable requests, and no answer to it is counted below.
    raw.send(msg::RaiseEvent{1, Receivers::Others, false, {"unreliable: may go unanswered"}});
    // The Pong marks the end of the answers: once it is here, everything sent before it has been
    // dealt with. The total is one welcome, six refusals and the Pong, 8 in all.
    raw.send(msg::Ping{});
    const std::vector<Message> all = answers(raw, cases.size() + 2);
    ASSERT_EQ(all.size(), cases.size() + 2);
    for (size_t i = 0; i < cases.size(); ++i) {
        // Answers come in the order of the requests, shifted by one because the welcome is first.
        const auto* refused = std::get_if<msg::OperationFailed>(&all[i + 1]);
        ASSERT_NE(refused, nullptr) << i;
        EXPECT_EQ(refused->operation, cases[i].second) << i;
        EXPECT_EQ(refused->code, ErrorCode::NotAllowed) << i;
        EXPECT_EQ(refused->message, "Not in a room") << i;
    }
    EXPECT_TRUE(std::holds_alternative<msg::Pong>(all.back()));
}

ServerOptions smallBudgets() {
    ServerOptions options = quietServer();
    // The two budgets are chosen to be reached separately: three rooms of 4000 bytes make 12,000,
    // within the address's 12,288, while each stays under its own 4096.
    options.maxRoomBytes = 4096;
    options.maxBytesPerAddress = 12 * 1024;
    return options;
}

class ByteBudgets : public RelayTest {
protected:
    ByteBudgets() : RelayTest(smallBudgets()) {}

    // Says hello and asks for a room whose one property has a value of `bytes` bytes, its key
    // coming on top. Returns the refusal, or nothing if there was none. Use it once for each
    // connection, as it sends the hello itself.
    std::optional<msg::OperationFailed> create(RawConnection& raw, size_t bytes) {
        raw.send(msg::Hello{"0.5"});
        raw.send(msg::CreateRoom{"", true, true, 2, {{"p", std::string(bytes, 'p')}}, {}});
        EXPECT_TRUE(pumpUntil([&] { return raw.closedByServer() || raw.messages().size() >= 2; }));
        return refusalOf(raw.messages());
    }
};

TEST_F(ByteBudgets, ARoomKeepsNoMoreThanItsBudgetInPropertiesAndObjects) {
    RawConnection tooBig(port_);
    // The value alone fills the 4096 bytes, so the key "p" takes the room over its budget.
    const auto refused = create(tooBig, 4096);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->message, "Room properties beyond 4096 bytes");

    Peer& master = connectPeer("master");
    ASSERT_TRUE(master.client.createRoom("", {true, true, 2, {{"bet", "10"}}, {}}));
    ASSERT_TRUE(pumpUntil([&] { return master.client.inRoom(); }));
    ASSERT_TRUE(master.client.setRoomProperties({{"big", std::string(4100, 'b')}}));
    const std::string name(1000, 'o');  // a little more than 1 KB an object
    // Each call returns true because the client only sends the request. Three objects fit beside
    // the small "bet" property; a fourth would pass 4096 bytes.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(master.client.instantiate(name, {}, {}));
    // One refused property change and five of the eight objects make six refusals, in the order of
    // the requests, so the property's comes first.
    ASSERT_TRUE(pumpUntil([&] { return master.refusals.size() == 6; }));
    EXPECT_EQ(master.refusals[0], std::pair(Operation::SetProperties, ErrorCode::InvalidRequest));
    EXPECT_EQ(master.refusals[5], std::pair(Operation::Instantiate, ErrorCode::InvalidRequest));
    EXPECT_EQ(master.instantiated.size(), 3u);
    EXPECT_FALSE(master.client.room()->customProperties.contains("big"));
}

TEST_F(ByteBudgets, OneAddressKeepsNoMoreThanItsBudgetAndOthersAreNotHeldBack) {
    std::vector<std::unique_ptr<RawConnection>> rooms;
    for (int i = 0; i < 3; ++i) {
        rooms.push_back(std::make_unique<RawConnection>(port_, 0, "127.0.0.2"));
        ASSERT_FALSE(create(*rooms.back(), 4000).has_value()) << i;
    }
    RawConnection fourth(port_, 0, "127.0.0.2");
    // Would bring the address to 16,000 bytes. The room itself is within its own budget, so the
    // refusal can only be the address's.
    const auto refused = create(fourth, 4000);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->message, "Too much kept for this address");
    RawConnection elsewhere(port_, 0, "127.0.0.3");
    EXPECT_FALSE(create(elsewhere, 4000).has_value());

    rooms.clear();  // their rooms go, and their bytes with them
    // Tried anew on a fresh connection each time, because the bytes are released only once the
    // server has noticed that the old connections are gone.
    ASSERT_TRUE(pumpUntil([&] {
        RawConnection again(port_, 0, "127.0.0.2");
        return !create(again, 4000).has_value();
    }));
}

// More than the loop's read buffer arrives at once: all of it is handled, none left waiting
// for input that would announce it.
TEST_F(Limits, ABurstLargerThanOneReadIsAnsweredWhole) {
    RawConnection raw(port_);
    Bytes burst = encodeFrame(msg::Hello{"0.5"}).value();
    const Bytes ping = encodeFrame(msg::Ping{}).value();
    // A ping frame is 6 bytes, four of length, then version and tag, so this makes 16,000 x 6 =
    // 96,000 bytes.
    constexpr size_t kPings = 16'000;  // 96 KB
    for (size_t i = 0; i < kPings; ++i) burst.insert(burst.end(), ping.begin(), ping.end());
    // Hello and pings go out as one buffer, with nothing sent afterwards that could wake the
    // server again.
    raw.send(burst);
    ASSERT_TRUE(pumpUntil([&] {
        raw.closedByServer();
        return raw.messages().size() == kPings + 1;
    }));
}

}  // namespace
}  // namespace relay::testing
