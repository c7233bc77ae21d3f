// arcade-sim's runner on the stand-in match controller: every mode, the options it refuses,
// the coins of every client, and its JSON report.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sim/runner/match_run.h"
#include "sim/runner/sim.h"
#include "tests/match/standin.h"

namespace matchtest {
namespace {

using nlohmann::json;

// The stand-in plays every game; client 2 scores one run more per ball than client 1, so the
// human matches have a winner.
sim::Runner standInRunner() {
    // Gives four games one shared setup; the play function is what ties an entry to its game type,
    // while scenes, script and question supply are the same for all four.
    sim::Runner runner;
    const std::pair<const char*, sim::PlayMatch> games[] = {
        {"cricket", sim::playMatchesOf<match::Cricket>()},
        {"pogwick", sim::playMatchesOf<match::Pogwick>()},
        {"superover", sim::playMatchesOf<match::Superover>()},
        {"quiz", sim::playMatchesOf<match::Quiz>()}};
    for (const auto& [game, play] : games) {
        sim::GamePlugin plugin;
        plugin.play = play;
        plugin.scenes = registerStandInScenes;
        // With index 0 the runs stay 1, 2, 3 (total 6) and one answer is right; with index 1 they
        // become 2, 3, 4 (total 9) and two answers are right. The scores and winners expected
        // further down rest on these totals.
        plugin.preparePlayer = [](sim::Client& client, const sim::MatchOptions&, int index) {
            Script& plan = script(client.app());
            plan.runs = {1, 2, 3};
            for (int& run : plan.runs) run += index;
            plan.answers = {true, index == 1, false};
        };
        plugin.menuOpened = [](sim::Client& client) { supplyQuestions(client.app()); };
        runner.addGame(game, plugin);
    }
    return runner;
}

// Puts the subcommand word in front, where the parser expects it, and takes its own copy of the
// list for that. A refusal is recorded as a test failure but does not stop the test: the caller
// then goes on with default options.
sim::MatchOptions parse(std::vector<std::string_view> words) {
    words.insert(words.begin(), "match");
    const engine::Result<sim::MatchOptions> options = sim::parseMatchArguments(words);
    EXPECT_TRUE(options) << (options ? "" : options.error());
    return options ? options.value() : sim::MatchOptions{};
}

// Runs on a fresh runner and reads the report back from its JSON text, so the tests check what
// toJson writes and not the structs behind it. Tests that use this helper also get the comparison
// of the dev host's wallet with the final coins.
json runJson(std::vector<std::string_view> words) {
    sim::Runner runner = standInRunner();
    const engine::Result<sim::Report> report = runner.run(parse(std::move(words)));
    EXPECT_TRUE(report) << (report ? "" : report.error());
    if (!report) return json::object();
    for (const sim::ClientReport& client : report.value().clients) {
        EXPECT_EQ(client.hostWallet, client.coinsEnd) << "the dev host's wallet agrees";
        EXPECT_EQ(client.hostBalanceMismatches, 0);
    }
    return json::parse(sim::toJson(report.value()));
}

// A host call is an array with the method name first and, for the coin methods, the amount second.
// The amount is read only after the name matches. No matching call gives 0.
int sumOf(const json& client, const std::string& method) {
    int sum = 0;
    for (const json& call : client["host_calls"]) {
        if (call[0] == method) sum += call[1].get<int>();
    }
    return sum;
}

// coins end = start - stake + (2 x stake on a win, the stake on a draw, nothing on a loss).
void expectCoinsAddUp(const json& client, int stake) {
    SCOPED_TRACE(client["login_id"].get<std::string>());
    // A null result, as an unfinished match reports, cannot be converted to a string and throws,
    // so this helper is for finished matches.
    const std::string result = client["result"];
    // From 1000 coins at stake 50, a win pays 100 and ends at 1050, a draw pays 50 and ends at
    // 1000, and a loss pays nothing and ends at 950. Any text other than win or draw counts as a
    // loss here.
    const int payout = result == "win" ? 2 * stake : result == "draw" ? stake : 0;
    EXPECT_EQ(sumOf(client, "orbo_deductCoin"), stake);
    EXPECT_EQ(sumOf(client, "orbo_creditCoin"), payout);
    EXPECT_EQ(client["coins_end"].get<int>(), client["coins_start"].get<int>() - stake + payout);
}

TEST(Sim, ABotMatchOfEveryGame) {
    for (const char* game : {"cricket", "pogwick", "superover", "quiz"}) {
        SCOPED_TRACE(game);
        const json report = runJson({"--game", game, "--mode", "bot", "--seed", "7"});
        ASSERT_EQ(report["clients"].size(), 1u);
        const json& client = report["clients"][0];
        EXPECT_EQ(report["game"], game);
        EXPECT_EQ(report["seed"], 7);
        EXPECT_GT(report["virtual_seconds"].get<double>(), 8) << "5 s for the bot, 3 to start";
        EXPECT_EQ(client["login_id"], "sim-1");
        EXPECT_TRUE(client["opponent"]["bot"].get<bool>());
        EXPECT_EQ(client["opponent"]["id"].get<std::string>().size(), 4u);
        EXPECT_EQ(client["room"], nullptr);
        EXPECT_EQ(client["scores"].size(), 2u);
        expectCoinsAddUp(client, 10);
        const json scenes = client["scenes"];
        EXPECT_EQ(scenes.back(), std::string(match::findProfile(game)->matchScene));
    }
}

TEST(Sim, APrivateMatchBetweenTwoClientsJoinedByTheShownCode) {
    const json report = runJson({"--game", "cricket", "--mode", "private", "--players", "2",
                                 "--stake", "50", "--overs", "2", "--json"});
    ASSERT_EQ(report["clients"].size(), 2u);
    const json& first = report["clients"][0];
    const json& second = report["clients"][1];
    EXPECT_EQ(first["room"], second["room"]);
    // An rfind limited to position 0 is a prefix test: the room name must begin with the game's
    // name and a colon.
    EXPECT_EQ(first["room"].get<std::string>().rfind("Zandor:", 0), 0u);
    EXPECT_EQ(first["opponent"]["id"], "sim-2");
    EXPECT_FALSE(first["opponent"]["bot"].get<bool>());
    // The totals decide it: 1 + 2 + 3 = 6 against 2 + 3 + 4 = 9, with dots for the other nine
    // balls of both innings.
    EXPECT_EQ(first["result"], "lost");
    EXPECT_EQ(second["result"], "win");
    EXPECT_EQ(first["scores"]["sim-1"], 6);
    EXPECT_EQ(first["scores"]["sim-2"], 9);
    EXPECT_EQ(second["scores"], first["scores"]) << "both screens show the same scores";
    // Two overs: the stand-in's three runs, then dots to the innings' end.
    EXPECT_EQ(first["ball_results"], json::array({1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    for (const json& client : report["clients"]) expectCoinsAddUp(client, 50);
}

TEST(Sim, TwoClientsWithDifferentOversNeverMeetAndEachGetsABot) {
    // The comma list gives the first client one over and the second two, so their searches ask for
    // different matches.
    const json report =
        runJson({"--game", "pogwick", "--mode", "public", "--players", "2", "--overs", "1,2"});
    for (const json& client : report["clients"]) {
        EXPECT_TRUE(client["opponent"]["bot"].get<bool>());
        expectCoinsAddUp(client, 10);
    }
}

TEST(Sim, TwoClientsInAPublicQuizMeet) {
    const json report = runJson({"--game", "quiz", "--mode", "public", "--players", "2"});
    const json& first = report["clients"][0];
    EXPECT_EQ(first["opponent"]["id"], "sim-2");
    // The codes are 1 for a right answer and 2 for a wrong one. The second client answers right,
    // right, wrong and so wins by two to one.
    EXPECT_EQ(first["ball_results"], json::array({1, 2, 2})) << "right, wrong, wrong";
    EXPECT_EQ(report["clients"][1]["result"], "win");
    for (const json& client : report["clients"]) expectCoinsAddUp(client, 10);
}

TEST(Sim, PracticeAndChallengeTakeNoStake) {
    for (auto words : {std::vector<std::string_view>{"--game", "superover", "--mode", "practice"},
                       std::vector<std::string_view>{"--game", "quiz", "--mode", "practice"},
                       std::vector<std::string_view>{"--game", "cricket", "--mode", "challenge",
                                                     "--level", "3"}}) {
        const json report = runJson(words);
        const json& client = report["clients"][0];
        // 1000 is the starting wallet. An unchanged end, together with nothing deducted and
        // nothing credited, also rules out a stake that was taken and paid back.
        EXPECT_EQ(client["coins_end"], 1000);
        EXPECT_EQ(sumOf(client, "orbo_deductCoin"), 0);
        EXPECT_EQ(sumOf(client, "orbo_creditCoin"), 0);
        const std::string result = client["result"];
        if (report["mode"] == "challenge") {
            EXPECT_EQ(result, "lost") << "6 runs do not reach the third level's 10";
        } else {
            EXPECT_TRUE(result == "win" || result == "lost" || result == "draw") << result;
        }
    }
}

TEST(Sim, TheSameSeedReplaysTheSameMatch) {
    const std::vector<std::string_view> words{"--game", "superover", "--mode",
                                              "bot",    "--seed",    "3"};
    const json first = runJson(words);
    const json second = runJson(words);
    // Compares the whole document, including scores, coins, host calls, scenes and virtual
    // seconds, so a value drawn from the real clock or from an unseeded source would show up here.
    EXPECT_EQ(first, second);
}

TEST(Sim, AMatchThatNeverEndsIsStillReportedWithoutAResult) {
    // Built by hand because the plugin of standInRunner leaves finish at true. The runs keep their
    // default of six balls, after which the innings just ends.
    sim::Runner runner;
    sim::GamePlugin plugin;
    plugin.play = sim::playMatchesOf<match::Cricket>();
    plugin.scenes = registerStandInScenes;
    plugin.preparePlayer = [](sim::Client& client, const sim::MatchOptions&, int) {
        script(client.app()).finish = false;  // the innings stops before its FinishGame
    };
    runner.addGame("cricket", plugin);
    const engine::Result<sim::Report> report =
        runner.run(parse({"--game", "cricket", "--mode", "bot"}));
    ASSERT_TRUE(report) << report.error();
    EXPECT_FALSE(report.value().ended);
    const json out = json::parse(sim::toJson(report.value()));
    EXPECT_EQ(out["ended"], false);
    EXPECT_TRUE(out["clients"][0]["result"].is_null()) << "no result was declared";
    EXPECT_EQ(out["clients"][0]["ended"], false);
}

TEST(Sim, OptionsTheChosenGameOrModeDoesNotOfferAreRefused) {
    struct Case {
        std::vector<std::string_view> words;
        std::string reason;
    };
    // The reason is matched as part of the error text, so rewording a message in the parser means
    // changing the row here.
    const Case cases[] = {
        {{"--game", "cricket", "--mode", "public", "--stake", "20"}, "fixed stake"},
        {{"--game", "quiz", "--mode", "bot", "--overs", "2"}, "Mindvale has no overs"},
        {{"--game", "superover", "--mode", "public", "--overs", "2"}, "not chosen"},
        {{"--game", "cricket", "--mode", "private", "--players", "2", "--stake", "30"},
         "not offered: choose 10, 20, 50, 100, 200, 500"},
        {{"--game", "cricket", "--mode", "private"}, "needs --players 2"},
        {{"--game", "cricket", "--mode", "bot", "--players", "2"}, "public or private"},
        {{"--game", "quiz", "--mode", "challenge"}, "no challenge levels"},
        {{"--game", "pogwick", "--mode", "practice"}, "no practice match"},
        {{"--game", "cricket", "--mode", "bot", "--level", "2"}, "--mode challenge"},
        {{"--game", "darts", "--mode", "bot"}, "unknown game"},
        {{"--game", "cricket", "--mode", "public", "--relay", "localhost"}, "HOST:PORT"},
        {{"--game", "cricket"}, "--mode is required"},
    };
    for (const Case& c : cases) {
        std::vector<std::string_view> words = c.words;
        words.insert(words.begin(), "match");
        const engine::Result<sim::MatchOptions> options = sim::parseMatchArguments(words);
        ASSERT_FALSE(options) << c.reason;
        EXPECT_NE(options.error().find(c.reason), std::string::npos) << options.error();
    }
    sim::Runner runner = standInRunner();
    // Level 25 gets through the parser, as parse expects; it is the runner that refuses it.
    const engine::Result<sim::Report> tooHigh =
        runner.run(parse({"--game", "pogwick", "--mode", "challenge", "--level", "25"}));
    ASSERT_FALSE(tooHigh);
    EXPECT_NE(tooHigh.error().find("has 24 challenge levels"), std::string::npos);
    const engine::Result<sim::Report> unbuilt =
        sim::Runner().run(parse({"--game", "cricket", "--mode", "bot"}));
    ASSERT_FALSE(unbuilt);
    EXPECT_NE(unbuilt.error().find("no scripted player for Zandor"), std::string::npos);
    // A plugin that binds no game's tag is refused, never played as another game.
    match::GameProfile darts = *match::findProfile("cricket");
    // A copy of the cricket profile under another key, handed over through options.game because
    // the parser itself refuses darts as unknown. The options keep a pointer to it, so it has to
    // outlive the run.
    darts.key = "darts";
    sim::Runner withDarts = standInRunner();
    sim::GamePlugin dartsPlugin;
    // The scenes are set, but play, which would tie the plugin to a game type, stays empty.
    dartsPlugin.scenes = registerStandInScenes;
    withDarts.addGame("darts", dartsPlugin);
    sim::MatchOptions options = parse({"--game", "cricket", "--mode", "bot"});
    options.game = &darts;
    const engine::Result<sim::Report> unknown = withDarts.run(options);
    ASSERT_FALSE(unknown);
    EXPECT_NE(unknown.error().find("knows no game \"darts\""), std::string::npos);
}

}  // namespace
}  // namespace matchtest
