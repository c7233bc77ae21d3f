// The field as a level designer tuned it: careful play scores about what the bot does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "engine/render/render.h"
#include "scenes/figures/figures.h"
#include "sim/batting/scripted_batter.h"
#include "sim/zandor/zandor_plugin.h"
#include "tests/support/cricket/fixture.h"

namespace crickettest {
namespace {

// The careful batter of the balance runs scores about what the bot's pool pays a ball, with
// every result the game has; a boundary needs a well-timed hit, and a shot played into a
// fielder is caught.
TEST(Field, CarefulPlayScoresAboutTheBotsRunsABallWithEveryResult) {
    constexpr int kBalls = 60;
    std::map<int, int> counts;
    int balls = 0, runs = 0;
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        FieldOptions options;
        options.seed = seed;
        options.totalBall = kBalls;
        FieldApp field(options);
        cricket::attachScriptedBatter(field.app(), sim::zandorBatters().careful, seed * 7919);
        field.load("swipecricketGame");
        ASSERT_TRUE(field.runUntil([&] { return field.results().size() >= kBalls; }, kBalls * 12));
        for (const cricket::BallResult& ball : field.results()) {
            counts[ball.code] += 1;
            runs += ball.code == cricket::kWicket ? 0 : ball.code;
        }
        balls += kBalls;
    }
    const auto share = [&](int code) { return 100.0 * counts[code] / balls; };
    for (int code : {0, 1, 2, 3, 4, 6, 7}) EXPECT_GT(counts[code], 0) << "code " << code;
    EXPECT_GE(double(runs) / balls, 2.3);
    EXPECT_LE(double(runs) / balls, 3.6);
    EXPECT_GE(share(7), 5);
    EXPECT_LE(share(7), 30);
    EXPECT_LE(share(0), 25);
}

// A sprite renderer draws nothing without a picture: every fan and banner needs one with
// opaque pixels, sized in world units.
TEST(Field, TheCrowdIsDrawn) {
    FieldApp field;
    field.load("swipecricketGame");
    engine::GameObject* crowd = field.app().find("crowd");
    ASSERT_NE(crowd, nullptr);
    int drawn = 0;
    for (engine::Transform* fan : crowd->transform().children()) {
        auto* body = fan->gameObject().getComponent<engine::SpriteRenderer>();
        const engine::Transform* flag = fan->find("banner");
        ASSERT_TRUE(body && flag);
        for (const engine::SpriteRenderer* renderer :
             {body, flag->gameObject().getComponent<engine::SpriteRenderer>()}) {
            ASSERT_TRUE(renderer && renderer->sprite && renderer->sprite->texture);
            const auto& rgba = renderer->sprite->texture->rgba;
            bool opaque = false;
            for (std::size_t i = 3; i < rgba.size() && !opaque; i += 4) opaque = rgba[i] == 255;
            EXPECT_TRUE(opaque);
            EXPECT_GT(std::min(renderer->size().x, renderer->size().y), 0.5f);
            ++drawn;
        }
    }
    EXPECT_GE(drawn, 2 * 50);  // a fan and his flag, on every tier but at the sight screens
}

}  // namespace
}  // namespace crickettest

namespace crickettest {
namespace {

// The shirts are tinted only when the bowler's kit changes: every kit of the over, and the
// first again, must reach the fielders and the bowler.
TEST(Field, TheFieldingSideWearsTheBowlersKitOfTheOver) {
    FieldApp field;
    field.load("swipecricketGame");
    engine::App::Scope scope(field.app());
    cricket::SkinnedMeshRenderer& kit = *cricket::bowlerReleaseBall::Inst->_skinMeshes.at(0);
    const auto shirtOf = [&](const char* path) {
        const engine::Transform* hips = field.app().find(path)->transform().find("figure/hips");
        return hips->child(0).gameObject().getComponent<engine::MeshRenderer>()->color;
    };
    for (const char* material : {"kit_green", "kit_maroon", "kit_blue", "kit_green"}) {
        SCOPED_TRACE(material);
        kit.materials.front() = material;
        field.app().step();
        const engine::Color worn = scenes::kitColour(material);
        for (const char* wearer : {"fielder0", "keeper", "bowler"}) {
            const engine::Color shirt = shirtOf(wearer);
            EXPECT_EQ(std::memcmp(&shirt, &worn, sizeof shirt), 0) << wearer;
        }
    }
}

TEST(Field, TheFollowCameraStaysUprightWhileHitBallsRollAndSpin) {
    FieldOptions options;
    options.totalBall = 24;
    FieldApp field(options);
    cricket::attachScriptedBatter(field.app(), {}, 5);
    field.load("swipecricketGame");
    engine::App::Scope scope(field.app());
    const engine::Camera& follow = *cricket::cricket_UIManager::Inst->gameCam[1];
    int framesFollowing = 0;
    float lowestUp = 1;
    field.runUntil(
        [&] {
            if (follow.isActiveAndEnabled()) {
                ++framesFollowing;
                lowestUp = std::min(lowestUp, follow.transform().up().y);
            }
            return field.results().size() >= 24;
        },
        24 * 12);
    EXPECT_GT(framesFollowing, 500);
    EXPECT_GT(lowestUp, 0.5f);  // never tipped past 60 degrees, never upside down
}

}  // namespace
}  // namespace crickettest
