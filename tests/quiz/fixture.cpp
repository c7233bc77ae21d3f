/*
 * Runs headless quiz clients against a relay and a question server started inside the test
 * process. The constructor starts the relay and sets a four-question reply before the session
 * exists, so the first fetch already finds its answer. Helpers then bring a client to the menu or
 * into a match, stepping frames until log lines or screen objects show that the state is reached.
 * Singletons are looked up inside the client's own App scope, since several clients share the
 * process.
 */
#include "tests/quiz/fixture.h"

#include <chrono>

#include "engine/net/http.h"
#include "relay/client/client.h"
#include "scenes/quiz/quiz_scenes.h"

namespace quiztest {
namespace {

relay::ServerOptions quietRelay() {
    relay::ServerOptions options;
    options.log = [](const std::string&) {};
    return options;
}

constexpr const char* kAnswers[4] = {"answerA", "answerB", "answerC", "answerD"};
// Bounds the fetch loops: 500 rounds with a 10 ms wait each, about 5 s.
constexpr int kFetchFrames = 500;

}  // namespace

// The codes of the events one client sent, as the relay hands them back to it.
struct QuizTest::Sent : relay::Listener {
    // The link holds this object's address until the destructor removes it, so a Sent must not
    // move and must go before its client does.
    explicit Sent(Client& client) : client(client) { client.link().addListener(this); }
    ~Sent() override { client.link().removeListener(this); }
    void onEvent(const relay::Event& event) override {
        // Events from other actors arrive here too and are dropped.
        if (event.sender == client.link().localActor()) codes.push_back(event.code);
    }
    Client& client;
    std::vector<int> codes;
};

QuizTest::QuizTest() : relay_(quietRelay()) {
    const relay::Result<std::uint16_t> port = relay_.start();
    EXPECT_TRUE(port) << port.error();
    questions_.answer(200, questionReply(4));
    // Port 0 after a failed start lets construction finish; the failure is already recorded above.
    session_ =
        std::make_unique<sim::Session>("127.0.0.1", port ? port.value() : 0,
                                       [](engine::App& app) { scenes::registerQuizScenes(app); });
}

// The order matters: the listeners detach while their clients still exist, then the session drops
// the clients, and the relay they talk to stops last.
QuizTest::~QuizTest() {
    sent_.clear();
    session_.reset();
    relay_.stop();
}

Client& QuizTest::addClient(const std::string& login, int coins) {
    sim::ClientOptions options;
    options.login = login;
    options.coins = coins;
    // The first client gets seed 1 and the second seed 2, so they differ but repeat from run to
    // run.
    options.seed = session_->clients().size() + 1;
    options.servicesUrl = questions_.baseUrl();
    Client& client = session_->addClient(options);
    sent_.push_back(std::make_unique<Sent>(client));
    return client;
}

// Returns void because the ASSERT macros leave the function with a plain return; they end this
// helper, not the test that called it.
void QuizTest::enterMenu(Client& client) {
    ASSERT_TRUE(session_->enterMenu<match::Quiz>(client));
    engine::App& app = client.app();
    for (int i = 0; i < kFetchFrames && app.log().count("Question Request Complete") == 0; ++i) {
        engine::net::httpClient(app).wait(std::chrono::milliseconds(10));
        frame();
    }
    ASSERT_EQ(app.log().count("Question Request Complete"), 1u) << "the first fetch, once";
}

void QuizTest::fetchAgain(Client& client) {
    engine::App& app = client.app();
    // The screens fetch by themselves too (a match screen opening, a result screen), at moments
    // the network decides: wait until every fetch asked for has landed, this one included.
    const auto asked = [&] { return app.log().count("Question Fetch"); };
    const auto landed = [&] { return app.log().count("Question Request Complete"); };
    const auto settle = [&](std::size_t atLeast) {
        // Waits until no fetch is pending and at least `atLeast` have landed, or the frames run
        // out.
        for (int i = 0; i < kFetchFrames && (landed() < asked() || landed() < atLeast); ++i) {
            engine::net::httpClient(app).wait(std::chrono::milliseconds(10));
            frame();
        }
    };
    settle(0);
    // Taken after the pending fetches have landed, so that an older one can't pass for the fetch
    // started below.
    const std::size_t before = landed();
    {
        engine::App::Scope scope(app);
        match::quiz_GS::Inst->fetchQuestions();
    }
    // The explicit count matters if the new fetch isn't logged yet: with 2 asked and 2 landed, the
    // first condition alone would end the wait at once, while 3 keeps it going.
    settle(before + 1);
    ASSERT_GT(landed(), before);
    ASSERT_EQ(landed(), asked());
}

void QuizTest::startBotMatch(Client& client) {
    enterMenu(client);
    ASSERT_TRUE(press(client, "playwatch"));
    ASSERT_TRUE(runUntil([&] { return answersOpen(client); }, 30));
}

void QuizTest::startPractice(Client& client) {
    enterMenu(client);
    ASSERT_TRUE(press(client, "tutorial"));
    ASSERT_TRUE(runUntil(
        [&] {
            // Open answers are not enough here: the guide must also have finished and hidden its
            // panel.
            auto* guide = inst<match::quiz_tutorialUI>(client);
            return answersOpen(client) && guide && guide->isFinishTutorial &&
                   !guide->animatePanel->activeSelf();
        },
        30));
}

bool QuizTest::press(Client& client, const std::string& button) {
    return session_->press(client, client.app().find("Stage"), button);
}

// Goes by the tag, not the text. If B is right, a wrong press takes A; if A is right, it takes B.
// Returns false when no matching answer is found.
bool QuizTest::pressAnswer(Client& client, bool right) {
    for (const char* name : kAnswers) {
        engine::GameObject* answer = client.app().find(name);
        if (answer && answer->compareTag("true_answer") == right) return press(client, name);
    }
    return false;
}

quiz::quiz_gameUIController* QuizTest::screen(Client& client) {
    engine::App::Scope scope(client.app());
    return quiz::quiz_gameUIController::instance.get();
}

quiz::quiz_questionController* QuizTest::supply(Client& client) {
    engine::App::Scope scope(client.app());
    return quiz::quiz_questionController::instance.get();
}

// Empty while the client has no match screen.
std::vector<match::quiz_qPlayer*> QuizTest::rows(Client& client) {
    std::vector<match::quiz_qPlayer*> found;
    if (quiz::quiz_gameUIController* game = screen(client)) {
        for (const auto& row : game->_gamePlayers) found.push_back(row.get());
    }
    return found;
}

std::string QuizTest::textOf(Client& client, const std::string& object) {
    engine::GameObject* found = client.app().find(object);
    const engine::Text* text = found ? found->getComponent<engine::Text>() : nullptr;
    return text ? text->text : std::string();
}

bool QuizTest::shows(Client& client, const std::string& object) {
    return client.app().find(object) != nullptr;
}

// Takes answerA as the sign for all four buttons.
bool QuizTest::answersOpen(Client& client) {
    engine::GameObject* first = client.app().find("answerA");
    const engine::Button* button = first ? first->getComponent<engine::Button>() : nullptr;
    return button && button->isInteractable();
}

bool QuizTest::resultDeclared(Client& client) {
    const match::quiz_winUI* results = inst<match::quiz_winUI>(client);
    return results && results->isResultDeclared;
}

// The reference is to the live list, so codes sent later show up in it. An unknown client gets a
// shared empty list.
const std::vector<int>& QuizTest::sentEvents(Client& client) {
    for (const auto& sent : sent_) {
        if (&sent->client == &client) return sent->codes;
    }
    static const std::vector<int> none;
    return none;
}

}  // namespace quiztest
