// The innings log: what one client's innings of a staked match needs to be played again
// exactly, headless, by a referee: the state the match scene was built from (the App's random
// source and clock, the match's settings), then per frame its time step and the input events
// the frame took in, and the results the client sent. Our games are deterministic, so the
// same log plays to the same results; a client whose log does not is not telling the truth.
//
// `InningsRecorder` (an App extension) keeps the log of the match under way; `InningsReplay`
// feeds a log to a fresh App frame by frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/result.h"
#include "engine/input/input.h"

namespace match {

struct InningsFrame {
    double seconds = 0;                      // the frame's unscaled time step
    std::vector<engine::Input::Event> input;  // as the frame took them in, in order
    bool playerUid = false;  // the network player drew its uid from the game's random source
};

struct InningsLog {
    static constexpr int kVersion = 1;
    // A hostile client cannot make the referee work without end.
    static constexpr std::size_t kMaxFrames = 200000;  // about 55 minutes at 60 frames a second
    static constexpr std::size_t kMaxEvents = 20000;
    static constexpr std::size_t kMaxBytes = 4 << 20;

    std::string match;   // the match's identity both clients agree on
    std::string build;   // app version and a hash of the code that decides outcomes
    std::string game;    // the game profile's key
    std::string login;   // whose innings
    std::string scene;   // the match scene
    // The match's settings as the scene was built with them.
    int totalBall = 0, gameOver = 0, stake = 0, gameType = 0, gameMode = 0;
    std::string ballingType;
    std::string botId, botName, botPicture;  // a bot opponent; empty: a person
    std::string random;                      // the App's random source before the build
    engine::ClockState clock;
    std::vector<InningsFrame> frames;
    std::vector<int> results;  // each ball's result as sent, in order
    bool finished = false;     // the innings' finish was sent

    std::string toJson() const;
    // A log from anyone: refused with a reason when malformed or over the caps.
    static engine::Result<InningsLog> fromJson(const std::string& text);
};

// This build's identity, as the referee compares it.
std::string buildIdentity();

class InningsRecorder {
public:
    explicit InningsRecorder(engine::App& app);
    static InningsRecorder& of(engine::App& app) { return app.extension<InningsRecorder>(); }

    // The match scene was built for a match: its log begins with the state before the build.
    void begin(InningsLog header);
    // What the game sent: a ball's result, then the innings' finish (the log is then whole).
    void scored(int result);
    void finished();
    void playerUidDrawn();
    bool recording() const { return recording_; }
    // Every ball result sent since the last scene was built, recorded or not (a replay's).
    const std::vector<int>& sentSinceBuild() const { return sent_; }
    bool finishSentSinceBuild() const { return finishSent_; }
    // The log of the last match, whole once its finish was sent.
    const std::optional<InningsLog>& log() const { return log_; }

private:
    void endFrame();

    engine::App& app_;
    std::string randomBeforeBuild_;
    engine::ClockState clockBeforeBuild_;
    std::optional<InningsLog> log_;
    InningsFrame frame_;
    bool recording_ = false;
    std::vector<int> sent_;
    bool finishSent_ = false;
    engine::Subscription building_;
};

}  // namespace match
