// The scripted people: they see what is on the screen (positions, token numbers) and touch it
// through engine/input, at human speeds and with human error. They never call game code.
#include <cmath>
#include <random>

#include "engine/camera/camera.h"
#include "engine/input/input.h"
#include "engine/physics2d/physics2d.h"
#include "engine/ui/ui.h"
#include "rallyon/kolbo/kolbo.h"
#include "rallyon/tindle/tindle.h"
#include "sim/rallyon/rallyon_sim.h"

namespace sim::rallyon {
namespace {

using engine::App;
using engine::Vec2;

Vec2 toScreen(const App& app, Vec2 world) {
    const engine::Camera* camera = engine::Camera::main(app);
    if (!camera) return world;
    const engine::Vec3 screen = camera->worldToScreenPoint({world.x, world.y, 0});
    return {screen.x, screen.y};
}

std::optional<Vec2> worldOf(const App& app, std::string_view name) {
    const engine::GameObject* object = app.find(name);
    if (!object || object->isDestroying()) return std::nullopt;
    const engine::Vec3 at = object->transform().position();
    return Vec2{at.x, at.y};
}

class Person {
public:
    explicit Person(std::uint64_t seed) : random_(seed) {}
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random_); }
    bool chance(float p) { return uniform(0, 1) < p; }

private:
    std::mt19937_64 random_;
};

// One finger on the glass.
class Finger {
public:
    explicit Finger(int id) : id_(id) {}
    bool isDown() const { return down_; }
    Vec2 at() const { return at_; }
    void press(App& app, Vec2 screen) {
        engine::input(app).touchBegin(id_, screen);
        down_ = true;
        at_ = screen;
    }
    void move(App& app, Vec2 screen) {
        if (!down_) return;
        engine::input(app).touchMove(id_, screen);
        at_ = screen;
    }
    void lift(App& app) {
        if (!down_) return;
        engine::input(app).touchEnd(id_, at_);
        down_ = false;
    }

private:
    int id_;
    bool down_ = false;
    Vec2 at_{0};
};

// The player's side and, in local mode, the second person's, each played by a person of its own.
template <class Side>
class BothSides : public ScriptedPlayer {
public:
    BothSides(bool local, std::uint64_t seed) : lower_(0, true, seed) {
        if (local) upper_.emplace(1, false, seed * 31 + 7);
    }
    void frame(App& app) override {
        lower_.frame(app);
        if (upper_) upper_->frame(app);
    }

private:
    Side lower_;
    std::optional<Side> upper_;
};

// --- Mupo: quick taps on the own button, five to eight a second, each person at a tempo of
// their own.

class MupoTapper {
public:
    MupoTapper(int finger, bool lower, std::uint64_t seed)
        : finger_(finger),
          button_(lower ? "hitBtn0" : "hitBtn1"),
          person_(seed),
          tempo_(person_.uniform(0.12f, 0.19f)) {}

    void frame(App& app) {
        if (finger_.isDown()) {
            finger_.lift(app);
            return;
        }
        wait_ -= static_cast<float>(app.time().unscaledDeltaTime());
        if (wait_ > 0) return;
        wait_ = tempo_ * person_.uniform(0.8f, 1.25f);
        const engine::GameObject* object = app.find(button_);
        const auto* rect = object ? object->getComponent<engine::RectTransform>() : nullptr;
        if (!rect) return;
        const engine::ScreenRect area = rect->screenRect();
        // Thumbs land somewhere on the button, not on its exact centre.
        const Vec2 spot = area.center() + Vec2(person_.uniform(-0.25f, 0.25f),
                                                person_.uniform(-0.25f, 0.25f)) * area.size();
        finger_.press(app, spot);
    }

private:
    Finger finger_;
    std::string button_;
    Person person_;
    float tempo_;  // seconds between taps: some people tap faster than others
    float wait_ = 0;
};

// --- Tindle: drags the own figure to the best run token near it, around the wickets.

class TindleDragger {
public:
    TindleDragger(int finger, bool lower, std::uint64_t seed)
        : finger_(finger), figure_(lower ? "User" : "Opp"), person_(seed) {}

    void frame(App& app) {
        const std::optional<Vec2> at = worldOf(app, figure_);
        if (!at) return;
        if (!finger_.isDown()) {
            finger_.press(app, toScreen(app, *at));
            hand_ = *at;
            return;
        }
        const float dt = static_cast<float>(app.time().unscaledDeltaTime());
        reaction_ -= dt;
        if (reaction_ <= 0 || !target_) pickTarget(app, *at);
        if (!target_) return;
        Vec2 way = *target_ + aimError_ - hand_;
        const float distance = glm::length(way);
        if (distance < 1e-3f) return;
        Vec2 step = way * std::min(1.0f, speed_ * dt / distance);
        step += dodge(app, hand_ + step) * speed_ * dt;
        hand_ += step;
        finger_.move(app, toScreen(app, hand_));
    }

private:
    void pickTarget(App& app, Vec2 from) {
        reaction_ = person_.uniform(0.35f, 0.6f);
        speed_ = person_.uniform(4.5f, 6.5f);
        target_.reset();
        float best = 0;
        for (const ::rallyon::Tindle_GrabberCell* cell :
             app.findComponents<::rallyon::Tindle_GrabberCell>()) {
            if (cell->isGrabbed() || cell->isDestroying() || cell->run < 0) continue;
            const engine::Vec3 p = cell->transform().position();
            const float worth = static_cast<float>(cell->run) / (glm::length(Vec2(p.x, p.y) - from) + 1.5f);
            if (worth > best) {
                best = worth;
                target_ = Vec2(p.x, p.y);
            }
        }
        aimError_ = {person_.uniform(-0.4f, 0.4f), person_.uniform(-0.4f, 0.4f)};
        carelessness_ = person_.chance(0.2f);
    }

    // A sideways push away from a wicket the hand is about to touch; a careless moment misses it.
    Vec2 dodge(App& app, Vec2 hand) {
        if (carelessness_) return Vec2(0);
        Vec2 away{0};
        for (const ::rallyon::Tindle_GrabberCell* cell :
             app.findComponents<::rallyon::Tindle_GrabberCell>()) {
            if (cell->run >= 0 || cell->isDestroying()) continue;
            const engine::Vec3 p = cell->transform().position();
            const Vec2 off = hand - Vec2(p.x, p.y);
            const float d = glm::length(off);
            if (d < 1.3f && d > 1e-3f) away += off / d * (1.3f - d);
        }
        return away;
    }

    Finger finger_;
    std::string figure_;
    Person person_;
    Vec2 hand_{0};
    std::optional<Vec2> target_;
    Vec2 aimError_{0};
    float reaction_ = 0;
    float speed_ = 8;
    bool carelessness_ = false;
};

// --- Vexa: holds the own striker, defends the goal while the ball is away and strikes it
// toward the other goal when it comes into the own half.

class VexaStriker {
public:
    VexaStriker(int finger, bool lower, std::uint64_t seed)
        : finger_(finger),
          striker_(lower ? "User" : "Opp"),
          side_(lower ? -1.0f : 1.0f),
          person_(seed) {}

    void frame(App& app) {
        const std::optional<Vec2> at = worldOf(app, striker_);
        const std::optional<Vec2> ball = worldOf(app, "Ball");
        if (!at || !ball) {
            finger_.lift(app);
            return;
        }
        if (!finger_.isDown()) {
            finger_.press(app, toScreen(app, *at));
            hand_ = *at;
            return;
        }
        const float dt = static_cast<float>(app.time().unscaledDeltaTime());
        think_ -= dt;
        if (think_ <= 0) decide(*ball, *at);
        const Vec2 way = target_ - hand_;
        const float distance = glm::length(way);
        if (distance > 1e-3f) hand_ += way * std::min(1.0f, speed_ * dt / distance);
        finger_.move(app, toScreen(app, hand_));
    }

private:
    void decide(Vec2 ball, Vec2 at) {
        think_ = person_.uniform(0.12f, 0.22f);
        speed_ = person_.uniform(8.0f, 11.0f);
        const bool inOwnHalf = ball.y * side_ > 0.3f;
        const bool behind = (ball.y - at.y) * side_ > 0.2f;  // nearer the own goal than the striker
        if (inOwnHalf && !behind) {
            // Through the ball toward the far goal, with a little aim error.
            const Vec2 goal{person_.uniform(-1.2f, 1.2f), -side_ * 7.0f};
            const Vec2 shot = glm::normalize(goal - ball);
            target_ = ball + shot * 0.9f;
        } else if (behind) {
            target_ = {ball.x * 0.5f + (ball.x > at.x ? -0.8f : 0.8f), side_ * 6.0f};
        } else {
            target_ = {std::clamp(ball.x * 0.6f, -2.0f, 2.0f), side_ * 5.4f};
        }
    }

    Finger finger_;
    std::string striker_;
    float side_;  // -1 the lower half, 1 the upper
    Person person_;
    Vec2 hand_{0}, target_{0};
    float think_ = 0, speed_ = 9;
};

// --- Darro: picks up the nearest ball, flicks it toward the far stumps with some aim error and
// lets go; then the next ball.

class DarroThrower : public ScriptedPlayer {
public:
    explicit DarroThrower(std::uint64_t seed)
        : person_(seed), tempo_(person_.uniform(0.5f, 1.0f)) {}

    void frame(App& app) override {
        const float dt = static_cast<float>(app.time().unscaledDeltaTime());
        wait_ -= dt;
        if (wait_ > 0) return;
        if (!finger_.isDown()) {
            pickUp(app);
            return;
        }
        const std::optional<Vec2> ball = held_ ? worldOf(*held_) : std::nullopt;
        if (!ball) {
            finger_.lift(app);
            return;
        }
        // The finger runs ahead of the ball toward the aim; lifted once well ahead.
        hand_ += aim_ * flick_ * dt;
        finger_.move(app, toScreen(app, hand_));
        if (glm::length(hand_ - *ball) > 1.1f) {
            finger_.lift(app);
            held_ = {};
            wait_ = tempo_ * person_.uniform(0.7f, 1.3f);  // finding the next ball
        }
    }

private:
    static std::optional<Vec2> worldOf(const engine::Ref<engine::GameObject>& object) {
        if (!object || object->isDestroying()) return std::nullopt;
        const engine::Vec3 at = object->transform().position();
        return Vec2{at.x, at.y};
    }

    void pickUp(App& app) {
        engine::GameObject* nearest = nullptr;
        float best = 1e9f;
        for (engine::GameObject* ball : app.findAllWithTag("RRBall")) {
            if (ball->isDestroying()) continue;
            const engine::Vec3 at = ball->transform().position();
            const auto* body = ball->getComponent<engine::Rigidbody2D>();
            if (body && glm::length(body->velocity()) > 1.5f) continue;  // already flying
            const float d = glm::length(Vec2(at.x, at.y) - Vec2(0, -5));
            if (d < best) {
                best = d;
                nearest = ball;
            }
        }
        if (!nearest) return;
        const engine::Vec3 at = nearest->transform().position();
        hand_ = {at.x, at.y};
        held_ = *nearest;
        const Vec2 stumps{0, 6.3f};
        const float error = person_.uniform(-0.13f, 0.13f);  // radians
        const Vec2 way = glm::normalize(stumps - hand_);
        aim_ = {way.x * std::cos(error) - way.y * std::sin(error),
                way.x * std::sin(error) + way.y * std::cos(error)};
        flick_ = person_.uniform(9.0f, 13.0f);
        finger_.press(app, toScreen(app, hand_));
        wait_ = person_.uniform(0.08f, 0.16f);  // a moment to settle the finger
    }

    Finger finger_{0};
    Person person_;
    float tempo_;  // seconds to find the next ball: some people are quicker
    engine::Ref<engine::GameObject> held_;
    Vec2 hand_{0}, aim_{0, 1};
    float flick_ = 10;
    float wait_ = 0.3f;
};

// --- Kolbo: one hand on the strip of the own rod nearest the ball, sliding it toward the
// ball and lifting once a figure stands in the ball's way.

class KolboHand : public ScriptedPlayer {
public:
    explicit KolboHand(std::uint64_t seed) : person_(seed) {}

    void frame(App& app) override {
        const std::optional<Vec2> ball = worldOf(app, "ball");
        if (!ball) return;
        const float dt = static_cast<float>(app.time().unscaledDeltaTime());
        think_ -= dt;
        if (think_ <= 0) decide(app, *ball);
        if (direction_ == 0 || rod_.empty()) {
            finger_.lift(app);
            return;
        }
        const engine::GameObject* strip = app.find(rod_ + "Strip");
        const auto* rect = strip ? strip->getComponent<engine::RectTransform>() : nullptr;
        if (!rect) return;
        if (!finger_.isDown() || pressedOn_ != rod_) {
            finger_.lift(app);
            finger_.press(app, rect->screenRect().center());
            pressedOn_ = rod_;
            return;
        }
        // A sliding thumb: some pixels a frame the way the rod should go.
        const Vec2 next = finger_.at() + Vec2(direction_ * person_.uniform(14, 24), 0);
        finger_.move(app, {std::clamp(next.x, 40.0f, 1040.0f), next.y});
        if (next.x < 40 || next.x > 1040) finger_.lift(app);
    }

private:
    // The rod the ball comes to next: below it while it runs down, above it while it runs up.
    void decide(App& app, Vec2 ball) {
        think_ = person_.uniform(0.03f, 0.07f);
        const auto* body = app.findComponent<::rallyon::Kolbo_BallController>();
        const float heading = body && body->body ? body->body->velocity().y : 0;
        float bestGap = 1e9f, offset = 0;
        std::string chosen;
        for (const ::rallyon::Kolbo_PlayerController* figure :
             app.findComponents<::rallyon::Kolbo_PlayerController>()) {
            if (figure->player != "p1") continue;
            const engine::Vec3 at = figure->transform().position();
            const float ahead = heading < 0 ? ball.y - at.y : at.y - ball.y;
            if (ahead < -0.3f) continue;  // the ball has passed this rod
            const float gap = ahead * 3 + std::abs(at.x - ball.x);
            if (gap < bestGap) {
                bestGap = gap;
                chosen = figure->parentName;
                offset = ball.x - at.x;
            }
        }
        rod_ = chosen;
        offset += person_.uniform(-0.15f, 0.15f);
        direction_ = std::abs(offset) < 0.25f ? 0.0f : (offset > 0 ? 1.0f : -1.0f);
    }

    Finger finger_{0};
    Person person_;
    std::string rod_, pressedOn_;
    float direction_ = 0;
    float think_ = 0;
};

}  // namespace

std::unique_ptr<ScriptedPlayer> scriptedPlayer(std::string_view game, bool local,
                                               std::uint64_t seed) {
    if (game == "mupo") return std::make_unique<BothSides<MupoTapper>>(local, seed);
    if (game == "tindle") return std::make_unique<BothSides<TindleDragger>>(local, seed);
    if (game == "vexa") return std::make_unique<BothSides<VexaStriker>>(local, seed);
    if (game == "darro") return std::make_unique<DarroThrower>(seed);
    if (game == "kolbo") return std::make_unique<KolboHand>(seed);
    return nullptr;
}

}  // namespace sim::rallyon
