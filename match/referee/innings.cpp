/*
 * Records an innings while it is played and turns the record into compact JSON and back. The
 * recorder snapshots the random state and the clock whenever a scene is about to be built; begin()
 * copies that snapshot into a new log and starts observing input, each rendered frame then closes
 * one InningsFrame, and finished() completes the log. So begin() has to follow the build it
 * belongs to, and the next build stops a recording still under way. Reading checks shapes, ranges
 * and caps, and gives either a whole log or an error with its reason.
 */
#include "match/referee/innings.h"

#include <nlohmann/json.hpp>

#include "match/referee/build_hash.h"

namespace match {
namespace {

using nlohmann::json;
using Kind = engine::Input::Kind;

// An event becomes [kind, code, x, y], with its text as a fifth element only when there is some;
// eventFrom() therefore takes both lengths.
json eventJson(const engine::Input::Event& event) {
    json out = {static_cast<int>(event.kind), event.code, event.position.x, event.position.y};
    if (!event.text.empty()) out.push_back(event.text);
    return out;
}

std::optional<engine::Input::Event> eventFrom(const json& in) {
    if (!in.is_array() || in.size() < 4 || in.size() > 5) return std::nullopt;
    if (!in[0].is_number_integer() || !in[1].is_number_integer() || !in[2].is_number() ||
        !in[3].is_number())
        return std::nullopt;
    const int kind = in[0].get<int>();
    // The cast below needs a known kind. Text stands for the highest one, so a kind added after it
    // would be refused here.
    if (kind < 0 || kind > static_cast<int>(Kind::Text)) return std::nullopt;
    engine::Input::Event event{static_cast<Kind>(kind), in[1].get<int>(),
                               {in[2].get<float>(), in[3].get<float>()}, {}};
    if (in.size() == 5) {
        if (!in[4].is_string()) return std::nullopt;
        event.text = in[4].get<std::string>();
    }
    return event;
}

// Frames without input and with the frame step of the one before are kept as a count: a
// virtual-clock innings of two overs is a few hundred bytes of frames.
json framesJson(const std::vector<InningsFrame>& frames) {
    json out = json::array();
    for (const InningsFrame& frame : frames) {
        const bool plain = frame.input.empty() && !frame.playerUid;
        // A run has two elements and a frame with input three, so the size test keeps a plain
        // frame from being counted into an input frame. Steps must be exactly equal: 0.016, 0.016,
        // 0.017 becomes [0.016, 2], [0.017, 1].
        if (plain && !out.empty() && out.back().size() == 2 && out.back()[0] == frame.seconds) {
            out.back()[1] = out.back()[1].get<std::int64_t>() + 1;
            continue;
        }
        if (plain) {
            out.push_back(json::array({frame.seconds, 1}));
            continue;
        }
        // A frame without events comes here too when the uid was drawn in it, as [seconds, [],
        // true], because a count could not carry the flag.
        json events = json::array();
        for (const auto& event : frame.input) events.push_back(eventJson(event));
        out.push_back(json::array({frame.seconds, events, frame.playerUid}));
    }
    return out;
}

// Expands each run back into single frames at the end of log.frames. On an error the frames read
// so far stay there, and fromJson() drops the whole log.
engine::Status readFrames(const json& in, InningsLog& log) {
    if (!in.is_array()) return engine::Error{"frames are not a list"};
    std::size_t events = 0;
    for (const json& run : in) {
        if (!run.is_array() || run.size() < 2 || !run[0].is_number())
            return engine::Error{"a frame is not [seconds, ...]"};
        const double seconds = run[0].get<double>();
        // The negated form also refuses a NaN, for which both comparisons are false.
        if (!(seconds >= 0 && seconds <= 10)) return engine::Error{"a frame step out of range"};
        if (run.size() == 2 && run[1].is_number_integer()) {
            const std::int64_t count = run[1].get<std::int64_t>();
            // Tested before the insert, so that a few bytes such as [0.016, 1000000000] are
            // refused before memory is taken for them. The test for less than 1 comes first
            // because a negative count would turn huge in the cast.
            if (count < 1 || log.frames.size() + static_cast<std::size_t>(count) > InningsLog::kMaxFrames)
                return engine::Error{"too many frames"};
            log.frames.insert(log.frames.end(), static_cast<std::size_t>(count), {seconds, {}, false});
            continue;
        }
        if (run.size() != 3 || !run[1].is_array() || !run[2].is_boolean())
            return engine::Error{"a frame with input is not [seconds, events, uid]"};
        InningsFrame frame{seconds, {}, run[2].get<bool>()};
        for (const json& event : run[1]) {
            std::optional<engine::Input::Event> read = eventFrom(event);
            if (!read) return engine::Error{"an input event cannot be read"};
            // This counts over the whole log, not per frame.
            if (++events > InningsLog::kMaxEvents) return engine::Error{"too many input events"};
            frame.input.push_back(std::move(*read));
        }
        if (log.frames.size() >= InningsLog::kMaxFrames) return engine::Error{"too many frames"};
        log.frames.push_back(std::move(frame));
    }
    return engine::Status::success();
}

}  // namespace

std::string buildIdentity() {
    return std::string(ARCADE_APP_VERSION) + "+" + kBuildHash;
}

std::string InningsLog::toJson() const {
    // The bot and the clock are lists without names, so their order here must match the indexes in
    // fromJson().
    const json out = {{"v", kVersion},
                      {"match", match},
                      {"build", build},
                      {"game", game},
                      {"login", login},
                      {"scene", scene},
                      {"settings",
                       {{"totalBall", totalBall},
                        {"gameOver", gameOver},
                        {"stake", stake},
                        {"gameType", gameType},
                        {"gameMode", gameMode},
                        {"ballingType", ballingType},
                        {"bot", {botId, botName, botPicture}}}},
                      {"random", random},
                      {"clock",
                       {clock.time, clock.unscaledTime, clock.fixedTime, clock.timeScale,
                        clock.accumulator, clock.frameCount, clock.fixedStepCount}},
                      {"frames", framesJson(frames)},
                      {"results", results},
                      {"finished", finished}};
    return out.dump();
}

engine::Result<InningsLog> InningsLog::fromJson(const std::string& text) {
        if (text.size() > kMaxBytes) return engine::Error{"the log is over its size"};
    // With exceptions off, a syntax error gives a discarded value; the try block below is for
    // missing fields and wrong types.
    const json in = json::parse(text, nullptr, false);
    if (in.is_discarded() || !in.is_object()) return engine::Error{"the log is not a JSON object"};
    try {
        if (in.at("v").get<int>() != kVersion) return engine::Error{"a log of another version"};
        InningsLog log;
        log.match = in.at("match").get<std::string>();
        log.build = in.at("build").get<std::string>();
        log.game = in.at("game").get<std::string>();
        log.login = in.at("login").get<std::string>();
        log.scene = in.at("scene").get<std::string>();
        const json& s = in.at("settings");
        log.totalBall = s.at("totalBall").get<int>();
        log.gameOver = s.at("gameOver").get<int>();
        log.stake = s.at("stake").get<int>();
        log.gameType = s.at("gameType").get<int>();
        log.gameMode = s.at("gameMode").get<int>();
        log.ballingType = s.at("ballingType").get<std::string>();
        const json& bot = s.at("bot");
        log.botId = bot.at(0).get<std::string>();
        log.botName = bot.at(1).get<std::string>();
        log.botPicture = bot.at(2).get<std::string>();
        log.random = in.at("random").get<std::string>();
        const json& c = in.at("clock");
        log.clock = {c.at(0).get<double>(),        c.at(1).get<double>(), c.at(2).get<double>(),
                     c.at(3).get<double>(),        c.at(4).get<double>(),
                     c.at(5).get<std::uint64_t>(), c.at(6).get<std::uint64_t>()};
        if (engine::Status frames = readFrames(in.at("frames"), log); !frames)
            return engine::Error{frames.error()};
        log.results = in.at("results").get<std::vector<int>>();
        if (log.results.size() > kMaxFrames) return engine::Error{"too many results"};
        log.finished = in.at("finished").get<bool>();
        return log;
    } catch (const json::exception& error) {
        // A field of the wrong type or a list that is too short ends here as well.
        return engine::Error{std::string("the log lacks a field: ") + error.what()};
    }
}

// --- recording

InningsRecorder::InningsRecorder(engine::App& app) : app_(app) {
    // Each build resets the recorder. A recording still running stops without its finish, and its
    // log stays readable in log_ until the next begin().
    building_ = app.sceneBuilding().subscribe([this](const std::string&) {
        randomBeforeBuild_ = app_.random().state();
        sent_.clear();
        finishSent_ = false;
        clockBeforeBuild_ = app_.clockState();
        recording_ = false;
        engine::input(app_).setObserver(nullptr);
    });
    app.addFrameHook(engine::FramePhase::Render, [this] { endFrame(); });
}

void InningsRecorder::begin(InningsLog header) {
    // These three fields replace whatever the caller put in the header.
    header.random = randomBeforeBuild_;
    header.clock = clockBeforeBuild_;
    header.build = buildIdentity();
    log_ = std::move(header);
    // A recording cut short by a build can leave input in the open frame, which must not leak into
    // the first frame of this one.
    frame_ = {};
    recording_ = true;
    engine::input(app_).setObserver([this](const engine::Input::Event& event) {
        frame_.input.push_back(event);
    });
}

void InningsRecorder::endFrame() {
    if (!recording_) return;
    frame_.seconds = app_.time().unscaledDeltaTime();
    if (log_->frames.size() < InningsLog::kMaxFrames) log_->frames.push_back(std::move(frame_));
    // The move leaves frame_ unspecified and its uid flag still set, so it is cleared by hand. At
    // the cap the frame is dropped, and clearing it keeps its input from piling up.
    frame_ = {};
}

void InningsRecorder::scored(int result) {
    sent_.push_back(result);
    if (recording_) log_->results.push_back(result);
}

void InningsRecorder::finished() {
    finishSent_ = true;
    if (!recording_) return;
    // This frame's input is part of the innings too.
    endFrame();
    log_->finished = true;
    // Turned off only after endFrame(), which does nothing without it. Once it is off, the Render
    // hook of this same frame adds no second entry.
    recording_ = false;
    engine::input(app_).setObserver(nullptr);
}

void InningsRecorder::playerUidDrawn() {
    if (recording_) frame_.playerUid = true;
}

}  // namespace match
