// The decoder's own string bound: a peer that does not use our encoder can still send a string
// longer than any we would write, inside a frame small enough to pass the frame bound.
#include <gtest/gtest.h>

#include "relay/protocol/protocol.h"

namespace relay {
namespace {

// A JoinRoom body (version, tag, name length, name) whose name has `size` bytes, written by
// hand because the encoder refuses to go over the bound.
Bytes joinRoomBody(size_t size) {
    Result<Bytes> frame = encodeFrame(msg::JoinRoom{""});
    EXPECT_TRUE(frame) << frame.error();
    Bytes body(frame.value().begin() + kFrameHeaderBytes, frame.value().end() - 2);
    body.push_back(static_cast<uint8_t>(size >> 8));
    body.push_back(static_cast<uint8_t>(size));
    body.insert(body.end(), size, 'a');
    return body;
}

TEST(StringBound, TheDecoderTakesAStringUpToTheBoundAndRefusesOneByteMore) {
    Result<Message> longest = decodeBody(joinRoomBody(kMaxStringBytes));
    ASSERT_TRUE(longest) << longest.error();
    EXPECT_EQ(std::get<msg::JoinRoom>(longest.value()).name, std::string(kMaxStringBytes, 'a'));

    Result<Message> over = decodeBody(joinRoomBody(kMaxStringBytes + 1));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), "string too long");
}

}  // namespace
}  // namespace relay
