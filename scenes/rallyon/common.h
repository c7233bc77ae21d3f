// What the team battle's scenes share: the small UI kit of their screens (until the shared
// kit lands), the clips, the 2D camera and the mini-games' head-up display.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "engine/media/media.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "rallyon/frame/frame.h"
#include "scenes/rallyon/art.h"
#include "shell/kit/kit.h"

namespace scenes::rallyon_kit {

using engine::App;
using engine::Color;
using engine::GameObject;
using engine::Transform;
using engine::Vec2;
using engine::Vec3;

inline const Color kBackdrop = Color::fromBytes(16, 24, 48);
inline const Color kPanel = Color::fromBytes(34, 46, 84);
inline const Color kAccent = Color::fromBytes(255, 186, 0);
inline const Color kGo = Color::fromBytes(40, 170, 90);
inline const Color kStop = Color::fromBytes(210, 60, 60);
inline const Color kDim = Color::fromBytes(52, 62, 96);
inline const Color kBright = Color::fromBytes(48, 116, 230);
inline const Color kInk = Color::fromBytes(240, 244, 255);

using Tone = shell::kit::Tone;

// A widget at `at` (pixels from the parent's centre) of `size`.
GameObject& widget(App& app, const std::string& name, Transform& parent, Vec2 at, Vec2 size);
GameObject& fullScreen(App& app, const std::string& name, Transform& parent);
engine::Image& panel(App& app, const std::string& name, Transform& parent, Vec2 at, Vec2 size,
                     Color color);
engine::Image& picture(App& app, const std::string& name, Transform& parent, Vec2 at, Vec2 size,
                       const rallyon_art::SpritePtr& sprite);
engine::Text& label(App& app, const std::string& name, Transform& parent, Vec2 at, Vec2 size,
                    int fontSize, const std::string& text = {}, Color color = kInk);
struct Button {
    engine::Button& button;
    engine::Image& face;
    engine::Text& caption;
};
// The shared kit's button, calling `onClick`.
Button button(App& app, const std::string& name, Transform& parent, Vec2 at, Vec2 size, Tone tone,
              const std::string& caption, std::function<void()> onClick);
// A kit button's face colours: 0 a quiet one, 1 a chosen one (the choice screens' pair).
std::array<Color, 2> choiceColors(engine::Image& face);
// A screen's one handler, reached by each button with its own string.
template <class Screen>
Button stringButton(App& app, const std::string& name, Transform& parent, Vec2 at, Vec2 size,
                    Tone tone, const std::string& caption, Screen& screen,
                    const std::string& value) {
    engine::Ref<Screen> target(screen);
    return button(app, name, parent, at, size, tone, caption, [target, value] {
        if (target) target->onClick(value);
    });
}

// A clip of assets/sounds, read once per App; null without the file.
std::shared_ptr<const engine::AudioClip> clip(App& app, const std::string& file);
engine::AudioSource& sound(App& app, GameObject& owner, const std::string& file, bool loop);

// A mini-game scene's start: the team battle's state (made for a direct launch), the camera
// and a world without gravity, seen from above.
rallyon::RallyonUtility* beginGameScene(App& app, std::string_view scene);

// The difficulty the AI of the scene being built plays at: the one chosen in the team battle's
// state, else the scene's own; 0 to 2.
int aiDifficulty(int sceneDefault);

// An orthographic camera 19.2 units tall (100 screen pixels a unit), centred on the origin.
engine::Camera& camera2d(App& app, Color background);
// A picture standing in the world, `size` units across.
engine::SpriteRenderer& sprite(App& app, GameObject& owner, const rallyon_art::SpritePtr& picture,
                               float size, int order, Vec3 offset = Vec3(0));
// A flat coloured rectangle in the world.
engine::MeshRenderer& quad(App& app, Transform* parent, Vec3 at, Vec2 size, Color color, int order);

// Grass over the whole screen in mown stripes 1.6 units wide, behind everything on it.
void stripedGrass(App& app, Color base, Color stripe);

// A round 2D body that code moves (figures, strikers, wrestlers): no gravity, no spin.
GameObject& roundBody(App& app, const std::string& name, Vec3 at, float radius, float drag,
                      float density = 1);
// A holder whose four children give Up, Down, Left and Right (rallyon::Vexa_Boundary).
GameObject& boundsHolder(App& app, const std::string& name, float up, float down, float left,
                         float right);
// A table of `half` size: side walls, end walls around a goal mouth of `goalHalfWidth`, and
// the goal bodies "Goal_Local" (bottom) and "Goal_Opp" (top), `goalDepth` thick.
void goalTable(App& app, Vec2 half, float goalHalfWidth, float goalDepth, float bounce, Color rim,
               Color goalColor);

// The mini-game's bars: the opponent on top, the player below, the clock, the exit and info
// buttons and the music; wired into the frame's fields. Gives the canvas.
Transform& buildHud(App& app, rallyon::MiniGameFrame& frame, const std::string& music);

}  // namespace scenes::rallyon_kit
