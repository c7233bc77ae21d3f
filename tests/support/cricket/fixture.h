// One App with a batting game's scenes and settings object, stepped on the virtual clock, for
// the cricket tests and benches that need the whole field (and no relay): Zandor's here,
// Pogwick's in pogwick_field.h.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "games/cricket/zandor/zandor.h"
#include "scenes/cricket/cricket_scenes.h"
#include "tests/support/launched_app.h"

namespace crickettest {

inline constexpr const char* kLocalLogin = "me";

struct FieldOptions {
    std::uint64_t seed = 1;
    int totalBall = 6;
    shell::MyGameMode mode = shell::MyGameMode::playWithTarvioFriend;
    bool hintSeen = true;  // the first-game hint was shown in an earlier run
    int level = 0;         // stored challenge level
    std::string language = "en";
    scenes::ZandorField field;
};

template <class G>
class GameField : public testsupport::LaunchedApp {
public:
    // `registerScenes` registers the game's match scenes; `hintKey` is the first-game hint's
    // stored key.
    GameField(const FieldOptions& options, const std::function<void(engine::App&)>& registerScenes,
              std::vector<shell::Challenge> levels, const std::string& hintKey);

    match::GS<G>& settings() { return *settings_; }
    const std::vector<cricket::BallResult>& results() {
        return cricket::ballLog(this->app()).results;
    }

private:
    match::GS<G>* settings_ = nullptr;
};

extern template class GameField<match::Cricket>;
extern template class GameField<match::Pogwick>;

// A strip of field for one ball: the ground, and a ball of the game's kind 1 m above the
// origin that flies under the game's rules but is never bowled (its lines lie far away).
void flatGround(engine::App& app);
template <class Ball>
Ball& looseBall(engine::App& app, float drag = 0) {
    engine::GameObject& ball = app.createObject("ball");
    ball.transform().setPosition({0, 1, 0});
    ball.addComponent<engine::SphereCollider>().radius = 0.1f;
    auto& body = ball.addComponent<engine::RigidBody>();
    body.canSleep = false;
    body.useGravity = false;
    body.drag = drag;
    Ball& flight = ball.addComponent<Ball>();
    flight.rb = body;
    flight.defaultPosition = {0, 1, 0};
    flight.reachMinLimit = flight.reachMaxLimit = 1000;
    return flight;
}

class FieldApp : public GameField<match::Cricket> {
public:
    explicit FieldApp(const FieldOptions& options = {});
};

}  // namespace crickettest
