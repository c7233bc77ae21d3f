// Whole Mindvale matches through the runner, against the runner's own question service: the
// stake rule, the wallet, both sides' questions and scores, the bot's score.
#include <gtest/gtest.h>

#include "sim/quiz/quiz_plugin.h"

namespace quiztest {
namespace {

// Takes the options a user would type and puts the command and game in front, so the tests also go
// through the argument parser.
sim::Report play(std::vector<std::string_view> words) {
    words.insert(words.begin(), {"match", "--game", "quiz"});
    const engine::Result<sim::MatchOptions> options = sim::parseMatchArguments(words);
    EXPECT_TRUE(options) << options.error();
    sim::Runner runner;
    runner.addGame("quiz", sim::quizPlugin());
    engine::Result<sim::Report> report = runner.run(options.value());
    EXPECT_TRUE(report) << report.error();
    return report ? report.value() : sim::Report{};
}

// Coins after a match of `stake`: the stake back twice on a win, once on a draw.
int coinsAfter(const sim::ClientReport& client, int stake) {
    // The stake is paid first. With 1000 coins and a stake of 10 this is 990; a win then ends at
    // 1010, a draw at 1000 and a loss at 990.
    const int start = client.coinsStart - stake;
    if (client.result == "win") return start + 2 * stake;
    return client.result == "draw" ? start + stake : start;
}

bool multipleOfFive(double score, double most) {
    // The cast cuts off the fraction, so 5.5 would pass as 5 in the modulo test; the final
    // comparison rejects it.
    return score >= 0 && score <= most && static_cast<int>(score) % 5 == 0 &&
           score == static_cast<int>(score);
}

TEST(Matches, EveryModeKeepsTheStakeRuleAndTheWallet) {
    struct Case {
        std::vector<std::string_view> words;
        int stake;
    };
    // Practice has stake 0, so coinsAfter() expects unchanged coins whatever the result. The mode
    // must stay the second word, since the trace below prints words[1].
    const Case cases[] = {
        {{"--mode", "practice"}, 0},
        {{"--mode", "bot"}, 10},
        {{"--mode", "public", "--players", "2"}, 10},
        {{"--mode", "private", "--players", "2", "--stake", "50"}, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.words[1]));
        const sim::Report report = play(c.words);
        ASSERT_FALSE(report.clients.empty());
        for (const sim::ClientReport& client : report.clients) {
            EXPECT_FALSE(client.result.empty());
            EXPECT_EQ(client.coinsEnd, coinsAfter(client, c.stake));
            EXPECT_EQ(client.hostWallet, client.coinsEnd);
            EXPECT_EQ(client.hostBalanceMismatches, 0);
        }
    }
}

// Both clients must report ten questions in the same order and equal scores for both players. With
// equal stakes the coins only change hands: +10 and -10, or 0 each on a draw.
TEST(Matches, BothSidesOfAPublicMatchSawTheSameQuestionsAndShowTheSameScores) {
    const sim::Report report = play({"--mode", "public", "--players", "2", "--seed", "3"});
    ASSERT_EQ(report.clients.size(), 2u);
    const sim::ClientReport& a = report.clients[0];
    const sim::ClientReport& b = report.clients[1];
    EXPECT_EQ(a.questions.size(), 10u);
    EXPECT_EQ(a.questions, b.questions);
    EXPECT_EQ(a.scores, b.scores);
    EXPECT_EQ(a.scores.size(), 2u);
    EXPECT_EQ(a.coinsEnd + b.coinsEnd, a.coinsStart + b.coinsStart)
        << "what one loses the other wins";
}

// A bot match has 10 questions, so the opponent can reach 50. Practice has 3, and the extra draw
// lifts its limit from 15 to 5 * (3 + 1) = 20.
TEST(Matches, ABotScoresAMultipleOfFiveUpToFivePerQuestionAndOneDrawMoreInPractice) {
    for (const char* seed : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(seed);
        for (const bool practice : {false, true}) {
            const sim::Report report =
                play({"--mode", practice ? "practice" : "bot", "--seed", seed});
            ASSERT_EQ(report.clients.size(), 1u);
            const sim::ClientReport& client = report.clients[0];
            // Fatal, because the opponent is dereferenced in the checks that follow.
            ASSERT_TRUE(client.opponent);
            EXPECT_EQ(client.opponent->bot, !practice) << "practice seats no bot in the room";
            const double questions = static_cast<double>(client.questions.size());
            EXPECT_EQ(client.questions.size(), practice ? 3u : 10u);
            const double most = 5 * (questions + (practice ? 1 : 0));
            EXPECT_TRUE(multipleOfFive(client.scores.at(client.opponent->id), most))
                << client.scores.at(client.opponent->id);
            // The extra draw is the opponent's alone: the client's own limit in practice stays at
            // 15.
            EXPECT_TRUE(multipleOfFive(client.scores.at(client.loginId), 5 * questions));
        }
    }
}

// Accuracy 1 answers all ten questions right for 10 * 5 = 50 points, and accuracy 0 gets none.
TEST(Matches, TheAnswerersAccuracyShowsInItsScore) {
    const auto mine = [](const char* accuracy) {
        const sim::Report report = play({"--mode", "bot", "--accuracy", accuracy});
        // Scores are keyed by login id; at() throws if "sim-1" has no score, rather than reading
        // as 0.
        return report.clients.at(0).scores.at("sim-1");
    };
    EXPECT_EQ(mine("1"), 50);
    EXPECT_EQ(mine("0"), 0);
}

TEST(Matches, TheRunnerRefusesAnAccuracyOutsideTheQuiz) {
    // 0.5 is within range, so the refusal must come from the game. The second list names the quiz,
    // which leaves 1.5 as the cause.
    const std::vector<std::string_view> words{"match", "--game",     "cricket", "--mode",
                                              "bot",   "--accuracy", "0.5"};
    EXPECT_FALSE(sim::parseMatchArguments(words));
    const std::vector<std::string_view> wrong{"match", "--game",     "quiz", "--mode",
                                              "bot",   "--accuracy", "1.5"};
    EXPECT_FALSE(sim::parseMatchArguments(wrong));
}

}  // namespace
}  // namespace quiztest
