// A server under bad input keeps serving everyone else.
#include <random>

#include "tests/relay/relay_fixture.h"

namespace relay::testing {
namespace {

// The message rate is set so high that no test here meets it by accident. Failed joins refill at a
// millionth per second, so a burst of 3 is in effect all an address gets in a whole test. The idle
// timeout of one second is short enough for a test to wait out.
ServerOptions hostileServer() {
    ServerOptions options = quietServer();
    options.idleTimeout = std::chrono::milliseconds(1000);
    options.lagBytes = 16 * 1024;
    options.maxQueuedBytes = 64 * 1024;
    options.messagesPerSecond = 1e6;
    options.messageBurst = 1e6;
    options.failedJoinsPerSecond = 1e-6;
    options.failedJoinBurst = 3;
    return options;
}

class Hostile : public RelayTest {
protected:
    Hostile() : RelayTest(hostileServer()) {}

    // A heartbeat every 0.05 s gives about twenty within the one-second idle timeout, so these
    // peers outlast the waits that drop a silent connection.
    Peer& keptAlive(const std::string& login) {
        ClientOptions options;
        options.heartbeatSeconds = 0.05;
        return connectPeer(login, "0.5", options);
    }

    // The match goes on: one more exchange in both directions arrives intact.
    void expectMatchGoesOn(Peer& a, Peer& b) {
        // Counting from the present size lets a test call this after each offender. The two new
        // events are a's and b's own, which comes back to its sender.
        const size_t before = b.events.size();
        ASSERT_TRUE(a.client.raiseEvent(0, {"a", "still here"}));
        ASSERT_TRUE(b.client.raiseEvent(0, {"b", "me too"}));
        ASSERT_TRUE(pumpUntil([&] { return b.events.size() == before + 2; }));
        EXPECT_TRUE(a.client.inRoom());
        EXPECT_TRUE(b.client.inRoom());
    }
};

// Big-endian, highest byte first: a length of 300 becomes 0, 0, 1, 44.
Bytes lengthPrefix(uint32_t length) {
    return {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
            static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
}

TEST_F(Hostile, GarbageAndOversizedFramesCloseOnlyTheOffender) {
    Peer& a = keptAlive("a");
    Peer& b = keptAlive("b");
    meet(a, {&b});

    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(7);
    Bytes noise(4096);
    for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());
    // The two bytes of the body are the protocol version and the message tag. Here the version is
    // right and only the tag is unknown; the next frame has a wrong version instead.
    Bytes unknownTag = lengthPrefix(2);
    unknownTag.insert(unknownTag.end(), {kProtocolVersion, 0xEE});
    Bytes oldVersion = lengthPrefix(2);
    oldVersion.insert(oldVersion.end(), {0, 0});

    // Each entry's pieces go out in order on one connection. The oversized frame announces one
    // byte too many but sends only 1024, so the server has to refuse it on the prefix alone. Where
    // a valid hello comes first, the refusal must be for the second message and not for a missing
    // hello.
    std::vector<std::pair<const char*, std::vector<Bytes>>> offenders = {
        {"random bytes", {noise}},
        {"oversized frame", {lengthPrefix(kMaxFrameBytes + 1), Bytes(1024, 'x')}},
        {"unknown tag", {encodeFrame(msg::Hello{"0.5"}).value(), unknownTag}},
        {"other protocol version", {oldVersion}},
        {"no hello", {encodeFrame(msg::JoinRandomRoom{}).value()}},
        {"server's own message",
         {encodeFrame(msg::Hello{"0.5"}).value(), encodeFrame(msg::Welcome{}).value()}},
    };
    for (const auto& [what, sends] : offenders) {
        RawConnection raw(port_);
        ASSERT_TRUE(raw.connected());
        for (const Bytes& bytes : sends) raw.send(bytes);
        ASSERT_TRUE(pumpUntil([&] { return raw.closedByServer(); })) << what;
        expectMatchGoesOn(a, b);
    }
    EXPECT_TRUE(serverLogged("invalid frame"));
    EXPECT_TRUE(serverLogged("expected a hello first"));
}

TEST_F(Hostile, MadeUpAppVersionsCannotGrowTheServerWithoutBound) {
    Peer& a = keptAlive("a");  // one lobby exists already
    // Holding the connections here keeps them open until the test ends, so the 300 versions are
    // present together.
    std::vector<std::unique_ptr<RawConnection>> versions;
    for (int i = 0; i < 300; ++i) {
        versions.push_back(std::make_unique<RawConnection>(port_));
        versions.back()->send(msg::Hello{"made-up " + std::to_string(i)});
    }
    ASSERT_TRUE(pumpUntil([&] { return serverLogged("too many application versions"); }));
    // This peer uses version "0.5", as the first one does, so it needs no new lobby and the full
    // table does not stop it.
    Peer& b = keptAlive("b");
    meet(a, {&b});
    expectMatchGoesOn(a, b);
}

TEST_F(Hostile, InventedVersionsFromFewAddressesCannotLockOutANewRealOne) {
    std::vector<std::unique_ptr<RawConnection>> versions;
    for (int address = 2; address < 18; ++address) {
        const std::string source = "127.0.0." + std::to_string(address);
        for (int i = 0; i < 16; ++i) {
            versions.push_back(std::make_unique<RawConnection>(port_, 0, source.c_str()));
            versions.back()->send(msg::Hello{source + " made-up " + std::to_string(i)});
        }
    }
    ASSERT_TRUE(pumpUntil([&] {
        return std::all_of(versions.begin(), versions.end(), [](auto& raw) {
            // Called for what it reads from the socket; the answer is ignored, since a refused
            // connection counts as answered too.
            raw->closedByServer();
            return !raw->messages().empty();
        });
    }));
    // True only if the first message back is a Welcome. The wait also ends when the server closes,
    // so a refusal does not have to run into the time limit.
    auto welcomed = [&](const char* source, const std::string& version) {
        RawConnection raw(port_, 0, source);
        raw.send(msg::Hello{version});
        pumpUntil([&] { return raw.closedByServer() || !raw.messages().empty(); });
        return !raw.messages().empty() && std::holds_alternative<msg::Welcome>(raw.messages()[0]);
    };
    EXPECT_FALSE(welcomed("127.0.0.2", "one more made-up")) << "the table is full for them";
    EXPECT_TRUE(welcomed("127.0.0.40", "2.0")) << "a new real version still comes in";
}

TEST_F(Hostile, SilentAndHalfSentConnectionsAreDropped) {
    Peer& a = keptAlive("a");
    Peer& b = keptAlive("b");
    meet(a, {&b});
    RawConnection silent(port_);
    RawConnection halfFrame(port_);
    Bytes hello = encodeFrame(msg::Hello{"0.5"}).value();
    // One byte short of a whole hello, so the frame never completes and the connection must not
    // count as alive for having sent something.
    halfFrame.send(std::span<const uint8_t>(hello).first(hello.size() - 1));
    // Goes past the one-second idle timeout in small steps, which leaves a and b room to send
    // their heartbeats in between.
    passTime(1.5, 0.05);
    ASSERT_TRUE(pumpUntil([&] { return silent.closedByServer() && halfFrame.closedByServer(); }));
    expectMatchGoesOn(a, b);
}

TEST_F(Hostile, AMemberThatNeverReadsIsCutOffWhileTheOthersPlay) {
    Peer& a = keptAlive("a");
    Peer& b = keptAlive("b");
    meet(a, {&b});
    RawConnection stuck(port_, 4096);
    stuck.send(msg::Hello{"0.5"});
    stuck.send(msg::JoinRoom{a.client.room()->name});
    ASSERT_TRUE(pumpUntil([&] { return a.entered.size() == 1; }));

    const std::string bulk(4000, 'z');
    // Counts accepted events only. A raise that is turned down is tried again with the same
    // number, so the numbers sent run from 0 without gaps.
    int sent = 0;
    ASSERT_TRUE(pumpUntil(
        [&] {
            // The pings keep the idle timeout from dropping this connection, so that its unread
            // data is what ends it.
            stuck.send(msg::Ping{});  // alive, just not reading
            if (a.client.raiseEvent(0, {"a", std::to_string(sent), bulk})) ++sent;
            return a.leftPlayers.size() == 1;
        },
        20000));
    EXPECT_TRUE(serverLogged("too slow to read"));
    // The payload numbers show that b got each accepted event once and in order, although another
    // member of the room was cut off meanwhile.
    ASSERT_TRUE(pumpUntil([&] { return b.events.size() == static_cast<size_t>(sent); }));
    for (int i = 0; i < sent; ++i) ASSERT_EQ(b.events[i].payload[1], std::to_string(i));
    expectMatchGoesOn(a, b);
}

// The answer a raw connection got to its join by name.
std::optional<ErrorCode> joinAnswer(RawConnection& raw) {
    // The first message that answers a join decides, and others such as the Welcome are passed
    // over. An empty result means the join succeeded.
    for (const Message& m : raw.messages()) {
        if (std::holds_alternative<msg::JoinedRoom>(m)) return std::nullopt;
        if (auto* failed = std::get_if<msg::OperationFailed>(&m)) return failed->code;
    }
    ADD_FAILURE() << "no answer";
    // No test here expects this code, so a missing answer cannot pass for an expected one.
    return ErrorCode::InvalidRequest;
}

class Guessing : public RelayTest {
protected:
    explicit Guessing(ServerOptions options = hostileServer()) : RelayTest(std::move(options)) {}

    // Tries one private code from `source`, on a new connection each time as a sweeping
    // guesser would.
    std::optional<ErrorCode> guess(const std::string& code, const char* source) {
        RawConnection raw(port_, 0, source);
        raw.send(msg::Hello{"0.5"});
        raw.send(msg::JoinRoom{code});
        // Two messages are due, the Welcome and the answer to the join. closedByServer() is called
        // only to read what has arrived.
        EXPECT_TRUE(pumpUntil([&] {
            raw.closedByServer();
            return raw.messages().size() >= 2;
        }));
        return joinAnswer(raw);
    }

    void hostRoom(const std::string& code) {
        Peer& host = connectPeer("host");
        ASSERT_TRUE(host.client.createRoom(code, {}));
        ASSERT_TRUE(pumpUntil([&] { return host.client.inRoom(); }));
    }
};

TEST_F(Guessing, FailedNamedJoinsAreThrottledPerSourceAddressAcrossConnections) {
    hostRoom("Zandor:444");
    // Three misses use up the burst of 3, so the fourth try is refused even though its code is
    // right.
    for (const char* code : {"Zandor:111", "Zandor:112", "Zandor:113"}) {
        EXPECT_EQ(guess(code, "127.0.0.2"), ErrorCode::NoSuchRoom);
    }
    EXPECT_EQ(guess("Zandor:444", "127.0.0.2"), ErrorCode::TooManyAttempts)
        << "a new connection does not reset the budget";
    EXPECT_EQ(guess("Zandor:444", "127.0.0.3"), std::nullopt) << "another address still joins";
}

ServerOptions lobbyBudget() {
    ServerOptions options = hostileServer();
    // Raised far above what the test uses, so that only the lobby's shared budget of 4 can run
    // out.
    options.failedJoinBurst = 100;
    options.lobbyFailedJoinsPerSecond = 1e-6;
    options.lobbyFailedJoinBurst = 4;
    return options;
}

class LobbyGuessing : public Guessing {
protected:
    LobbyGuessing() : Guessing(lobbyBudget()) {}
};

TEST_F(LobbyGuessing, ASweepFromManyAddressesNeverKeepsOutAFriendWithTheCode) {
    hostRoom("Zandor:444");
    const char* sweepers[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
    // One miss from each of four addresses spends the lobby's 4 while each address is still far
    // below its own 100.
    for (const char* source : sweepers)
        EXPECT_EQ(guess("Zandor:111", source), ErrorCode::NoSuchRoom);
    // The lobby's budget is spent: addresses that failed are held back, right code or not, so
    // that the answer tells them nothing.
    for (const char* code : {"Zandor:112", "Zandor:444"})
        EXPECT_EQ(guess(code, "127.0.0.2"), ErrorCode::TooManyAttempts) << code;
    EXPECT_TRUE(serverLogged("throttled after repeated failed joins"));
    // This address has not failed before, so the spent lobby budget does not hold it back.
    EXPECT_EQ(guess("Zandor:444", "127.0.0.6"), std::nullopt) << "the friend gets in";
}

// Rejoin names a room as a join by name does: probing codes with it meets the same budget, and
// a room that exists answers as one that does not to anyone without the seat's token.
class RejoinProbing : public Guessing {
protected:
    // Returns the raw bytes that follow the Welcome, so that two answers can be compared exactly,
    // message text included. The token is made up and fits no seat.
    Bytes probe(const std::string& code, const char* source) {
        RawConnection raw(port_, 0, source);
        raw.send(msg::Hello{"0.5"});
        raw.send(msg::KeepSeats{});
        raw.send(msg::Rejoin{code, 1, "0123456789abcdef0123456789abcdef"});
        EXPECT_TRUE(pumpUntil([&] {
            raw.closedByServer();
            return raw.messages().size() >= 2;
        }));
        const Bytes welcome = encodeFrame(msg::Welcome{}).value();
        return Bytes(raw.received().begin() + welcome.size(), raw.received().end());
    }
};

TEST_F(RejoinProbing, AnExistingRoomAndAMissingOneAnswerAlikeAndProbesMeetTheBudget) {
    hostRoom("Zandor:444");
    const Bytes missing = probe("Zandor:111", "127.0.0.2");
    // A second address makes this a first failure as well, so a difference in the bytes could come
    // only from the room and not from the budget.
    EXPECT_EQ(probe("Zandor:444", "127.0.0.3"), missing) << "the room's existence is not told";
    const Bytes noSuchRoom =
        encodeFrame(
            msg::OperationFailed{Operation::Rejoin, ErrorCode::NoSuchRoom, "Room does not exist"})
            .value();
    EXPECT_EQ(missing, noSuchRoom);

    probe("Zandor:112", "127.0.0.2");
    probe("Zandor:113", "127.0.0.2");  // the third failure spends the address's budget
    const Bytes spent = probe("Zandor:444", "127.0.0.2");
    const Bytes refused =
        encodeFrame(msg::OperationFailed{Operation::Rejoin, ErrorCode::TooManyAttempts,
                                         "Too many failed attempts, try again later"})
            .value();
    EXPECT_EQ(spent, refused);
    EXPECT_EQ(guess("Zandor:444", "127.0.0.2"), ErrorCode::TooManyAttempts)
        << "rejoins and joins by name share the budget";
}

TEST_F(RejoinProbing, AValidTokenRejoinsWhateverItsAddressGuessed) {
    ClientOptions options = rejoining();
    options.heartbeatSeconds = 0.05;
    Peer& host = connectPeer("host", "0.5", options);
    Peer& guest = connectPeer("guest", "0.5", options);
    meet(host, {&guest});
    // The probes use the address the guest itself connects from, so its budget is spent before it
    // has to rejoin.
    for (const char* code : {"Zandor:111", "Zandor:112", "Zandor:113"}) probe(code, "127.0.0.1");
    ASSERT_EQ(guess("Zandor:114", "127.0.0.1"), ErrorCode::TooManyAttempts) << "spent";

    // An unserviced client sends no heartbeats, so the relay sees the guest fall silent while the
    // host stays.
    guest.serviced = false;
    passTime(1.5, 0.05);  // past the relay's idle timeout: it keeps the seat
    ASSERT_TRUE(pumpUntil([&] { return serverLogged("keeps the seat"); }));
    guest.serviced = true;
    ASSERT_TRUE(pumpUntil([&] { return guest.saw("rejoined"); }));
    // The host was never told that the guest left, so the seat was held throughout and not given
    // up and taken again.
    EXPECT_TRUE(host.leftPlayers.empty());
}

// A sweep of failed joins writes a line per interval and kind, with a count, not one per try.
TEST_F(Guessing, RefusalsAreLoggedOncePerIntervalWithACount) {
    hostRoom("Zandor:444");
    for (int i = 0; i < 3; ++i) guess("Zandor:11" + std::to_string(i), "127.0.0.2");
    // Taken after the three misses that spend the budget, so their own log lines are not counted.
    const size_t before = serverLogLines();
    for (int i = 0; i < 200; ++i) guess("Zandor:444", "127.0.0.2");
    EXPECT_LE(serverLogLines() - before, 3u) << "a throttled line and a closed line at most";
    // Moves past the logging interval. Of the 200 refusals the first wrote a line and 199 were
    // only counted, so the next refusal reports those 199.
    clock_.advance(11);
    guess("Zandor:444", "127.0.0.2");
    EXPECT_TRUE(
        serverLogged("throttled after repeated failed joins (and 199 more since the last)"));
}

constexpr int kBurst = 20;

// The rate refills almost nothing during a test, so each connection has in effect kBurst messages
// in all.
ServerOptions slowRate() {
    ServerOptions options = quietServer();
    options.messagesPerSecond = 1e-6;
    options.messageBurst = kBurst;
    return options;
}

class Flood : public RelayTest {
protected:
    Flood() : RelayTest(slowRate()) {}
};

TEST_F(Flood, EventsBeyondTheRateAreRefusedToTheSenderWhoStays) {
    Peer& flooder = connectPeer("flooder");
    Peer& victim = connectPeer("victim");
    meet(flooder, {&victim});
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(flooder.client.raiseEvent(0, {"flooder"}));
    // That leaves 20 - 3 = 17 events for the victim, and the other 83 of the 100 come back as
    // refusals.
    const size_t allowed = kBurst - 3;  // the nick name, the properties and the room took one each
    ASSERT_TRUE(pumpUntil([&] {
        return victim.events.size() == allowed && flooder.refusals.size() == 100 - allowed;
    }));
    // The condition is never true, so this pumps up to its limit and gives a surplus event the
    // chance to show up.
    pumpUntil([] { return false; }, 20);
    EXPECT_EQ(victim.events.size(), allowed);
    for (const auto& [operation, code] : flooder.refusals) {
        EXPECT_EQ(operation, Operation::RaiseEvent);
        EXPECT_EQ(code, ErrorCode::TooManyAttempts);
    }
    // The 83 refusals together write a single line to the server's log.
    EXPECT_EQ(serverLogLines("exceeds the message rate"), 1u);
    EXPECT_TRUE(flooder.client.inRoom());

    // An unreliable event may be dropped, and is, without a word.
    ASSERT_TRUE(flooder.client.raiseEvent(0, {"flooder"}, {Receivers::Others, false}));
    pumpUntil([] { return false; }, 20);
    EXPECT_EQ(flooder.refusals.size(), 100 - allowed);

    // Matchmaking draws on the same budget and is refused outright, never left unanswered.
    ASSERT_TRUE(flooder.client.leaveRoom());
    // Leaving still works with the budget spent. The join that follows does not, and its refusal
    // arrives in failures, not in refusals as for events.
    ASSERT_TRUE(pumpUntil([&] { return flooder.client.isConnectedAndReady(); }));
    ASSERT_TRUE(flooder.client.joinRandomRoom({}));
    ASSERT_TRUE(pumpUntil([&] { return !flooder.failures.empty(); }));
    EXPECT_EQ(flooder.failures[0].first, ErrorCode::TooManyAttempts);
}

}  // namespace
}  // namespace relay::testing
