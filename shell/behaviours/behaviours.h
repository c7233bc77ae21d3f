// Small components and records that many scenes put on their objects: a random range, a
// component base with cached lookups, a spinner, two follow cameras, a crowd of bobbing fans, the
// world's curvature, the batting games' sound player and the team battle's splash screen.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/app.h"
#include "engine/media/media.h"
#include "engine/physics3d/physics3d.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"

namespace shell {

// A range of floats; the swipe input uses (1, 10) and (0.1, 0.5).
struct MinMax {
    float Min = 0;
    float Max = 0;

    MinMax() = default;
    MinMax(float inMin, float inMax) : Min(inMin), Max(inMax) {}

    // Uniform in [Min, Max], from the current App's seeded random source.
    float GetRandomValue() const;
    bool IsInRange(float inValue) const { return Min <= inValue && inValue <= Max; }
    std::string ToString() const;  // "Min : 1, Max : 10"
};

// A component base whose lookups of the object's rigid body and collider are cached; a lookup
// runs again only once the cached component has been destroyed (or none was found).
class MonoBase : public engine::Component {
public:
    engine::Transform& cachedTransform() const { return transform(); }
    engine::GameObject& cachedGameObject() const { return gameObject(); }
    engine::RigidBody* rigidBody();
    engine::Collider* collider();
    engine::Renderer* renderer();

private:
    engine::Ref<engine::RigidBody> rigidBody_;
    engine::Ref<engine::Collider> collider_;
    engine::Ref<engine::Renderer> renderer_;
};

// Spins its object about its own enabled axes, `speed` x 100 degrees per second.
class OERotate : public engine::Component {
public:
    engine::Vec3 angle{0};  // Euler angles at start; kept for the scene, not used
    bool isXAxis = false;
    bool isYAxis = true;
    bool isZAxis = false;
    float speed = 1;

protected:
    void start() override;
    void update() override;
};

// Turns its object toward `target` every physics step; never moves it. distance, height,
// damping and followBehind are scene values without effect.
class SmoothFollow : public engine::Component {
public:
    engine::Ref<engine::Transform> target;
    float distance = 3;
    float height = 3;
    float damping = 5;
    bool smoothRotation = true;
    bool followBehind = true;
    float rotationDamping = 10;

protected:
    void fixedUpdate() override;
};

// A chase camera: trails `target` at `distance` behind and `height` above, easing its yaw and
// height, and looks at the target. Runs after every frame's updates.
class SmoothFollow_1 : public engine::Component {
public:
    engine::Ref<engine::Transform> target;
    float distance = 10;
    float height = 5;
    float heightDamping = 2;
    float rotationDamping = 3;

protected:
    void lateUpdate() override;
};

// Global float properties of the world's shaders, by id, for the renderer to read. Stands in for
// the shader globals of a renderer with shaders.
class ShaderGlobals {
public:
    explicit ShaderGlobals(engine::App&) {}
    int propertyToID(std::string_view name);
    void setGlobalFloat(int id, float value);
    float getGlobalFloat(std::string_view name) const;  // 0 when never set

private:
    std::vector<std::string> names_;
    std::map<int, float> values_;
};

inline ShaderGlobals& shaderGlobals(engine::App& app) {
    return app.extension<ShaderGlobals>();
}

// Bends the world: sets the shaders' global "_CurveStrength" every frame while enabled.
class WorldCurver : public engine::Component {
public:
    float curveStrength = 0.01f;
    std::int32_t m_CurveStrengthID = 0;

protected:
    void onEnable() override;
    void update() override;
};

// A crowd figure that bobs up and down, its banner shown, exactly while its crowd cheers.
class pingPongCHeer : public engine::Component {
public:
    // The second sprite renderer among the figure and its children, found when it wakes.
    engine::Ref<engine::GameObject> playerBanner;

    static constexpr float kBobHeight = 0.4f;

    // Bobs and shows the banner, or stops; false while it cannot (not started, inactive or
    // disabled), and its crowd tells it again next frame.
    bool cheer(bool cheering);

protected:
    void awake() override;
    void start() override;

private:
    int tween_ = -1;
    std::optional<bool> cheering_;  // what cheer last applied; unset: nothing yet
};

// The fans of a stand: the whole crowd cheers together, so the flag is read once a frame for
// all of them, and the fans are told only when it changes.
class CheeringCrowd : public engine::Component {
public:
    // The match controller's crowd-cheer flag, set with the scene.
    std::function<bool()> isCheering;
    std::vector<engine::Ref<pingPongCHeer>> fans;  // set with the scene

protected:
    void update() override;

private:
    std::optional<bool> cheering_;  // what every fan shows; unset: not all of them yet
};

// The batting games' sound player.
class audioManager : public engine::Component {
public:
    static inline const engine::Instance<audioManager> Inst{};

    engine::Ref<engine::AudioSource> bgAudioSource;
    engine::Ref<engine::AudioSource> bounceAudioSource;
    engine::Ref<engine::AudioSource> batHitAudioSource;
    engine::Ref<engine::AudioSource> wicketAudioSource;
    engine::Ref<engine::AudioSource> applauseAudioSource;
    std::vector<std::shared_ptr<const engine::AudioClip>> applauseClips;
    std::vector<std::shared_ptr<const engine::AudioClip>> wicketClips;
    std::vector<std::shared_ptr<const engine::AudioClip>> bounceClips;

    // -1: a clip drawn from all but the first and the last; any other value: the first.
    void PlayRandomBounceAudio(int index);
    void PlayBounceAudio();
    void PlayWicketAudio(int _index);
    void PlayBatHitAudio();
    // A four: a clip drawn from all but the last; a six: always the third.
    void PlayFourApplauseAudio();
    void PlaySixApplauseAudio();

protected:
    void awake() override { Inst = this; }

private:
    void playClip(engine::AudioSource* source,
                  const std::vector<std::shared_ptr<const engine::AudioClip>>& clips, int index,
                  std::string_view what);
};

// The team battle's landing screen.
class SplashUI : public engine::Component {
public:
    engine::Ref<engine::GameObject> backBtn;
    engine::Ref<engine::Text> bottomMsgTxt;
    std::string rallyonPrefab;  // template of the team battle shell
    std::string loaderPrefab;   // template of the team battle's loading overlay, "PreLoader"
    bool fromSplash = false;    // the first entry of this run

    void onPlayClick();
    void onExitApp();

protected:
    void awake() override;
    void start() override;
    void update() override;
};

}  // namespace shell
