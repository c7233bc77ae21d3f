// The arcade-referee program: a key pair of its own, a log posted over HTTP, a signed verdict
// that only the referee's key verifies, and clear refusals of what is not a log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <httplib.h>

#include <fstream>

#include "match/referee/innings.h"
#include "match/referee/verdict.h"
#include "sim/referee/server.h"
#include "sim/zandor/zandor_plugin.h"
#include "tests/support/program.h"

namespace {

std::string temp(const std::string& name) {
    return ::testing::TempDir() + "arcade-referee-" + std::to_string(::getpid()) + "-" + name;
}

std::string firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

match::InningsLog playedInnings() {
    std::optional<match::InningsLog> kept;
    sim::MatchOptions options;
    options.game = match::findProfile("cricket");
    options.seed = 9;
    options.afterMatch = [&](sim::Client& client) { kept = match::InningsRecorder::of(client.app()).log(); };
    sim::Runner runner;
    runner.addGame("cricket", sim::zandorPlugin());
    EXPECT_TRUE(runner.run(options));
    return kept.value_or(match::InningsLog{});
}

TEST(RefereeProgram, SignsVerdictsOnlyItsKeyVerifiesAndRefusesWhatIsNoLog) {
    const std::string key = temp("key");
    testsupport::Program made({ARCADE_REFEREE_PROGRAM, "--new-key", key}, temp("new-key.log"), "");
    ASSERT_TRUE(made.ready()) << "arcade-referee --new-key printed no key";
    made.stop();
    const std::string publicKey = firstLine(key + ".pub");
    ASSERT_EQ(publicKey.size(), 64u);
    testsupport::Program referee({ARCADE_REFEREE_PROGRAM, "--key", key, "--listen", "127.0.0.1:0"},
                                 temp("referee.log"), "listening on");
    ASSERT_TRUE(referee.ready()) << "arcade-referee did not start";
    const std::uint16_t port = referee.portInReadyLine();

    match::InningsLog log = playedInnings();
    ASSERT_TRUE(log.finished);
    engine::Result<match::RefereeVerdict> honest = sim::askReferee("127.0.0.1", port, log, publicKey);
    ASSERT_TRUE(honest) << honest.error();
    EXPECT_EQ(honest.value().confirmed, true) << honest.value().reason;
    EXPECT_EQ(honest.value().match, log.match);

    // A six every ball: results that obey every rule but never happened.
    match::InningsLog sixes = log;
    for (int& result : sixes.results) result = 6;
    EXPECT_EQ(sim::askReferee("127.0.0.1", port, sixes, publicKey).value().confirmed, false);
    // Cut short: the innings' last frames are missing.
    match::InningsLog cut = log;
    cut.frames.resize(cut.frames.size() / 2);
    EXPECT_EQ(sim::askReferee("127.0.0.1", port, cut, publicKey).value().confirmed, false);
    // Another build's log cannot be confirmed, which is no cheat.
    match::InningsLog other = log;
    other.build = "0.0+0000000000000000";
    const auto unconfirmed = sim::askReferee("127.0.0.1", port, other, publicKey);
    ASSERT_TRUE(unconfirmed);
    EXPECT_FALSE(unconfirmed.value().confirmed.has_value());

    // A verdict signed by another key, or changed on the way, is refused.
    EXPECT_FALSE(sim::askReferee("127.0.0.1", port, log, match::newKeyPair().publicKey));
    httplib::Client client("127.0.0.1", port);
    const auto reply = client.Post("/confirm", log.toJson(), "application/json");
    ASSERT_TRUE(reply);
    match::SignedVerdict tampered = match::SignedVerdict::fromJson(reply->body).value();
    tampered.verdict.replace(tampered.verdict.find("true"), 4, "null");
    EXPECT_FALSE(match::verify(tampered, publicKey));

    for (const char* junk : {"", "{", "[]", "{\"v\":1}", "{\"v\":2,\"frames\":[]}"}) {
        const auto refused = client.Post("/confirm", junk, "application/json");
        ASSERT_TRUE(refused) << junk;
        EXPECT_EQ(refused->status, 400) << junk;
    }
}

}  // namespace
