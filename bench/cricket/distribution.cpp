// The run distribution of both swipe cricket games on the virtual clock: the scripted batter as
// it plays matches, and two kinds of swipe a person makes on purpose (a long swipe started in
// good time, one lifted just before the ball arrives, a short flick). Prints one table row per
// game and batter.
//
//   cricket_distribution [balls]
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "sim/batting/scripted_batter.h"
#include "tests/support/cricket/fixture.h"
#include "tests/support/cricket/pogwick_field.h"

namespace {

struct Batter {
    const char* name;
    cricket::BatterStyle style;
};

// A long swipe started in good time, straight up the screen.
Batter longTimedSwipe() {
    return {"long timed swipe",
            {.leadMean = 0.42,
             .leadJitter = 0.04,
             .durationMin = 0.08,
             .durationMax = 0.14,
             .lengthMin = 0.48,
             .lengthMode = 0.55,
             .lengthMax = 0.62,
             .aimSpreadDegrees = 12,
             .lateChance = 0,
             .slipChance = 0}};
}

// The same swipe lifted in the last tenth of a second before the ball arrives: a timed hit.
Batter lateLift() {
    Batter batter = longTimedSwipe();
    batter.name = "late lift";
    batter.style.leadMean = 0.14;
    batter.style.leadJitter = 0.02;
    batter.style.durationMax = 0.1;
    return batter;
}

// A short quick flick.
Batter shortFlick() {
    return {"short flick",
            {.leadMean = 0.3,
             .leadJitter = 0.04,
             .durationMin = 0.05,
             .durationMax = 0.08,
             .lengthMin = 0.06,
             .lengthMode = 0.08,
             .lengthMax = 0.11,
             .lateChance = 0,
             .slipChance = 0}};
}

template <class Field>
void play(Field& field, const char* game, const char* scene, const Batter& batter,
          std::size_t balls) {
    cricket::attachScriptedBatter(field.app(), batter.style, 29);
    field.load(scene);
    engine::App::Scope scope(field.app());
    field.runUntil([&] { return field.results().size() >= balls; }, 12.0 * balls + 60);
    std::map<std::string, int> counts;
    int hits = 0, runs = 0;
    for (const cricket::BallResult& ball : field.results()) {
        counts[ball.text] += 1;
        hits += ball.hit ? 1 : 0;
        if (ball.text != "OUT" && ball.text != "CAUGHT") runs += ball.code;
    }
    const auto n = static_cast<double>(field.results().size());
    std::printf("%-8s %-18s balls %3.0f  hit %3.0f%%  runs/ball %.2f  |", game, batter.name, n,
                100 * hits / n, runs / n);
    for (const auto& [text, count] : counts) std::printf(" %s:%d", text.c_str(), count);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t balls = 120;
    if (argc > 1) {
        const std::string_view word = argv[1];
        balls = std::strtoul(argv[1], nullptr, 10);
        if (word == "--help" || balls == 0) {
            std::printf(
                "usage: cricket_distribution [BALLS]\n"
                "  plays BALLS balls (default 120) for each batter in both batting games\n"
                "  and prints what they scored\n");
            return word == "--help" ? 0 : 2;
        }
    }
    crickettest::FieldOptions options;
    options.totalBall = 1 << 20;
    for (const Batter& batter :
         {Batter{"scripted", {}}, longTimedSwipe(), lateLift(), shortFlick()}) {
        crickettest::FieldApp zandor(options);
        play(zandor, "zandor", "swipecricketGame", batter, balls);
        pogwicktest::PogwickApp pogwick(options);
        play(pogwick, "pogwick", "pogwickGame", batter, balls);
    }
    return 0;
}
