// The scripted people: they see what is on the screen (positions, token numbers) and touch it
// through engine/input, at human speeds and with human error. They never call game code.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>

#include "engine/camera/camera.h"
#include "engine/input/input.h"
#include "engine/physics2d/physics2d.h"
#include "engine/ui/ui.h"
#include "rallyon/frame/frame.h"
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

// How well a person plays: a careful one reacts quickly, aims well and moves briskly; a casual
// one reacts later, aims worse and moves slower (multipliers of the careful person's values).
struct Skill {
    float reaction = 1;  // thinking and reaction times
    float error = 1;     // aim errors
    float pace = 1;      // hand speeds and tapping tempo
};
constexpr Skill kCareful{};
constexpr Skill kCasual{2.5f, 2.5f, 0.7f};

class Person {
public:
    explicit Person(std::uint64_t seed) : random_(seed) {}
    float uniform(float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random_);
    }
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
    BothSides(bool local, std::uint64_t seed, Skill skill) : lower_(0, true, seed, skill) {
        if (local) upper_.emplace(1, false, seed * 31 + 7, skill);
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
    MupoTapper(int finger, bool lower, std::uint64_t seed, Skill skill)
        : finger_(finger),
          button_(lower ? "hitBtn0" : "hitBtn1"),
          person_(seed),
          tempo_(person_.uniform(0.12f, 0.19f) / skill.pace) {}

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
        const Vec2 spot =
            area.center() +
            Vec2(person_.uniform(-0.25f, 0.25f), person_.uniform(-0.25f, 0.25f)) * area.size();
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
    TindleDragger(int finger, bool lower, std::uint64_t seed, Skill skill)
        : finger_(finger), figure_(lower ? "User" : "Opp"), person_(seed), skill_(skill) {}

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
        reaction_ = person_.uniform(0.35f, 0.6f) * skill_.reaction;
        speed_ = person_.uniform(4.5f, 6.5f) * skill_.pace;
        target_.reset();
        float best = 0;
        for (const ::rallyon::Tindle_GrabberCell* cell :
             app.findComponents<::rallyon::Tindle_GrabberCell>()) {
            if (cell->isGrabbed() || cell->isDestroying() || cell->run < 0) continue;
            const engine::Vec3 p = cell->transform().position();
            const float worth =
                static_cast<float>(cell->run) / (glm::length(Vec2(p.x, p.y) - from) + 1.5f);
            if (worth > best) {
                best = worth;
                target_ = Vec2(p.x, p.y);
            }
        }
        aimError_ = Vec2{person_.uniform(-0.4f, 0.4f), person_.uniform(-0.4f, 0.4f)} * skill_.error;
        carelessness_ = person_.chance(0.2f * skill_.error);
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
    Skill skill_;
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
    VexaStriker(int finger, bool lower, std::uint64_t seed, Skill skill)
        : finger_(finger),
          striker_(lower ? "User" : "Opp"),
          side_(lower ? -1.0f : 1.0f),
          person_(seed),
          skill_(skill) {}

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
        think_ = person_.uniform(0.12f, 0.22f) * skill_.reaction;
        speed_ = person_.uniform(8.0f, 11.0f) * skill_.pace;
        const bool inOwnHalf = ball.y * side_ > 0.3f;
        const bool behind = (ball.y - at.y) * side_ > 0.2f;  // nearer the own goal than the striker
        if (inOwnHalf && !behind) {
            // Through the ball toward the far goal, with a little aim error.
            const Vec2 goal{person_.uniform(-1.2f, 1.2f) * skill_.error, -side_ * 7.0f};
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
    Skill skill_;
    Vec2 hand_{0}, target_{0};
    float think_ = 0, speed_ = 9;
};

// --- Darro: picks up the nearest resting ball and flicks it: aimed at the far stumps with some
// aim error, straight up the pitch without aiming, or not at all (a tap and a lift where it
// lies); then the next ball.

enum class Throw { Aimed, StraightUp, Tap };

class DarroThrower : public ScriptedPlayer {
public:
    DarroThrower(std::uint64_t seed, Skill skill, Throw style)
        : person_(seed),
          skill_(skill),
          style_(style),
          tempo_(person_.uniform(0.5f, 1.0f) * skill.reaction) {}

    void frame(App& app) override {
        const float dt = static_cast<float>(app.time().unscaledDeltaTime());
        wait_ -= dt;
        if (wait_ > 0) return;
        if (!finger_.isDown()) {
            pickUp(app);
            return;
        }
        const std::optional<Vec2> ball = held_ ? worldOf(*held_) : std::nullopt;
        if (!ball || style_ == Throw::Tap) {
            letGo(app);
            return;
        }
        // The finger runs ahead of the ball toward the aim; lifted once well ahead.
        hand_ += aim_ * flick_ * dt;
        finger_.move(app, toScreen(app, hand_));
        if (glm::length(hand_ - *ball) > 1.1f) letGo(app);
    }

private:
    static std::optional<Vec2> worldOf(const engine::Ref<engine::GameObject>& object) {
        if (!object || object->isDestroying()) return std::nullopt;
        const engine::Vec3 at = object->transform().position();
        return Vec2{at.x, at.y};
    }

    void letGo(App& app) {
        finger_.lift(app);
        held_ = {};
        wait_ = tempo_ * person_.uniform(0.7f, 1.3f);  // finding the next ball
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
        const float error = person_.uniform(-0.13f, 0.13f) * skill_.error;  // radians
        const Vec2 way = style_ == Throw::StraightUp ? Vec2(0, 1) : glm::normalize(stumps - hand_);
        aim_ = {way.x * std::cos(error) - way.y * std::sin(error),
                way.x * std::sin(error) + way.y * std::cos(error)};
        if (style_ == Throw::StraightUp) aim_ = way;
        flick_ = person_.uniform(9.0f, 13.0f) * skill_.pace;
        finger_.press(app, toScreen(app, hand_));
        wait_ = person_.uniform(0.08f, 0.16f) * skill_.reaction;  // a moment to settle the finger
    }

    Finger finger_{0};
    Person person_;
    Skill skill_;
    Throw style_;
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
    KolboHand(std::uint64_t seed, Skill skill) : person_(seed), skill_(skill) {}

    void frame(App& app) override {
        const std::optional<Vec2> ball = worldOf(app, "ball");
        if (!ball) return;
        const float dt = static_cast<float>(app.time().unscaledDeltaTime());
        // Which way the ball runs, as the eye sees it from one frame to the next.
        if (lastBall_ && *ball != *lastBall_) heading_ = ball->y - lastBall_->y;
        lastBall_ = ball;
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
        const Vec2 next =
            finger_.at() + Vec2(direction_ * person_.uniform(14, 24) * skill_.pace, 0);
        finger_.move(app, {std::clamp(next.x, 40.0f, 1040.0f), next.y});
        if (next.x < 40 || next.x > 1040) finger_.lift(app);
    }

private:
    // The rod the ball comes to next: below it while it runs down, above it while it runs up.
    void decide(App& app, Vec2 ball) {
        think_ = person_.uniform(0.03f, 0.07f) * skill_.reaction;
        float bestGap = 1e9f, offset = 0;
        std::string chosen;
        for (const engine::GameObject* figure : app.findAllWithTag("p1")) {
            const engine::Vec3 at = figure->transform().position();
            const float ahead = heading_ < 0 ? ball.y - at.y : at.y - ball.y;
            if (ahead < -0.3f) continue;  // the ball has passed this rod
            const float gap = ahead * 3 + std::abs(at.x - ball.x);
            if (gap < bestGap) {
                bestGap = gap;
                chosen = figure->transform().parent()->gameObject().name();
                offset = ball.x - at.x;
            }
        }
        rod_ = chosen;
        offset += person_.uniform(-0.15f, 0.15f) * skill_.error;
        direction_ = std::abs(offset) < 0.25f ? 0.0f : (offset > 0 ? 1.0f : -1.0f);
    }

    Finger finger_{0};
    Person person_;
    Skill skill_;
    std::string rod_, pressedOn_;
    std::optional<Vec2> lastBall_;
    float heading_ = 0;
    float direction_ = 0;
    float think_ = 0;
};

// --- what every game shares

// Touches nothing.
class Idle : public ScriptedPlayer {
public:
    void frame(App&) override {}
};

// A child on the glass: presses, drags and lifts anywhere on the field (not on the bars, whose
// exit and help buttons would stop the game), at random.
class RandomTouches : public ScriptedPlayer {
public:
    explicit RandomTouches(std::uint64_t seed) : person_(seed) {}
    void frame(App& app) override {
        wait_ -= static_cast<float>(app.time().unscaledDeltaTime());
        if (wait_ > 0) return;
        wait_ = person_.uniform(0.1f, 0.4f);
        const Vec2 low{0, kBar}, high{static_cast<float>(app.screenWidth()),
                                      static_cast<float>(app.screenHeight()) - kBar};
        if (!finger_.isDown()) {
            finger_.press(app,
                          low + Vec2(person_.uniform(0, 1), person_.uniform(0, 1)) * (high - low));
        } else if (person_.chance(0.6f)) {
            const Vec2 to =
                finger_.at() + Vec2(person_.uniform(-300, 300), person_.uniform(-300, 300));
            finger_.move(app, glm::clamp(to, low, high));
        } else {
            finger_.lift(app);
        }
    }

private:
    static constexpr float kBar = 200;  // pixels: the bars' height
    Finger finger_{0};
    Person person_;
    float wait_ = 0;
};

// A finger that takes hold of the own piece (where `grip` shows it) and then runs along a
// loop of world points at a steady speed, or stays where it landed when the loop is empty.
// A piece that goes (a rally's end) is gripped again when the next one shows.
class Loop : public ScriptedPlayer {
public:
    using Grip = std::function<std::optional<Vec2>(const App&)>;
    Loop(Grip grip, std::vector<Vec2> loop, float speed)
        : grip_(std::move(grip)), loop_(std::move(loop)), speed_(speed) {}

    void frame(App& app) override {
        const std::optional<Vec2> piece = grip_(app);
        if (!piece) {
            finger_.lift(app);
            return;
        }
        if (!finger_.isDown()) {
            hand_ = *piece;
            finger_.press(app, toScreen(app, hand_));
            return;
        }
        if (loop_.empty()) return;
        const float dt = static_cast<float>(app.time().unscaledDeltaTime());
        const Vec2 next = loop_[at_ % loop_.size()];
        const Vec2 way = next - hand_;
        const float distance = glm::length(way);
        if (distance <= speed_ * dt) {
            hand_ = next;
            ++at_;
        } else {
            hand_ += way * (speed_ * dt / distance);
        }
        finger_.move(app, toScreen(app, hand_));
    }

private:
    Grip grip_;
    std::vector<Vec2> loop_;
    float speed_;
    std::size_t at_ = 0;
    Finger finger_{0};
    Vec2 hand_{0};
};

Loop::Grip named(std::string name) {
    return [name](const App& app) { return worldOf(app, name); };
}

// The ball that has lain longest: the first live one in the engine's order.
std::optional<Vec2> oldestBall(const App& app) {
    for (const engine::GameObject* ball : app.findAllWithTag("RRBall")) {
        if (ball->isDestroying()) continue;
        const engine::Vec3 at = ball->transform().position();
        return Vec2{at.x, at.y};
    }
    return std::nullopt;
}

// The score a side's bar shows: the lower bar is the player's.
std::optional<int> shownScore(const App& app, bool own) {
    std::optional<int> score;
    float bestY = 0;
    for (const engine::Text* text : app.findComponents<engine::Text>()) {
        if (text->gameObject().name() != "score" || !text->gameObject().activeInHierarchy())
            continue;
        const auto* rect = text->gameObject().getComponent<engine::RectTransform>();
        if (!rect) continue;
        const float y = rect->screenRect().center().y;
        if (!score || (own ? y < bestY : y > bestY)) {
            bestY = y;
            score = std::atoi(text->text.c_str());
        }
    }
    return score;
}

// Plays like `careful` until the rule says stop, then lets go of the screen; plays again, as
// a fresh person, when the rule allows it once more.
class Stall : public ScriptedPlayer {
public:
    enum class Rule { AfterFirstScore, WhileAhead };
    using Make = std::function<std::unique_ptr<ScriptedPlayer>()>;
    Stall(Make make, Rule rule) : make_(std::move(make)), rule_(rule) {}

    void frame(App& app) override {
        const int own = shownScore(app, true).value_or(0);
        const int other = shownScore(app, false).value_or(0);
        scored_ = scored_ || own > 0;
        const bool resting = rule_ == Rule::AfterFirstScore ? scored_ : own > other;
        if (resting) {
            if (playing_) liftAll(app);
            playing_.reset();
            return;
        }
        if (!playing_) playing_ = make_();
        playing_->frame(app);
    }

private:
    static void liftAll(App& app) {
        engine::Input& input = engine::input(app);
        for (const engine::Touch& touch : std::vector<engine::Touch>(input.touches()))
            if (touch.phase != engine::TouchPhase::Ended &&
                touch.phase != engine::TouchPhase::Canceled)
                input.touchEnd(touch.fingerId, touch.position);
    }

    Make make_;
    Rule rule_;
    std::unique_ptr<ScriptedPlayer> playing_;
    bool scored_ = false;
};

std::unique_ptr<ScriptedPlayer> skilled(std::string_view game, bool local, std::uint64_t seed,
                                        Skill skill) {
    if (game == "mupo") return std::make_unique<BothSides<MupoTapper>>(local, seed, skill);
    if (game == "tindle") return std::make_unique<BothSides<TindleDragger>>(local, seed, skill);
    if (game == "vexa") return std::make_unique<BothSides<VexaStriker>>(local, seed, skill);
    if (game == "darro") return std::make_unique<DarroThrower>(seed, skill, Throw::Aimed);
    if (game == "kolbo") return std::make_unique<KolboHand>(seed, skill);
    return nullptr;
}

// The own rod's strip lies on the rod's line.
Loop::Grip rodLine(int rod) {
    return [rod](const App& app) -> std::optional<Vec2> {
        const std::optional<Vec2> line = worldOf(app, "userLine" + std::to_string(rod));
        if (!line) return std::nullopt;
        return Vec2(0, line->y);
    };
}

std::vector<Vec2> along(Vec2 from, Vec2 to) {
    return {from, to};
}

// Back and forth over the whole field in rows.
std::vector<Vec2> mowing(Vec2 half, int rows) {
    std::vector<Vec2> path;
    for (int row = 0; row < rows; ++row) {
        const float y =
            -half.y + 2 * half.y * static_cast<float>(row) / static_cast<float>(rows - 1);
        const float side = row % 2 == 0 ? -1.0f : 1.0f;
        path.push_back({side * half.x, y});
        path.push_back({-side * half.x, y});
    }
    return path;
}

// The single inputs each game's pieces allow, repeated for a whole game.
std::unique_ptr<ScriptedPlayer> repeated(std::string_view game, std::string_view name,
                                         std::uint64_t seed) {
    // Tapping is Mupo's one input: the fastest steady thumb, ten or more taps a second.
    if (game == "mupo" && name == "mash")
        return std::make_unique<BothSides<MupoTapper>>(false, seed, Skill{1, 1, 1.6f});
    if (game == "vexa" && name == "sweep")
        return std::make_unique<Loop>(named("User"), along({-4.5f, -5.3f}, {4.5f, -5.3f}), 8);
    if (game == "vexa" && name == "charge")
        return std::make_unique<Loop>(named("User"), along({0, -1}, {0, -6}), 8);
    if (game == "tindle" && name == "sweep")
        return std::make_unique<Loop>(named("User"), mowing({4.6f, 6.4f}, 5), 6);
    if (game == "kolbo" && name.starts_with("wiggle") && name.size() == 7 && name[6] >= '1' &&
        name[6] <= '3') {
        const int rod = name[6] - '0';
        const float y = rod == 1 ? -5.7f : rod == 2 ? -1.5f : 3.6f;
        return std::make_unique<Loop>(rodLine(rod), along({-4.2f, y}, {4.2f, y}), 8);
    }
    if (game == "darro" && name == "flick-up")
        return std::make_unique<DarroThrower>(seed, kCareful, Throw::StraightUp);
    if (game == "darro" && name == "tap")
        return std::make_unique<DarroThrower>(seed, kCareful, Throw::Tap);
    return nullptr;
}

// Holds the own piece still: the striker or figure, the oldest ball, a strip, the button.
Loop::Grip ownPiece(std::string_view game) {
    if (game == "darro") return oldestBall;
    if (game == "kolbo") return rodLine(2);
    if (game == "mupo")
        return [](const App& app) -> std::optional<Vec2> {
            const engine::GameObject* button = app.find("hitBtn0");
            const auto* rect = button ? button->getComponent<engine::RectTransform>() : nullptr;
            if (!rect) return std::nullopt;
            return ::rallyon::worldPoint(app, rect->screenRect().center());
        };
    return named("User");
}

}  // namespace

std::vector<std::string> playerNames(std::string_view game) {
    std::vector<std::string> names{"careful", "casual",     "random",   "idle",
                                   "hold",    "score-once", "lead-idle"};
    const std::map<std::string_view, std::vector<std::string>> singles = {
        {"mupo", {"mash"}},
        {"vexa", {"sweep", "charge"}},
        {"tindle", {"sweep"}},
        {"kolbo", {"wiggle1", "wiggle2", "wiggle3"}},
        {"darro", {"flick-up", "tap"}},
    };
    if (auto found = singles.find(game); found != singles.end())
        names.insert(names.end(), found->second.begin(), found->second.end());
    return names;
}

std::unique_ptr<ScriptedPlayer> scriptedPlayer(std::string_view game, std::string_view name,
                                               bool local, std::uint64_t seed) {
    if (name == "careful") return skilled(game, local, seed, kCareful);
    if (name == "casual") return skilled(game, local, seed, kCasual);
    if (local) return nullptr;  // the other strategies play the player's side alone
    if (name == "idle") return std::make_unique<Idle>();
    if (name == "random") return std::make_unique<RandomTouches>(seed);
    if (name == "hold") return std::make_unique<Loop>(ownPiece(game), std::vector<Vec2>{}, 0);
    if (name == "score-once" || name == "lead-idle") {
        const std::string g(game);
        return std::make_unique<Stall>(
            [g, seed] { return skilled(g, false, seed, kCareful); },
            name == "score-once" ? Stall::Rule::AfterFirstScore : Stall::Rule::WhileAhead);
    }
    return repeated(game, name, seed);
}

}  // namespace sim::rallyon
