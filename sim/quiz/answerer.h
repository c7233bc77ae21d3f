// A scripted answerer for headless runs of the quiz: it reads the question on the screen, waits
// a human-like time, and taps an answer through the App's input, never through game code. It
// picks the right answer (the button the screen tagged) with a set accuracy, and now and then
// taps another one first and changes its mind before the time runs out. Strategies for the
// balance runs make it surer and quicker, slower and less sure, random, idle or stubborn.
//
//   quiz::attachScriptedAnswerer(app, {}, seed);   // once per App; it survives scene loads
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/app.h"
#include "sim/runner/scripted.h"

namespace quiz {

struct AnswererStyle {
    double accuracy = 0.7;  // share of questions it settles on the right answer
    // Seconds of thought before its final tap (game time: it waits through the hint too).
    double thinkMin = 2;
    double thinkMax = 10;
    double changeMindChance = 0.2;  // it taps another answer first
    bool idle = false;              // never taps
    int fixedSlot = -1;             // always taps this answer (0..3, top first); -1: it reads
};

// The style named `name`: "careful", "casual", "random", "idle", or one repeated input
// "slot:N" (always the N-th answer, 1 to 4).
std::optional<AnswererStyle> answererStrategy(std::string_view name);

class ScriptedAnswerer : public sim::ScriptedPlayer<AnswererStyle> {
public:
    std::vector<std::string> played;  // the `_id`s of the questions it was asked, in order
    int taps = 0;

protected:
    void update() override;

private:
    void plan();
    void tap(int slot);

    bool open_ = false;  // the answers take taps
    struct Tap {
        double at;  // game seconds
        int slot;
    };
    std::vector<Tap> taps_;  // still to make, in time order
};

// The questions the answerer on `app` was asked so far, by `_id` in order.
std::vector<std::string> questionsPlayed(engine::App& app);

// Puts a scripted answerer on `app` on an object that survives scene loads.
ScriptedAnswerer& attachScriptedAnswerer(engine::App& app, const AnswererStyle& style = {},
                                         std::uint64_t seed = 1);

}  // namespace quiz
