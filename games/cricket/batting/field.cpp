// The bowler's release event and kit, the stumps, the fielding layouts.
#include "games/cricket/batting/batting.h"

namespace cricket {

// Passes the release on to the current DeliveryManager, which swaps the balls and launches the
// flight; without one it does nothing.
void bowlerReleaseBall::BallRelease() {
    if (DeliveryManager* delivery = DeliveryManager::Active) delivery->BowlerReleaseBall();
}

void bowlerReleaseBall::updateClothes() {
    app().log().info("updateClothes=====");
    if (_skinCloths.empty()) return;
    // One draw for the whole bowler, so the meshes match. The result is used as an index, so the
    // range must exclude its upper bound.
    const std::string& kit = _skinCloths[static_cast<std::size_t>(
        app().random().range(0, static_cast<int>(_skinCloths.size())))];
    for (const auto& mesh : _skinMeshes) {
        if (!mesh) continue;
        // front() on an empty list is undefined, so a slot is made first.
        if (mesh->materials.empty()) mesh->materials.emplace_back();
        mesh->materials.front() = kit;
    }
}

void stumpsController::awake() {
    instance = this;
    defaultStumpPositions.clear();
    for (const auto& stump : stumps) {
        // A missing stump still takes a place, which keeps both lists aligned by index for
        // ResetStumps.
        defaultStumpPositions.push_back(stump ? stump->transform().position() : Vec3(0));
    }
}

void stumpsController::ResetStumps() {
    // Bounded by both lists, so a stump added after awake is left where it stands.
    for (std::size_t i = 0; i < stumps.size() && i < defaultStumpPositions.size(); ++i) {
        engine::GameObject* stump = stumps[i].get();
        if (!stump) continue;
        stump->transform().setPosition(defaultStumpPositions[i]);
        stump->transform().setRotation(engine::identityRotation());
        auto* body = stump->getComponent<engine::RigidBody>();
        if (!body) continue;
        body->useGravity = true;
        // Gravity is restored on any body, but speeds are cleared only on one that is active and
        // enabled.
        if (body->isActiveAndEnabled()) {
            body->setVelocity(Vec3(0));
            body->setAngularVelocity(Vec3(0));
        }
    }
}

// Entry 0 holds the fielders on the pitch and the later entries are layouts to copy, so fewer than
// two entries leave nothing to choose.
void cricket_groundFielder::updateFielder() {
    app().log().info("updateFielder=====");
    if (_fielderPos.size() < 2) return;
    // Starts at 1 to skip the live entry: three entries give layout 1 or 2.
    const int layout = app().random().range(1, static_cast<int>(_fielderPos.size()));
    const auto& live = _fielderPos.front()._pos;
    const auto& spots = _fielderPos[static_cast<std::size_t>(layout)]._pos;
    const stumpsController* stumps = stumpsController::instance;
    // Fielders and spots pair up by index; a fielder without a spot keeps its place.
    for (std::size_t i = 0; i < live.size() && i < spots.size(); ++i) {
        if (!live[i] || !spots[i]) continue;
        engine::Transform& fielder = *live[i];
        // Moved before turning, because the look target below takes its height from the new
        // position.
        fielder.setPosition(spots[i]->position());
        if (stumps && !stumps->stumps.empty() && stumps->stumps.front()) {
            // Looking at the stump's foot would tip the fielder over: keep them upright.
            Vec3 target = stumps->stumps.front()->transform().position();
            target.y = fielder.position().y;
            fielder.lookAt(target);
        }
    }
}

}  // namespace cricket
