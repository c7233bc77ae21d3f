/*
 * Feeds one pair tracker a table of steps and compares the changes it reports, written as short
 * strings, with the expected ones. The tracker keeps its state from row to row, so what a row
 * expects rests on the rows before it. A row may first forget a slot, which happens before its
 * pairs are handed over.
 */
#include "engine/physics_common/physics_common.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace engine::physics_common;

constexpr ContactType kHit = ContactType::Collision;
constexpr ContactType kZone = ContactType::Trigger;

// "enter 1-2 #0": began, between slots 1 and 2, first found at position 0; "exit 1-2 zone".
std::vector<std::string> describe(const std::vector<TouchingPairs::Change>& changes) {
    std::vector<std::string> lines;
    for (const TouchingPairs::Change& c : changes) {
        std::string line = (c.enter ? "enter " : "exit ") + std::to_string(c.pair.a) + "-" +
                           std::to_string(c.pair.b);
        if (c.pair.type == kZone) line += " zone";
        // An ended pair has no position in this step's list, so only an enter prints one.
        if (c.enter) line += " #" + std::to_string(c.found);
        lines.push_back(line);
    }
    return lines;
}

struct Step {
    const char* what;
    std::vector<BodyPair> found;
    std::vector<std::string> changes;
    int forgetFirst = -1;  // a slot whose body is destroyed before this step
};

TEST(physics_common, TouchingPairsTurnEachStepIntoEntersThenExits) {
    // Changes are expected in slot order, a collision before a trigger of the same slots: the
    // first row finds 1-3 as a zone at 1 and as a hit at 3, yet lists the hit first. 5-2 at 0 and
    // 2-5 at 2 become one enter at 0.
    const std::vector<Step> steps = {
        {"repeats fold into one pair, either order names it, the first place is reported",
         {BodyPair::of(5, 2, kHit), BodyPair::of(1, 3, kZone), BodyPair::of(2, 5, kHit),
          BodyPair::of(1, 3, kHit)},
         {"enter 1-3 #3", "enter 1-3 zone #1", "enter 2-5 #0"}},
        {"the same pairs again in another order: nothing changes",
         {BodyPair::of(1, 3, kHit), BodyPair::of(3, 1, kZone), BodyPair::of(5, 2, kHit)},
         {}},
        {"a collision ends while the trigger of the same bodies goes on; a new pair begins",
         {BodyPair::of(3, 1, kZone), BodyPair::of(2, 5, kHit), BodyPair::of(0, 4, kHit)},
         {"enter 0-4 #2", "exit 1-3"}},
        {"a destroyed body's pairs end without an exit",
         {BodyPair::of(0, 4, kHit)},
         {"exit 2-5"},
         1},
        {"a body in that slot again starts afresh",
         {BodyPair::of(0, 4, kHit), BodyPair::of(1, 3, kZone)},
         {"enter 1-3 zone #1"}},
        {"the same pairs in the same order: nothing changes",
         {BodyPair::of(0, 4, kHit), BodyPair::of(1, 3, kZone)},
         {}},
        {"a slot's body replaced between two steps that find the same: the new one begins",
         {BodyPair::of(0, 4, kHit), BodyPair::of(1, 3, kZone)},
         {"enter 1-3 zone #1"},
         1},
        {"nothing touches", {}, {"exit 0-4", "exit 1-3 zone"}},
    };
    TouchingPairs pairs;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Forgetting must precede the update, so that a pair found again counts as new. The
        // default -1 skips it, since 0 is a valid slot.
        if (step.forgetFirst >= 0) pairs.forget(static_cast<std::uint32_t>(step.forgetFirst));
        EXPECT_EQ(describe(pairs.update(step.found)), step.changes);
    }
}

}  // namespace
