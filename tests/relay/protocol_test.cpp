// Codec round trips, the bounds that protect the server from malformed input, and the outbox.
#include <gtest/gtest.h>

#include "relay/protocol/protocol.h"

namespace relay {
namespace {

// Checks the wire format without a server or a socket: messages are encoded to frames and decoded
// again, hand-made bytes are fed to the decoder and the frame reader, and the outbox and the text
// check are tried on their own. A frame is a length header followed by a body of version, tag and
// fields. frameOf builds a whole frame, which FrameReader takes as it is, while decodeBody wants
// the header cut off first by bodyOf.
Bytes frameOf(const Message& message) {
    Result<Bytes> frame = encodeFrame(message);
    EXPECT_TRUE(frame) << frame.error();
    // A failed encoding has been reported by now; the empty result spares a call to value() on an
    // error.
    return frame ? frame.value() : Bytes{};
}

// Returns a view into `frame`, not a copy, so the frame must outlive it and must be at least as
// long as the header.
std::span<const uint8_t> bodyOf(const Bytes& frame) {
    return std::span<const uint8_t>(frame).subspan(kFrameHeaderBytes);
}

TEST(Codec, EveryMessageSurvivesARoundTrip) {
    const msg::Actor actor{3, "Asha", {{"loginID", "u-17"}, {"playerName", "Asha"}}};
    const msg::Object object{7, 3, "cricketRPCPlayer", {1.5f, -2, 0}, {0, 0.7071f, 0, 0.7071f}};
    const std::vector<Message> messages = {
        msg::Hello{"0.5"},
        msg::SetNickName{"Asha"},
        msg::SetPlayerProperties{{{"loginID", "u-17"}}},
        msg::CreateRoom{"Zandor:123",
                        true,
                        false,
                        2,
                        {{"privatebet", "10"}, {"over", "1"}},
                        {"privatebet", "over"}},
        msg::JoinRoom{"Zandor:123"},
        msg::JoinRandomRoom{{{"bet", "10"}, {"over", "2"}}},
        msg::LeaveRoom{},
        msg::SetRoomProperties{{{"bet", "20"}}},
        msg::SetRoomFlags{false, true},
        msg::RaiseEvent{11, Receivers::MasterClient, false, {"u-17", "Asha", "", "4", "0"}},
        msg::Instantiate{"quizRPCPlayer", {0, 0, 0}, {}},
        msg::RemoteCall{7, "RPC_Zandor_SetPlayer", {"u-17", "Asha", "pic", "42"}},
        msg::LoadScene{"swipecricketGame"},
        msg::Ping{},
        msg::Welcome{},
        msg::OperationFailed{Operation::JoinRoom, ErrorCode::RoomFull, "Room is full"},
        msg::JoinedRoom{true,
                        "room-1",
                        true,
                        true,
                        2,
                        {{"bet", "10"}},
                        3,
                        1,
                        {actor, actor},
                        {object},
                        "swipecricketGame"},
        msg::LeftRoom{},
        msg::PlayerEntered{actor},
        msg::PlayerLeft{3},
        msg::PlayerUpdated{3, "Asha", {{"playerProfile", "http://x/p.png"}}},
        msg::RoomUpdated{false, true, {{"over", "5"}}},
        msg::MasterChanged{2},
        msg::EventReceived{-1, 0, {"", std::string(kMaxStringBytes, 'x')}},
        msg::ObjectInstantiated{object},
        msg::ObjectsDestroyed{{7, 8, 9}},
        msg::RemoteCallReceived{3, 7, "RPC_Quiz_PrepareStart", {}},
        msg::SceneChanged{"quizGame"},
        msg::Pong{},
        msg::Goodbye{"silent for too long"},
        msg::KeepSeats{},
        msg::SeatKept{"Zandor:123", 2, "5f0c9e"},
        msg::Rejoin{"Zandor:123", 2, "5f0c9e"},
        msg::FollowRedirects{},
        msg::Redirect{"10.0.0.2:7001", "9d1e"},
        msg::JoinWithTicket{"9d1e"},
    };
    // Stops a message type added to the variant from going untested: the list then has one entry
    // too few. The list needs exactly one example of each type, since only the number is compared.
    ASSERT_EQ(messages.size(), std::variant_size_v<Message>) << "add the new message here";
    for (const Message& message : messages) {
        const Bytes frame = frameOf(message);
        Result<Message> decoded = decodeBody(bodyOf(frame));
        ASSERT_TRUE(decoded) << "tag " << message.index() << ": " << decoded.error();
        // Compares whole messages, so every field has to survive, including empty strings, a
        // string of the greatest length and the fractional parts of positions and rotations.
        EXPECT_EQ(decoded.value(), message) << "tag " << message.index();
    }
}

TEST(Codec, EncodingRefusesWhatADecoderWouldReject) {
    // The first two cases are one past a bound. In the third, each string and the list are within
    // their bounds, and only the nine strings together are too much for one frame.
    const std::vector<std::pair<const char*, Message>> cases = {
        {"string", msg::JoinRoom{std::string(kMaxStringBytes + 1, 'a')}},
        {"list", msg::RaiseEvent{1, Receivers::All, true, Strings(kMaxListItems + 1)}},
        {"frame",
         msg::RaiseEvent{1, Receivers::All, true, Strings(9, std::string(kMaxStringBytes, 'p'))}},
    };
    for (const auto& [what, message] : cases) {
        EXPECT_FALSE(encodeFrame(message)) << what;
    }
    Properties many;
    // The `<=` is meant: it makes kMaxProperties + 1 different keys, one more than allowed.
    for (size_t i = 0; i <= kMaxProperties; ++i) many["k" + std::to_string(i)] = "v";
    EXPECT_FALSE(encodeFrame(msg::SetPlayerProperties{many}));
}

// Hand-made bodies: version, tag, fields.
TEST(Codec, MalformedBodiesAreRejectedWithAReason) {
    constexpr uint8_t v = kProtocolVersion;
    // Tags as they stand on the wire, equal to the positions in the round-trip list above, counted
    // from zero. Keep them in step with the protocol: the checks below accept any reason, so a
    // stale tag could get a body rejected for something other than what its case names.
    const uint8_t joinRoom = 4, setFlags = 8, raiseEvent = 9, instantiate = 10, playerProps = 2;
    // Lengths and counts are two bytes, high byte first. The truncated string announces 0, 5 but
    // brings two letters, the trailing case announces one letter and brings two, and the long list
    // claims 0x0101 = 257 items. The duplicate property has a count of 2, then twice the key "k"
    // with an empty value.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty", {}},
        {"old version", {0, joinRoom, 0, 0}},
        {"unknown tag", {v, 200}},
        {"truncated string", {v, joinRoom, 0, 5, 'a', 'b'}},
        {"trailing bytes", {v, joinRoom, 0, 1, 'a', 'z'}},
        {"boolean out of range", {v, setFlags, 2, 1}},
        {"unknown receivers", {v, raiseEvent, 1, 9, 1, 0, 0}},
        {"string over the bound", {v, joinRoom, 0xFF, 0xFF}},
        {"list over the bound", {v, raiseEvent, 1, 0, 1, 0x01, 0x01}},
        {"duplicate property", {v, playerProps, 0, 2, 0, 1, 'k', 0, 0, 0, 1, 'k', 0, 0}},
        {"non-finite number",
         // empty name, position (NaN, 0, 0), rotation (0, 0, 0, 1)
         {v, instantiate, 0, 0, 0x7F, 0xC0, 0, 0, 0, 0, 0, 0, 0,    0,    0, 0,  //
          0, 0,           0, 0, 0,    0,    0, 0, 0, 0, 0, 0, 0x3F, 0x80, 0, 0}},
    };
    for (const auto& [what, body] : cases) {
        Result<Message> decoded = decodeBody(body);
        EXPECT_FALSE(decoded) << what;
        EXPECT_FALSE(decoded.error().empty()) << what;
    }
}

TEST(FrameReader, ReassemblesFramesSplitAnywhere) {
    Bytes stream;
    for (int i = 0; i < 3; ++i) {
        // The payload strings are 0, 1000 and 2000 bytes long, so both short and long bodies are
        // put together again.
        const Bytes frame = frameOf(msg::RaiseEvent{
            static_cast<uint8_t>(i), Receivers::All, true, {std::string(1000 * i, 'e')}});
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    FrameReader reader;
    std::vector<int> codes;
    // One byte at a time puts a split at every position, inside the length header as well as
    // inside the body.
    for (uint8_t byte : stream) {
        // The span points at the loop variable, which changes with the next byte, so the reader
        // has to keep its own copy.
        reader.append({&byte, 1});
        Message message;
        while (reader.next(message)) codes.push_back(std::get<msg::RaiseEvent>(message).code);
    }
    // next() also returns false when a frame is merely incomplete, which happens after most bytes
    // here; failed() is what tells that from a broken stream.
    EXPECT_FALSE(reader.failed());
    EXPECT_EQ(codes, (std::vector<int>{0, 1, 2}));
}

TEST(FrameReader, BadLengthFailsBeforeTheBodyArrives) {
    // Zero is too short for even a version and a tag. The other two are just past the bound and
    // the largest value the header can hold.
    for (uint32_t length : {0u, static_cast<uint32_t>(kMaxFrameBytes + 1), 0xFFFFFFFFu}) {
        FrameReader reader;
        const uint8_t header[] = {static_cast<uint8_t>(length >> 24),
                                  static_cast<uint8_t>(length >> 16),
                                  static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
        // Only the header is given. A reader that waited for the body would have to hold whatever
        // length the sender claims.
        reader.append(header);
        Message message;
        EXPECT_FALSE(reader.next(message));
        EXPECT_TRUE(reader.failed()) << length;
    }
}

TEST(FrameReader, StaysFailedAfterAnInvalidFrame) {
    FrameReader reader;
    // A valid length of 2, the right version and a tag that no message has, so the header passes
    // and the body is what fails.
    const uint8_t junk[] = {0, 0, 0, 2, kProtocolVersion, 250};
    reader.append(junk);
    const Bytes good = frameOf(msg::Ping{});
    reader.append(good);
    Message message;
    EXPECT_FALSE(reader.next(message));
    // The good Ping is already in the buffer and must still not come out: once failed, the reader
    // delivers nothing more and keeps its first error.
    EXPECT_FALSE(reader.next(message));
    EXPECT_NE(reader.error().find("unknown message tag"), std::string::npos);
}

TEST(Outbox, PartialWritesResumeMidFrame) {
    Outbox outbox;
    outbox.push(std::make_shared<const Bytes>(Bytes{1, 2, 3}));
    outbox.push(std::make_shared<const Bytes>(Bytes{4, 5}));
    outbox.push(std::make_shared<const Bytes>(Bytes{6}));
    EXPECT_EQ(outbox.bytes(), 6u);
    // Ends inside the first frame: byte 3 is left of it, and four bytes in all.
    outbox.consume(2);
    // The argument limits the number of pieces, not bytes, so the third frame is left out although
    // it is waiting.
    auto pieces = outbox.pending(2);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(Bytes(pieces[0].begin(), pieces[0].end()), Bytes{3});
    EXPECT_EQ(Bytes(pieces[1].begin(), pieces[1].end()), (Bytes{4, 5}));
    outbox.consume(2);  // the rest of the first frame and half of the second
    // Asks for more pieces than there are and gets the two that remain, 5 and 6.
    pieces = outbox.pending(8);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(Bytes(pieces[0].begin(), pieces[0].end()), Bytes{5});
    outbox.consume(2);
    EXPECT_TRUE(outbox.empty());
    EXPECT_EQ(outbox.bytes(), 0u);
}

TEST(CleanText, AcceptsWellFormedTextAndRefusesControlsAndMalformedUtf8) {
    // The malformed entries would decode to something if taken loosely: c0 af and e0 80 af to
    // U+002F, ed a0 80 to U+D800 and f4 90 80 80 to U+110000. The one with a NUL is given its
    // length, because a plain literal would end at the NUL and leave just "a", which is accepted.
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"Zandor:444", true},
        {"\u0939\u093f\u0928\u094d\u0926\u0940", true},  // three-byte forms
        {"\U0001F3CF", true},                            // four-byte form
        {std::string("a\0b", 3), false},
        {"a\tb", false},
        {"\x1b[2J", false},
        {"a\x7f", false},
        {"a\xc2\x85", false},         // C1 control
        {"\xc0\xaf", false},          // overlong '/'
        {"\xe0\x80\xaf", false},      // overlong, three bytes
        {"\xed\xa0\x80", false},      // surrogate
        {"\xf4\x90\x80\x80", false},  // above U+10FFFF
        {"\xff", false},              // no such lead byte
        {"\xe0\xa4", false},          // cut short
        {"\xe0\xa4\x41", false},      // a continuation byte missing
    };
    for (const auto& [text, clean] : cases) {
        // PrintToString escapes the control and broken bytes, so a failure can be read in the
        // test's output.
        EXPECT_EQ(isCleanText(text), clean) << ::testing::PrintToString(text);
    }
}

}  // namespace
}  // namespace relay
