/*
 * Holds the cached component lookups, the named shader values and the cheering crowd.
 * `WorldCurver` gets its property id when enabled and writes the value under it each frame. A
 * crowd reads its flag once a frame and passes changes to its fans, and each fan pauses or resumes
 * the bobbing tween made in its `start`.
 */
#include <algorithm>
#include <functional>
#include <string>

#include "engine/tween/tween.h"
#include "shell/behaviours/behaviours.h"

namespace shell {

engine::RigidBody* MonoBase::rigidBody() {
    if (!rigidBody_) rigidBody_ = gameObject().getComponent<engine::RigidBody>();
    return rigidBody_.get();
}

engine::Collider* MonoBase::collider() {
    if (!collider_) collider_ = gameObject().getComponent<engine::Collider>();
    return collider_.get();
}

engine::Renderer* MonoBase::renderer() {
    if (!renderer_) renderer_ = gameObject().getComponent<engine::Renderer>();
    return renderer_.get();
}

int ShaderGlobals::propertyToID(std::string_view name) {
    const auto found = std::find(names_.begin(), names_.end(), name);
    // An id is the name's position in `names_`; names are only appended, so an id stays valid.
    if (found != names_.end()) return int(found - names_.begin());
    names_.emplace_back(name);
    return int(names_.size()) - 1;
}

void ShaderGlobals::setGlobalFloat(int id, float value) {
    values_[id] = value;
}

float ShaderGlobals::getGlobalFloat(std::string_view name) const {
    const auto found = std::find(names_.begin(), names_.end(), name);
    if (found == names_.end()) return 0;
    // A name can have an id before any value is set, and then reads as 0.
    const auto value = values_.find(int(found - names_.begin()));
    return value == values_.end() ? 0 : value->second;
}

void WorldCurver::onEnable() {
    m_CurveStrengthID = shaderGlobals(app()).propertyToID("_CurveStrength");
}

void WorldCurver::update() {
    shaderGlobals(app()).setGlobalFloat(m_CurveStrengthID, curveStrength);
}

void pingPongCHeer::awake() {
    if (transform().childCount() == 0) return;
    const auto renderers = gameObject().getComponentsInChildren<engine::SpriteRenderer>(true);
    // The first renderer found is taken to be the figure's own, the second the banner's.
    if (renderers.size() >= 2) playerBanner = &renderers[1]->gameObject();
}

void pingPongCHeer::start() {
    // A phase of the figure's own: like particle effects, the crowd's size never shifts the
    // game's seeded sequence.
    engine::Random random(std::hash<std::string>{}(gameObject().name()));
    const engine::Vec3 top = transform().position() + engine::Vec3(0, kBobHeight, 0);
    tween_ = engine::tweens(app())
                 .move(gameObject(), top, random.range(0.5f, 1.0f))
                 .setLoopPingPong()
                 .setDelay(random.range(0.0f, 1.0f))
                 .id();
}

bool pingPongCHeer::cheer(bool cheering) {
    // While `cheering_` is unset it equals neither true nor false, so even a first "not cheering"
    // is applied, which pauses the tween and hides the banner.
    if (cheering == cheering_) return true;
    engine::Tweener& tweener = engine::tweens(app());
    if (!isActiveAndEnabled() || !tweener.isTweening(tween_)) return false;
    // Recorded only after the checks above, so a refused change is tried again.
    cheering_ = cheering;
    if (engine::GameObject* banner = playerBanner.get()) banner->setActive(cheering);
    if (cheering)
        tweener.resume(tween_);
    else
        tweener.pause(tween_);
    return true;
}

void CheeringCrowd::update() {
    const bool cheering = isCheering && isCheering();
    // Dozens of fans: they are told only when the cheer starts or stops.
    if (cheering == cheering_) return;
    bool all = true;
    for (const auto& fan : fans) {
        // One refusal keeps the crowd's flag unset or old, so all fans are told again next frame;
        // those already changed return at once. Destroyed fans are passed over.
        if (fan && !fan->cheer(cheering)) all = false;
    }
    if (all) cheering_ = cheering;
}

}  // namespace shell
