/*
 * Plays the superover game by watching its play screen and clicking through the App's input.
 * update() turns the game's tap status into a phase, and each change of phase drops the old plan
 * and makes at most one new tap time. For the sweep, planTap() picks a tile, turns the marker's
 * remaining path into seconds and adds human error; update() then clicks when that time is near.
 * Positions are measured along the line between the two boundary points, and random draws come
 * from the seeded player, so the order of draws matters for repeatable runs.
 */
#include "sim/superover/scripted_tapper.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/input/input.h"
#include "games/superover/superover.h"

namespace superover {
namespace {

// Where along the sweep a world point lies: 0 at end 0, `length` at end 1.
struct Sweep {
    Vec3 origin{0}, axis{1, 0, 0};
    float length = 0;
    float along(Vec3 point) const {
        return std::clamp(glm::dot(point - origin, axis), 0.0f, length);
    }
};

// Returns false and leaves no usable sweep when the boundary points are missing or coincide; the
// length check must precede the division that makes `axis` a unit vector.
bool sweepOf(const superover_playUI& play, Sweep& sweep) {
    if (play.boundaryPoints.size() < 2 || !play.boundaryPoints[0] || !play.boundaryPoints[1])
        return false;
    const Vec3 from = play.boundaryPoints[0]->position();
    const Vec3 span = play.boundaryPoints[1]->position() - from;
    sweep.length = glm::length(span);
    if (sweep.length <= 0) return false;
    sweep.origin = from;
    sweep.axis = span / sweep.length;
    return true;
}

// Path length the marker still travels before it stands on `target`; negative when it will not
// reach it before the sweep ends.
float pathTo(const Sweep& sweep, float at, float target, bool backToOrigin) {
    if (backToOrigin) return target <= at ? at - target : -1;
    // A target already passed on the way out is met on the way back. With length 10, marker at 4
    // and target at 2, the path is 6 to the far end plus 8 back, so 14.
    return target >= at ? target - at : (sweep.length - at) + (sweep.length - target);
}

// The runs a tile's name is worth: a wicket and a dot ball none.
double runsOf(const std::string& tile) {
    if (tile == "DOT" || tile == "W") return 0;
    return std::atof(tile.c_str());
}

// The chance that a normal draw of mean 0 and spread `sigma` falls in [lo, hi].
double within(double lo, double hi, double sigma) {
    const auto cdf = [sigma](double x) { return 0.5 * std::erfc(-x / (sigma * std::sqrt(2.0))); };
    return cdf(hi) - cdf(lo);
}

const std::vector<std::string>& tileNames() {
    static const std::vector<std::string> names{"DOT", "1", "2", "3", "4", "6", "W"};
    return names;
}

}  // namespace

std::optional<TapperStyle> tapperStrategy(std::string_view name) {
    TapperStyle careful;
    careful.weighsTiles = true;
    if (name == "careful") return careful;
    if (name == "casual") {
        // Goes for the big tiles with twice the careful spread and hesitates more often.
        TapperStyle casual;
        for (double& jitter : casual.jitter) jitter *= 2;
        // The chances become 0.045, 0.09 and 0.18. Tiles are still drawn from `targets`, since
        // `weighsTiles` stays false.
        for (double& miss : casual.missChance) miss *= 1.5;
        return casual;
    }
    if (name == "random") return TapperStyle{.anyMoment = true};
    if (name == "idle") return TapperStyle{.idle = true};
    if (name.starts_with("aim:")) {
        const std::string tile(name.substr(4));
        if (std::find(tileNames().begin(), tileNames().end(), tile) == tileNames().end())
            return std::nullopt;
        TapperStyle aim = careful;
        // chooseTarget() looks at `weighsTiles` first, so it must be off for the single entry in
        // `targets` to count.
        aim.weighsTiles = false;
        aim.targets = {{tile, 1}};
        return aim;
    }
    if (name.starts_with("tap:")) {
        const std::string_view text = name.substr(4);
        double seconds = -1;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        // The whole text must be a number, so "1.5s" is refused. Writing the test as !(seconds >=
        // 0) also refuses NaN, which a plain seconds < 0 would let through.
        if (error != std::errc() || end != text.data() + text.size() || !(seconds >= 0) ||
            seconds > 10)
            return std::nullopt;
        TapperStyle fixed = careful;
        fixed.fixedDelay = seconds;
        return fixed;
    }
    return std::nullopt;
}

void ScriptedTapper::update() {
    const superover_playUI* play = superover_playUI::Inst;
    if (!play) {
        phase_ = Phase::Waiting;
        return;
    }
    const Phase now = play->_tapStatus == TapStatus::GetReady ? Phase::Ready
                      : play->_tapStatus == TapStatus::Play   ? Phase::Sweep
                                                              : Phase::Done;
    // Plans are made only on a change of phase, so one sweep gets one plan however many frames it
    // lasts. Clearing `tapAt_` keeps a tap meant for the ready overlay from landing in the sweep.
    if (now != phase_) {
        phase_ = now;
        tapAt_ = -1;
        if (now == Phase::Ready) planReady();
        if (now == Phase::Sweep) planTap();
    }
    // A click lands two input phases after it is made: press, then release.
    const double frame = app().time().deltaTime();
    // Clicking up to one and a half frames early makes up for that delay: at 60 frames a second, a
    // tap planned for 2.000 s is made from 1.975 s on. Resetting `tapAt_` first makes it a single
    // click.
    if (tapAt_ >= 0 && app().time().time() + 1.5 * frame >= tapAt_) {
        tapAt_ = -1;
        click();
    }
}

void ScriptedTapper::planReady() {
    if (style.idle) return;
    tapAt_ = app().time().time() + uniform(style.readyMin, style.readyMax);
}

void ScriptedTapper::planTap() {
    const superover_playUI* play = superover_playUI::Inst;
    Sweep sweep;
    if (style.idle || !play || !play->batObj || play->batSpeed <= 0 || !sweepOf(*play, sweep))
        return;
    const double now = app().time().time();
    if (style.anyMoment) {
        // Twice the length is the trip out and back, so any moment of the whole sweep is equally
        // likely.
        tapAt_ = now + uniform(0, 2 * sweep.length / play->batSpeed);
        return;
    }
    const auto speed = static_cast<std::size_t>(std::clamp(play->ballSpeed, 0, 2));
    const auto handOffset = [&] {
        // The bias shifts the mean and the jitter sets the spread: in the fast class of the
        // default style, taps centre 0.02 s late with a deviation of 0.065 s. A negative result is
        // an early tap.
        return style.lateBias[speed] +
               std::normal_distribution<double>(0, style.jitter[speed])(random_);
    };
    if (style.fixedDelay >= 0) {
        tapAt_ = now + style.fixedDelay + handOffset();
        return;
    }
    const std::string aim = chooseTarget(*play);
    const engine::GameObject* target = nullptr;
    for (const auto& tile : play->runsObj) {
        if (tile && tile->name() == aim) target = tile.get();
    }
    if (!target) return;
    const float at = sweep.along(play->batObj->transform().position());
    const float path =
        pathTo(sweep, at, sweep.along(target->transform().position()), play->backToOrigin);
    if (path < 0) return;
    double offset = handOffset();
    // A miss is split evenly: half the time no tap is planned, otherwise the usual offset is
    // replaced by one 0.15 to 0.35 s late.
    if (uniform(0, 1) < style.missChance[speed]) {
        if (uniform(0, 1) < 0.5) return;  // froze: the sweep runs out
        offset = uniform(0.15, 0.35);
    }
    // The marker seen now is where the previous frame's sweep left it.
    const double seen = now - app().time().deltaTime();
    // Timing therefore starts one frame back. With 6 units left at speed 4, the tap is due 1.5 s
    // after that earlier moment, plus the offset; counting from `now` would make each tap a frame
    // late.
    tapAt_ = seen + path / play->batSpeed + offset;
}

std::string ScriptedTapper::chooseTarget(const superover_playUI& play) {
    const auto speed = static_cast<std::size_t>(std::clamp(play.ballSpeed, 0, 2));
    // Seconds of jitter times marker speed gives a spread in world units: 0.045 s at speed 8 is
    // 0.36 units.
    if (style.weighsTiles) return weighTiles(play, style.jitter[speed] * play.batSpeed);
    double total = 0;
    for (const auto& [name, weight] : style.targets) total += weight;
    double roll = uniform(0, total);
    for (const auto& [name, weight] : style.targets) {
        // Weights need not add up to 1. With the default targets a roll of 0.75 falls to 0.35
        // after "6", 0.05 after "4" and below zero at "3", which is chosen.
        if ((roll -= weight) <= 0) return name;
    }
    // Reached when rounding leaves a sliver of the roll after the last weight, or when there are
    // no targets; planTap() then finds no tile of that name and plans nothing.
    return style.targets.empty() ? "" : style.targets.back().first;
}

// The tile whose expected runs are highest when aimed at with a spread of `spread` world
// units: each tile takes the stretch of the sweep nearer to it than to its neighbours.
std::string ScriptedTapper::weighTiles(const superover_playUI& play, double spread) {
    Sweep sweep;
    if (!sweepOf(play, sweep)) return "";
    std::vector<std::pair<float, std::string>> row;
    for (const auto& tile : play.runsObj) {
        if (tile) row.emplace_back(sweep.along(tile->transform().position()), tile->name());
    }
    std::sort(row.begin(), row.end());
    std::string best;
    double bestRuns = -1;
    for (const auto& [centre, name] : row) {
        double runs = 0;
        for (std::size_t j = 0; j < row.size(); ++j) {
            // Borders lie halfway between neighbours, so with tiles at 1, 3 and 5 the middle one
            // owns 2 to 4. The end tiles reach out practically without limit, so the chances add
            // up to 1.
            const double lo = j == 0 ? -1e9 : (row[j - 1].first + row[j].first) / 2;
            const double hi = j + 1 == row.size() ? 1e9 : (row[j].first + row[j + 1].first) / 2;
            // The floor on the spread avoids a division by zero in within() when the jitter is
            // zero.
            runs +=
                runsOf(row[j].second) * within(lo - centre, hi - centre, std::max(spread, 1e-3));
        }
        // Starting from -1 lets a row worth nothing still yield a tile; on a tie the tile nearer
        // end 0 stays.
        if (runs > bestRuns) {
            bestRuns = runs;
            best = name;
        }
    }
    return best;
}

void ScriptedTapper::click() {
    const superover_playUI* play = superover_playUI::Inst;
    const auto* area = play ? play->gameObject().getComponent<engine::RectTransform>() : nullptr;
    if (!area) return;
    const engine::Vec2 centre = area->screenRect().center();
    engine::Input& input = engine::input(app());
    input.mouseDown(centre);
    input.mouseUp(centre);
    ++taps;
}

std::vector<int> ballCodes(engine::App& app) {
    std::vector<int> codes;
    for (const BallResult& ball : ballLog(app).results) codes.push_back(ball.code);
    return codes;
}

ScriptedTapper& attachScriptedTapper(engine::App& app, const TapperStyle& style,
                                     std::uint64_t seed) {
    return sim::attachScripted<ScriptedTapper>(app, "scriptedTapper", style, seed);
}

}  // namespace superover
