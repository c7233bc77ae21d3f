/*
 * Plays the batting game by touch input alone: it watches the active ball, plans one swipe per
 * delivery and feeds it to the engine's input as begin, move and end events spread over frames.
 * The plan fixes a start moment, a duration and two screen points, all drawn at random around a
 * BatterStyle; those members then steer the later frames. Styles come from a name, either a fixed
 * word or a "swipe:" text, and the plugin at the end resolves that name and attaches a batter to a
 * client.
 */
#include "sim/batting/scripted_batter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <glm/geometric.hpp>

#include "engine/camera/camera.h"
#include "engine/input/input.h"
#include "games/cricket/batting/batting.h"

namespace cricket {
namespace {

constexpr double kRadians = 0.017453292519943295;
constexpr double kPi = 3.141592653589793;

// A fresh delivery is on its way and nothing has been decided about it yet.
bool inFlight(const BallFlight& ball) {
    return ball.isBallThrown && !ball.isBallHit && !ball.isMiss;
}

// Distance left to reachMaxLimit divided by forward speed: 10 units at speed 20 give 0.5 s.
// Without a measured speed above 0.5 it uses ballSpeed, raised to at least 1, so the divisor is
// never zero. The result turns negative once the ball is past the line, which still satisfies a
// "time left <= lead" test.
double secondsToHitLine(const BallFlight& ball) {
    const float speed = ball.rb ? ball.rb->velocity().z : 0.0f;
    const float along = speed > 0.5f ? speed : std::max(ball.ballSpeed, 1.0f);
    return (ball.reachMaxLimit - ball.transform().position().z) / along;
}

// Degrees from straight down the ground (towards -z), positive towards +x.
double bearingOf(double x, double towardsBowler) {
    return std::atan2(x, towardsBowler) / kRadians;
}

// Where a swipe `degrees` right of straight up sends the ball, as the batter has learnt it.
double swipeBearing(const engine::Camera& camera, double degrees, float loft) {
    const float a = static_cast<float>(degrees * kRadians);
    // Only half of the sideways part counts before normalising, so a 45 degree swipe enters
    // localShotDirection at about 26.6 degrees. World z is negated below because the bowler's end
    // lies towards -z.
    const Vec3 swipe = glm::normalize(Vec3(0.5f * std::sin(a), std::cos(a), 0));
    const Vec3 world = camera.transform().rotation() * localShotDirection(swipe, loft);
    return bearingOf(world.x, -world.z);
}

std::optional<double> number(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: an empty field or "0.3x" gives nothing, which is how a
    // malformed strategy name gets rejected.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "swipe:LENGTH:DEGREES:LIFT" as the careful hand plays it.
std::optional<BatterStyle> repeatedSwipe(const BatterStyle& careful, std::string_view name) {
    constexpr std::string_view prefix = "swipe:";
    if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
    std::vector<double> values;
    std::string_view rest = name.substr(prefix.size());
    // Going on while fewer than three values are read makes a short name fail: after
    // "swipe:0.3:10" the rest is empty, and number() refuses it. A fourth value is refused inside
    // the loop.
    while (!rest.empty() || values.size() < 3) {
        const std::size_t colon = rest.find(':');
        const std::optional<double> value = number(rest.substr(0, colon));
        if (!value) return std::nullopt;
        values.push_back(*value);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (values.size() > 3) return std::nullopt;
    }
    const double length = values[0], degrees = values[1], lift = values[2];
    if (!(length > 0 && length <= 1) || std::abs(degrees) > 180 || !(lift >= 0 && lift <= 2))
        return std::nullopt;
    BatterStyle style = careful;
    // With timesLift set, the lift value is the mean time between the finger leaving the screen
    // and the ball reaching the hit line. Jitter, aim spread and the late and slip chances stay
    // those of the careful hand, so repeated swipes still vary.
    style.timesLift = true;
    style.leadMean = lift;
    style.lengthMin = std::max(0.01, length - 0.03);
    style.lengthMode = length;
    style.lengthMax = std::min(1.0, length + 0.03);
    style.aimDegrees = degrees;
    // A limit of 0 switches off the gap search, so aim() returns exactly the degrees given in the
    // name.
    style.gapAimLimitDegrees = 0;
    return style;
}

}  // namespace

BatterStrategies batterStrategiesFor(double length, double gapAimLimitDegrees) {
    BatterStrategies batters;
    batters.careful = {.leadMean = 0.06,
                       .leadJitter = 0.025,
                       .timesLift = true,
                       .durationMin = 0.08,
                       .durationMax = 0.16,
                       .lengthMin = length - 0.1,
                       .lengthMode = length,
                       .lengthMax = length + 0.1,
                       .aimSpreadDegrees = 8,
                       .gapAimLimitDegrees = gapAimLimitDegrees,
                       .lateChance = 0.02,
                       .slipChance = 0.01};
    // The same swipe with a person's reaction jitter, aimed anywhere ahead.
    batters.casual = batters.careful;
    batters.casual.leadMean = 0.1;
    batters.casual.leadJitter = 0.05;
    batters.casual.aimSpreadDegrees = 20;
    batters.casual.gapAimLimitDegrees = 0;
    batters.casual.lateChance = 0.06;
    batters.casual.slipChance = 0.03;
    return batters;
}

std::optional<BatterStyle> batterStrategy(const BatterStrategies& strategies,
                                          std::string_view name) {
    if (name == "careful") return strategies.careful;
    if (name == "casual") return strategies.casual;
    if (name == "idle") return BatterStyle{.idle = true};
    if (name == "random") return BatterStyle{.anything = true};
    return repeatedSwipe(strategies.careful, name);
}

std::string repeatedSwipeName(double length, double degrees, double lift) {
    char name[64];
    // %g keeps six significant digits, so 0.3, 10 and 0.06 become "swipe:0.3:10:0.06", the form
    // batterStrategy reads back. Even the longest %g outputs fit the 64 characters.
    std::snprintf(name, sizeof name, "swipe:%g:%g:%g", length, degrees, lift);
    return name;
}

void ScriptedBatter::update() {
    const BallFlight* ball = BallFlight::Active;
    if (!ball || style.idle) {
        phase_ = Phase::Waiting;
        return;
    }
    switch (phase_) {
        case Phase::Waiting:
            if (inFlight(*ball)) {
                // Planned once per delivery, since every call draws new random values; planning
                // again each frame would keep moving the start moment.
                style.anything ? planAnything() : plan();
                phase_ = Phase::Watching;
            }
            break;
        case Phase::Watching:
            if (!inFlight(*ball)) {
                // The ball was hit, missed or withdrawn before the planned moment, so this
                // delivery gets no touch at all.
                phase_ = Phase::Done;
            } else if (secondsToHitLine(*ball) <= lead_) {
                begin();
                phase_ = Phase::Swiping;
            }
            break;
        case Phase::Swiping:
            follow();
            break;
        case Phase::Done:
            // Waiting for isBallThrown to drop keeps it to one swipe per delivery; otherwise a
            // ball still in flight would be planned for again.
            if (!ball->isBallThrown) phase_ = Phase::Waiting;
            break;
    }
}

void ScriptedBatter::plan() {
    const BatterStyle& s = style;
    const bool late = uniform(0, 1) < s.lateChance;
    const double planned =
        late ? uniform(0.0, 0.05)
             : std::normal_distribution<double>(s.leadMean, s.leadJitter)(random_);
    duration_ = uniform(s.durationMin, s.durationMax);
    // The lead says how long before the hit line the finger goes down. When the lift is timed, the
    // duration is added: 0.06 planned and 0.12 long start 0.18 s ahead. A late swipe gets no such
    // addition, so 0.03 with the same duration lifts 0.09 s after the ball has crossed.
    lead_ = late ? planned : std::max(0.05, planned + (s.timesLift ? duration_ : 0));
    const double width = app().screenWidth();
    const double height = app().screenHeight();
    from_ = {static_cast<float>(width * uniform(0.42, 0.58)),
             static_cast<float>(height * uniform(0.16, 0.28))};
    // Weight 1 at the mode and 0 at both ends makes a triangular distribution. On a screen 1000
    // pixels high, 0.2, 0.3 and 0.4 give lengths from 200 to 400 pixels, with those near 300 the
    // likeliest.
    const double length = height * std::piecewise_linear_distribution<double>(
                                       {s.lengthMin, s.lengthMode, s.lengthMax}, [&](double x) {
                                           return x == s.lengthMode ? 1.0 : 0.0;
                                       })(random_);
    double degrees = aim() + std::normal_distribution<double>(0, s.aimSpreadDegrees)(random_);
    // A slip discards the aim entirely: half go sideways, 80 to 100 degrees to either side, and
    // half go backwards, between 150 and 210 degrees.
    if (uniform(0, 1) < s.slipChance) {
        degrees = uniform(0, 1) < 0.5 ? uniform(80, 100) * (uniform(0, 1) < 0.5 ? -1 : 1)
                                      : 180 + uniform(-30, 30);
    }
    swipeFrom(degrees * kRadians, length);
}

// A swipe that would leave the screen starts further over, so that it keeps its direction;
// only one too long for the screen is cut short.
void ScriptedBatter::swipeFrom(double angle, double length) {
    const double width = app().screenWidth();
    const double height = app().screenHeight();
    const engine::Vec2 along{static_cast<float>(length * std::sin(angle)),
                             static_cast<float>(length * std::cos(angle))};
    const auto fit = [](float start, float step, double size) {
        // The range of starts for which both start and start + step stay within 1 and size - 1.
        // For size 1000 and step 300 it is 1 to 699, so a start at 800 moves to 699 and the swipe
        // ends at 999.
        const float lo = std::max(1.0f, 1.0f - step);
        const float hi =
            std::min(static_cast<float>(size) - 1, static_cast<float>(size) - 1 - step);
        return lo <= hi ? std::clamp(start, lo, hi) : (lo + hi) / 2;
    };
    from_ = {fit(from_.x, along.x, width), fit(from_.y, along.y, height)};
    to_ = {static_cast<float>(std::clamp(from_.x + along.x, 1.0f, static_cast<float>(width) - 1)),
           static_cast<float>(std::clamp(from_.y + along.y, 1.0f, static_cast<float>(height) - 1))};
}

// Any swipe at any moment until the ball arrives: a person tapping and dragging at random.
void ScriptedBatter::planAnything() {
    const BallFlight* ball = BallFlight::Active;
    // The upper bound is at least 0.1, which keeps the range valid even when the ball is already
    // at or past the line.
    lead_ = uniform(0, ball ? std::max(0.1, secondsToHitLine(*ball)) : 1.0);
    duration_ = uniform(0.03, 0.4);
    const double width = app().screenWidth();
    const double height = app().screenHeight();
    from_ = {static_cast<float>(width * uniform(0.1, 0.9)),
             static_cast<float>(height * uniform(0.1, 0.9))};
    const double length = height * uniform(0.0, 0.7);
    swipeFrom(uniform(0, 2 * kPi), length);
}

// The swipe's direction before the hand's spread: the style's own, or into the widest gap
// between the fielders standing in front of the bat.
double ScriptedBatter::aim() {
    // Without a limit, a field, a ball or a camera there is nothing to search, and the style's own
    // direction stands.
    const double limit = style.gapAimLimitDegrees;
    const cricket_groundFielder* field = cricket_groundFielder::Inst;
    const BallFlight* ball = BallFlight::Active;
    const engine::Camera* camera = engine::Camera::main(app());
    if (limit <= 0 || !field || field->_fielderPos.empty() || !ball || !camera)
        return style.aimDegrees;
    // The bowler, after his run, stands straight down the ground.
    const auto loft = static_cast<float>(style.loftDegrees);
    std::vector<double> fielders{0};
    for (const auto& fielder : field->_fielderPos[0]._pos) {
        if (!fielder) continue;
        const Vec3 at = fielder->position();
        fielders.push_back(bearingOf(at.x, ball->reachMaxLimit - at.z));
    }
    double best = style.aimDegrees, widest = -1;
    // Tries swipes one degree apart and scores each by the angle between its bearing and the
    // nearest fielder. With fielders at 0 and 40, bearing 20 scores 20 and bearing -30 scores 30,
    // so the latter wins. The limit applies to the bearing on the field, while the value returned
    // is the swipe angle on the screen.
    for (double degrees = -70; degrees <= 70; degrees += 1) {
        const double bearing = swipeBearing(*camera, degrees, loft);
        if (std::abs(bearing) > limit) continue;
        double clear = 180;
        for (double fielder : fielders) clear = std::min(clear, std::abs(bearing - fielder));
        // Strictly greater, so on a tie the smaller swipe angle, tried first, is kept. Starting
        // from -1 lets the first candidate within the limit win; if none is, aimDegrees remains.
        if (clear > widest) {
            widest = clear;
            best = degrees;
        }
    }
    return best;
}

void ScriptedBatter::begin() {
    startedAt_ = app().time().time();
    ++swipes;
    engine::input(app()).touchBegin(finger, from_);
}

void ScriptedBatter::follow() {
    const double t = std::min(1.0, (app().time().time() - startedAt_) / duration_);
    // Fingers speed up and then slow down along a flick.
    const float eased = static_cast<float>(0.5 - 0.5 * std::cos(t * kPi));
    const engine::Vec2 at = from_ + (to_ - from_) * eased;
    engine::Input& input = engine::input(app());
    // Each frame sends either a move or the end, never both. The end uses to_ itself, so the swipe
    // finishes on its planned point even if a long frame overshoots the duration.
    if (t < 1) {
        input.touchMove(finger, at);
        return;
    }
    input.touchEnd(finger, to_);
    phase_ = Phase::Done;
}

std::vector<int> ballCodes(engine::App& app) {
    std::vector<int> codes;
    for (const BallResult& ball : ballLog(app).results) codes.push_back(ball.code);
    return codes;
}

ScriptedBatter& attachScriptedBatter(engine::App& app, const BatterStyle& style,
                                     std::uint64_t seed) {
    return sim::attachScripted<ScriptedBatter>(app, "scriptedBatter", style, seed);
}

sim::GamePlugin battingPlugin(sim::SceneRegistration scenes, BatterStrategies strategies) {
    sim::GamePlugin plugin;
    plugin.scenes = std::move(scenes);
    // The lambdas hold their own copies of the strategies, because they run after this function
    // has returned.
    plugin.preparePlayer = [strategies](sim::Client& client, const sim::MatchOptions& options,
                                        int index) {
        const BatterStyle style = options.player.empty()
                                      ? BatterStyle{}
                                      : batterStrategy(strategies, options.player).value();
        attachScriptedBatter(client.app(), style, sim::playerSeed(options, index));
    };
    plugin.ballResults = [](sim::Client& client) { return ballCodes(client.app()); };
    plugin.refusePlayer = [strategies](std::string_view name) -> std::optional<std::string> {
        // An empty result means the name is accepted; otherwise the text returned gives the reason
        // and lists the valid forms.
        if (batterStrategy(strategies, name)) return std::nullopt;
        return "no batter \"" + std::string(name) +
               "\": careful, casual, random, idle or swipe:LENGTH:DEGREES:LIFT";
    };
    return plugin;
}

}  // namespace cricket
