/*
 * Wires the quiz into the runner: scenes, a scripted answerer for each client, the wait for
 * questions and the check of strategy names. It can also host the question bank and its HTTP
 * server in this process, with the clock and test seed taken from the run's seed.
 */
#include "sim/quiz/quiz_plugin.h"

#include "games/quiz/quiz.h"
#include "scenes/quiz/quiz_scenes.h"
#include "services/http/http.h"
#include "sim/runner/match_run.h"
#include "sim/quiz/answerer.h"

namespace sim {
namespace {

namespace services = arcade::services;

constexpr double kDefaultAccuracy = 0.7;
// Bounds the wait: after this many frames it ends even if no questions have come.
constexpr int kQuestionWaitFrames = 600;

// Members are destroyed in reverse order, so the server goes before the service and bank it was
// built on, and the data folder goes last.
struct OwnServices {
    TempFolder data;
    services::QuestionBank bank;
    std::unique_ptr<services::TambolaService> tambola;
    std::unique_ptr<services::HttpServer> http;
};

engine::Result<StartedServices> startOwnServices(const MatchOptions& options) {
    const std::filesystem::path assets = ARCADE_ASSETS;
    services::Result<services::QuestionBank> bank =
        services::QuestionBank::load(assets / "questions" / "questions.json");
    if (!bank) return engine::Error{bank.failure().message};
    auto own = std::make_shared<OwnServices>();
    own->bank = std::move(*bank);
    services::TambolaOptions tambola;
    tambola.dataDir = own->data.path();
    // The clock stands still at the start of the window numbered by the seed: seed 3 gives three
    // times kWindowSeconds, however long the run takes.
    const auto window =
        static_cast<std::int64_t>(options.seed) * services::QuestionBank::kWindowSeconds;
    tambola.clock = [window] { return window; };
    tambola.testSeed = options.seed;
    auto opened = services::TambolaService::open(tambola);
    if (!opened) return engine::Error{opened.failure().message};
    own->tambola = std::move(*opened);
    own->http = std::make_unique<services::HttpServer>(
        own->bank, *own->tambola,
        services::HttpOptions{"127.0.0.1", 0, 8, own->data.path() / "voice", assets / "services",
                              ""});
    // Port 0 lets the system pick a free port, so the address can be built only from what start()
    // returns.
    services::Result<int> port = own->http->start();
    if (!port) return engine::Error{port.failure().message};
    return StartedServices{"http://127.0.0.1:" + std::to_string(*port) + "/", own};
}

// The menu lets a match start only once the question list is in.
void waitForQuestions(Client& client) {
    engine::App& app = client.app();
    engine::App::Scope scope(app);
    for (int i = 0; i < kQuestionWaitFrames; ++i) {
        const match::quiz_GS* settings = match::quiz_GS::Inst;
        if (settings && settings->loadedQuestions() > 0) return;
        settleHttpCalls(app);
        app.step();
    }
}

}  // namespace

GamePlugin quizPlugin() {
    GamePlugin plugin;
    plugin.play = playMatchesOf<match::Quiz>();
    plugin.scenes = [](engine::App& app) { scenes::registerQuizScenes(app); };
    plugin.preparePlayer = [](Client& client, const MatchOptions& options, int index) {
        // The strategy is dereferenced untested, so a name given here must be one that
        // refusePlayer accepts.
        quiz::AnswererStyle style = options.player.empty()
                                        ? quiz::AnswererStyle{}
                                        : *quiz::answererStrategy(options.player);
        // A named strategy keeps its own accuracy unless the options set one: "careful" stays at
        // 0.85, while no name and no option gives 0.7.
        if (options.player.empty() || options.accuracy)
            style.accuracy = options.accuracy.value_or(kDefaultAccuracy);
        quiz::attachScriptedAnswerer(client.app(), style, playerSeed(options, index));
    };
    plugin.menuOpened = waitForQuestions;
    plugin.questionsPlayed = [](Client& client) { return quiz::questionsPlayed(client.app()); };
    plugin.startServices = startOwnServices;
    plugin.refusePlayer = [](std::string_view name) -> std::optional<std::string> {
        if (quiz::answererStrategy(name)) return std::nullopt;
        return "no answerer \"" + std::string(name) +
               "\": careful, casual, random, idle or slot:N (1 to 4)";
    };
    return plugin;
}

}  // namespace sim
