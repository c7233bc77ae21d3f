// A box trigger against a ball passing its faces, edges and corners: the steps at which the
// trigger sees the ball follow from where the ball stands as each step begins. The enter and
// exit steps are those Bullet's general convex path (GJK, EPA once the centre is inside) gave.
#include <cmath>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics3d/world.h"
#include "tests/engine/physics_common/contact_tally.h"

namespace {

using namespace engine::physics3d;
using physics_test::kStep;

constexpr std::uint64_t kBall = 1;
constexpr std::uint64_t kZone = 2;
constexpr float kRadius = 0.1f;
constexpr glm::vec3 kHalf{1.0f, 0.5f, 2.0f};
// Bullet rounds a box's edges and corners by its collision margin, and a manifold keeps a
// point closer than its breaking threshold (here the sphere's radius times 0.02).
constexpr float kMargin = 0.04f;
constexpr float kReach = kRadius + kMargin + 0.02f * kRadius;
// Poses this close to the rounded surface may go either way.
constexpr float kUndecided = 0.005f;

// How far the ball's centre lies from the box's core (the box less its margin), box frame.
float fromCore(glm::vec3 centre) {
    glm::vec3 outside = glm::max(glm::abs(centre) - (kHalf - kMargin), glm::vec3(0.0f));
    return glm::length(outside);
}

struct Path {
    const char* name;
    glm::vec3 start;      // box frame
    glm::vec3 direction;  // box frame
    int enter;            // the steps of the enter and the exit; -1: none
    int exit;
    // Leaving straight along a face's normal, the ball's last contact point is never refreshed
    // away: the pair ends only when the bounds part, later than geometry says.
    bool lingers = false;
};

// The corner at +x +y +z, approached along its diagonal and passed crosswise.
Path corner(const char* name, float gap, int enter, int exit) {
    glm::vec3 at = kHalf + glm::vec3(gap);
    glm::vec3 across = glm::normalize(glm::vec3(1.0f, -1.0f, 0.0f));
    return {name, at - 1.0f * across, across, enter, exit};
}

TEST(physics3d, BoxTriggerSeesBallWhereItsRoundedSurfaceBegins) {
    const glm::quat turn = glm::angleAxis(glm::radians(30.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::vec3 place{3.0f, 0.5f, -2.0f};
    const float speed = 2.0f;  // 4 cm a step: several poses inside the shortest overlap
    // An edge is passed along x, `gap` beyond both faces that meet there; a sharp box would
    // reach the ball up to a gap of kRadius, the rounded one only to about 0.06.
    auto edge = [](const char* name, float gap, int enter, int exit) {
        return Path{name, {-2.0f, kHalf.y + gap, kHalf.z + gap}, {1.0f, 0.0f, 0.0f}, enter, exit};
    };
    for (const Path& path : {
             Path{"through the middle", {-2.5f, 0.1f, 0.3f}, {1.0f, 0.0f, 0.2f}, 36, 92},
             Path{"straight out of a face", {-2.5f, 0.1f, 0.3f}, {1.0f, 0.0f, 0.0f}, 35, 118, true},
             Path{"over the top, touching", {-2.0f, 0.59f, 0.0f}, {1.0f, 0.0f, 0.1f}, 25, 76},
             Path{"over the top, clear", {-2.0f, 0.61f, 0.0f}, {1.0f, 0.0f, 0.1f}, -1, -1},
             Path{"in through the end", {0.2f, 0.0f, 3.0f}, {0.3f, 0.0f, -1.0f}, 24, 79},
             edge("past an edge, touching", 0.05f, 25, 76),
             edge("past an edge, clear", 0.07f, -1, -1),
             corner("past a corner, touching", 0.03f, 24, 27),
             corner("past a corner, clear", 0.05f, -1, -1),
         }) {
        SCOPED_TRACE(path.name);
        World world(glm::vec3(0.0f));
        glm::vec3 heading = glm::normalize(path.direction);
        BodyDesc zone;
        zone.position = place;
        zone.rotation = turn;
        zone.userData = kZone;
        Shape box;
        box.kind = ShapeKind::Box;
        box.halfExtents = kHalf;
        box.trigger = true;
        world.createBody(zone, std::span(&box, 1));
        BodyDesc ball;
        ball.type = BodyType::Dynamic;
        ball.useGravity = false;
        ball.canSleep = false;
        ball.continuousCollision = true;
        ball.position = place + turn * path.start;
        ball.userData = kBall;
        Shape sphere;
        sphere.radius = kRadius;
        BodyId id = world.createBody(ball, std::span(&sphere, 1));
        world.setVelocity(id, turn * heading * speed);

        bool inside = false;
        int enteredAt = -1;
        int exitedAt = -1;
        for (int i = 0; i < 200; ++i) {
            glm::vec3 centre = glm::inverse(turn) * (world.pose(id).position - place);
            world.step(kStep);
            for (const ContactEvent& e : world.events()) {
                ASSERT_EQ(e.type, ContactType::Trigger);
                ASSERT_EQ(e.enter, !inside) << "step " << i;
                inside = e.enter;
                (e.enter ? enteredAt : exitedAt) = i;
            }
            float beyond = fromCore(centre) - kReach;
            if (std::abs(beyond) > kUndecided && !path.lingers) {
                EXPECT_EQ(inside, beyond < 0.0f) << "step " << i;
            }
        }
        EXPECT_EQ(enteredAt, path.enter);
        EXPECT_EQ(exitedAt, path.exit);
    }
}

}  // namespace
