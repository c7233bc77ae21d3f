// One headless App with the team battle's scenes, and the touches a person would make.
#pragma once

#include <gtest/gtest.h>

#include "engine/camera/camera.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/tween/tween.h"
#include "sim/rallyon/rallyon_sim.h"

namespace rallyontest {

class Battle : public testing::Test {
protected:
    sim::rallyon::BattleApp battle{7};
    engine::App& app = battle.app();
    engine::App::Scope scope{app};

    rallyon::RallyonUtility& state() { return battle.state(); }
    void frames(int count) {
        for (int i = 0; i < count; ++i) app.step();
    }
    void seconds(double span) { app.runFor(span); }
    // A mini-game open and playing (the start overlay gone).
    void play(std::string_view scene, rallyon::GameMode mode = rallyon::GameMode::AIPlayer) {
        battle.open(scene, mode);
        ASSERT_TRUE(battle.startPlay());
    }
    engine::Vec2 screenOf(engine::Vec2 world) const {
        const engine::Vec3 at =
            engine::Camera::main(app)->worldToScreenPoint({world.x, world.y, 0});
        return {at.x, at.y};
    }
    static engine::Vec2 worldOf(const engine::GameObject& object) {
        const engine::Vec3 at = object.transform().position();
        return {at.x, at.y};
    }
    // The active object of that name that is not on its way out.
    engine::GameObject* live(std::string_view name) const {
        engine::GameObject* found = app.find(name);
        return found && !found->isDestroying() && found->activeInHierarchy() ? found : nullptr;
    }
    bool moving(const engine::GameObject& object) const {
        for (const engine::Transform* t = &object.transform(); t; t = t->parent())
            if (engine::tweens(app).isTweening(t->gameObject())) return true;
        return false;
    }
    // A tap on a widget, once it stands still, as a finger would make it.
    bool tap(std::string_view name) {
        app.runUntil(
            [&] {
                engine::GameObject* object = live(name);
                return !object || !moving(*object);
            },
            2);
        engine::GameObject* object = live(name);
        const auto* rect = object ? object->getComponent<engine::RectTransform>() : nullptr;
        if (!rect) return false;
        const engine::Vec2 at = rect->screenRect().center();
        engine::input(app).touchBegin(9, at);
        engine::input(app).touchEnd(9, at);
        frames(3);
        return true;
    }
    std::vector<std::string> toasts() {
        std::vector<std::string> texts;
        for (const auto& shown : engine::platform(app).recordingToast()->shown)
            texts.push_back(shown.text);
        return texts;
    }
};

}  // namespace rallyontest
