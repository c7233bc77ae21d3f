// A relay that drains before a restart: the match in play goes on to its end, nothing new
// starts, and a rematch in a draining room is declined with a message.
#include "tests/relay/relay_fixture.h"

namespace relay::testing {
namespace {

class Drain : public RelayTest {
protected:
    bool refused(Peer& peer, Operation operation, ErrorCode code) {
        return pumpUntil([&] {
            return std::find(peer.refusals.begin(), peer.refusals.end(),
                             std::pair{operation, code}) != peer.refusals.end();
        });
    }
};

TEST_F(Drain, TheMatchInPlayEndsNormallyAndNothingNewStarts) {
    Peer& a = connectPeer("a");
    Peer& b = connectPeer("b");
    Peer& idle = connectPeer("idle");  // in the lobby when the drain begins
    b.client.setAutomaticSceneSync(true);
    meet(a, {&b}, publicRoom("100", "2"));
    a.client.loadScene("match");
    ASSERT_TRUE(pumpUntil([&] { return b.scenes.size() == 1; }));
    server_->drain();

    ASSERT_TRUE(a.client.raiseEvent(1, {"a", "ball 1"}));
    ASSERT_TRUE(pumpUntil([&] { return b.events.size() == 1; }));
    ASSERT_TRUE(idle.client.createRoom("", publicRoom("100", "2")));
    ASSERT_TRUE(pumpUntil([&] { return !idle.failures.empty(); }));
    EXPECT_EQ(idle.failures.front().first, ErrorCode::Unavailable);
    EXPECT_NE(idle.failures.front().second.find("restarting"), std::string::npos);
    // The second scene load of a room is its next match: declined, the room stays as it was.
    a.client.loadScene("match");
    EXPECT_TRUE(refused(a, Operation::LoadScene, ErrorCode::Unavailable));
    EXPECT_EQ(b.scenes.size(), 1u);

    RawConnection late(port_);
    ASSERT_TRUE(pumpUntil([&] { return late.closedByServer(); }));
    ASSERT_EQ(late.messages().size(), 1u);
    EXPECT_EQ(std::get<msg::Goodbye>(late.messages()[0]).reason, "this relay node is restarting");
    EXPECT_EQ(server_->rooms(), 1u);
    ASSERT_TRUE(a.client.leaveRoom());
    ASSERT_TRUE(b.client.leaveRoom());
    EXPECT_TRUE(pumpUntil([&] { return server_->rooms() == 0; }));
}

}  // namespace
}  // namespace relay::testing
