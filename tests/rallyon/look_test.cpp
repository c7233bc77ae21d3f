#include "tests/rallyon/fixture.h"

namespace {

using rallyontest::Battle;

bool inside(const engine::ScreenRect& inner, const engine::ScreenRect& outer) {
    return inner.min.x >= outer.min.x && inner.min.y >= outer.min.y && inner.max.x <= outer.max.x &&
           inner.max.y <= outer.max.y;
}

// A name, team or picture hanging out of its bar lies over the goal at that end, where the
// field's colours make it unreadable.
TEST_F(Battle, EverySideBarKeepsItsPictureNameTeamAndScoreInsideItself) {
    for (std::string_view scene : rallyon::kGameScenes) {
        play(scene);
        for (std::string_view barName : {"oppBar", "userBar"}) {
            engine::GameObject* bar = live(barName);
            ASSERT_NE(bar, nullptr) << scene << " " << barName;
            const engine::ScreenRect area = bar->getComponent<engine::RectTransform>()->screenRect();
            for (engine::Transform* part : bar->transform().children()) {
                const auto* rect = part->gameObject().getComponent<engine::RectTransform>();
                ASSERT_NE(rect, nullptr);
                EXPECT_TRUE(inside(rect->screenRect(), area))
                    << scene << " " << barName << " " << part->gameObject().name();
            }
        }
    }
}

}  // namespace
