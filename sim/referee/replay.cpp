/*
 * Judges an innings log by playing it again and comparing the outcome with what the log claims.
 * judgeInnings first turns away logs it cannot replay, then compares the results ball by ball,
 * then the finish flag. The verdict's confirmed field is empty when no replay was possible, false
 * on a difference and true on full agreement.
 */
#include "sim/referee/replay.h"

namespace sim {

engine::Result<Replayed> replayInnings(const match::InningsLog& log, const GamePlugin& plugin) {
    if (!plugin.replay) return engine::Error{"no innings to replay in the game " + log.game};
    return plugin.replay(log, plugin);
}

match::RefereeVerdict judgeInnings(const match::InningsLog& log, const GamePlugin* plugin) {
    match::RefereeVerdict verdict{log.match, log.login, log.game, log.build, std::nullopt, {}, {}};
    if (log.build != match::buildIdentity()) {
        verdict.reason = "a log from build " + log.build + ", which this referee does not hold";
        return verdict;
    }
    if (!plugin) {
        verdict.reason = "this referee does not hold the game " + log.game;
        return verdict;
    }
    engine::Result<Replayed> replayed = replayInnings(log, *plugin);
    if (!replayed) {
        verdict.reason = replayed.error();
        return verdict;
    }
    verdict.results = replayed.value().results;
    verdict.confirmed = false;
    const std::vector<int>& real = verdict.results;
    // The longer list sets the range, so an extra ball is a difference too: with 4, 6 in the log
    // and 4 in the replay, ball 1 reads 6 against nothing.
    for (std::size_t ball = 0; ball < std::max(real.size(), log.results.size()); ++ball) {
        if (ball < real.size() && ball < log.results.size() && real[ball] == log.results[ball])
            continue;
        auto said = [ball](const std::vector<int>& results) {
            return ball < results.size() ? std::to_string(results[ball]) : std::string("nothing");
        };
        verdict.reason = "ball " + std::to_string(ball) + ": the log says " + said(log.results) +
                         ", the replay " + said(real);
        return verdict;
    }
    if (log.finished != replayed.value().finished) {
        verdict.reason = "the innings' finish differs";
        return verdict;
    }
    verdict.confirmed = true;
    return verdict;
}

}  // namespace sim
