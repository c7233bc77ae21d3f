// Pogwick's rules by themselves: pad values from tags, the loft drawn at the swing start, the
// batter's trigger and the bat speed.
#include <gtest/gtest.h>

#include "games/cricket/pogwick/pogwick.h"

namespace pogwicktest {
namespace {

// Zero is a valid pad value, so -1 marks a tag without one. "RUN_4" fails because its digit does
// not directly follow the word.
TEST(Rules, APadsValueIsTheDigitAfterItsTagWord) {
    const std::pair<const char*, int> cases[] = {
        {"BOUNCERUN2", 2},  {"BOUNCERUN6", 6}, {"BOUNCERUN0", 0}, {"BOUNCERUN", -1},
        {"BOUNCERUNx", -1}, {"Ground", -1},    {"RUN_4", -1}};
    for (const auto& [tag, value] : cases) EXPECT_EQ(cricket::padValue(tag), value) << tag;
}

// Lofts are whole degrees from 30 to 69, and 50 or more counts as high.
TEST(Rules, OneSwingInFiveGoesHighAndTheLoftPicksTheAnimation) {
    engine::Random random(7);
    int high = 0;
    constexpr int kSwings = 5000;
    for (int i = 0; i < kSwings; ++i) {
        const float angle = cricket::drawAngleOfHit(random);
        ASSERT_GE(angle, 30);
        ASSERT_LE(angle, 69);
        ASSERT_EQ(angle, std::floor(angle));
        high += angle >= 50 ? 1 : 0;
    }
    // About 1000 of the 5000 swings should be high; the tolerance admits 900 to 1100, and the
    // fixed seed makes each run draw alike.
    EXPECT_NEAR(high / static_cast<double>(kSwings), 0.2, 0.02);
    // 35 and 36 sit on either side of the off side's switch between animations.
    EXPECT_EQ(cricket::swingTrigger(true, 36), "offside_1");
    EXPECT_EQ(cricket::swingTrigger(true, 35), "offside_2");
    EXPECT_EQ(cricket::swingTrigger(false, 60), "legside_1");
    EXPECT_EQ(cricket::swingTrigger(false, 30), "legside_2");
}

TEST(Rules, TheBatAddsThirtyToFortyToTheSwipesForce) {
    engine::Random random(3);
    for (int i = 0; i < 1000; ++i) {
        // With a swipe force of 5, the added 30 to 40 gives 35 to 45.
        const float speed = cricket::drawBatSpeed(5, random);
        ASSERT_GE(speed, 35);
        ASSERT_LE(speed, 45);
    }
}

}  // namespace
}  // namespace pogwicktest
