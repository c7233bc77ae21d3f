#include "tests/match/fixture.h"

#include <unistd.h>

#include <atomic>

#include "engine/tween/tween.h"
#include "match/screens/screens.h"
#include "scenes/launch/launch_screen.h"
#include "scenes/menus/menus.h"
#include "shell/launch/launch.h"

namespace matchtest {
namespace {

std::string launchMessage(const match::GameProfile& game) {
    if (game.key == "cricket") return "launchCricket";
    if (game.key == "pogwick") return "launchPogwick";
    if (game.key == "superover") return "launchSuperover";
    return "launchQuiz";
}

std::string describe(const engine::HostArg& arg) {
    if (const auto* number = std::get_if<std::int32_t>(&arg)) return std::to_string(*number);
    return std::get<std::string>(arg);
}

relay::ServerOptions quietServer() {
    relay::ServerOptions options;
    options.log = [](const std::string&) {};
    return options;
}

}  // namespace

TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("arcade-match-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

Client::Client(std::uint16_t relayPort, const ClientOptions& options) : login_(options.login) {
    engine::AppConfig config;
    config.name = options.login;
    config.seed = options.seed;
    config.assetsFolder = ARCADE_ASSETS;
    config.persistentDataFolder = data_.path().string();
    app_ = std::make_unique<engine::App>(config);
    engine::App::Scope scope(*app_);

    shell::DevHostOptions host;
    host.userId = options.login;
    host.userName = options.name.empty() ? "Player " + options.login : options.name;
    host.startingCoins = options.coins;
    auto made = std::make_unique<shell::DevHost>(*app_, host);
    host_ = made.get();
    engine::platform(*app_).setHost(std::move(made));

    link().configure({"127.0.0.1", relayPort, 600});
    scenes::LaunchSceneValues launch;
    launch.servicesUrl = "http://127.0.0.1:1/";  // no services: the games here need none
    launch.defaultCoin = options.coins;
    launch.isSeparateGame = options.separateGame;
    scenes::registerLaunchScene(*app_, launch);
    scenes::registerMenuScenes(*app_);
    registerStandInScenes(*app_);
    app_->loadScene("launchScreen");
    app_->step();
}

Client::~Client() {
    app_.reset();
}

int Client::coins() const {
    engine::App::Scope scope(*app_);
    return shell::game_utility::Inst ? shell::game_utility::Inst->playerData._playerCoins : 0;
}

std::vector<std::string> Client::toasts() {
    std::vector<std::string> texts;
    for (const auto& shown : engine::platform(*app_).recordingToast()->shown) {
        texts.push_back(shown.text);
    }
    return texts;
}

std::vector<engine::RecordingShareSheet::Shared> Client::shares() {
    return engine::platform(*app_).recordingShareSheet()->shared;
}

engine::RecordingDevice& Client::device() {
    return *engine::platform(*app_).recordingDevice();
}

std::vector<std::string> Client::hostCalls() const {
    std::vector<std::string> calls;
    for (const auto& call : host_->calls()) {
        std::string line = call.method;
        for (const auto& arg : call.args) line += " " + describe(arg);
        calls.push_back(line);
    }
    return calls;
}

MatchTest::MatchTest() : server_(quietServer()) {
    EXPECT_TRUE(server_.start());
}

MatchTest::~MatchTest() {
    clients_.clear();
    server_.stop();
}

Client& MatchTest::addClient(ClientOptions options) {
    clients_.push_back(std::make_unique<Client>(server_.port(), options));
    return *clients_.back();
}

Client& MatchTest::addClient(const std::string& login, int coins) {
    ClientOptions options;
    options.login = login;
    options.coins = coins;
    options.seed = clients_.size() + 1;
    return addClient(options);
}

void MatchTest::removeClient(Client& client) {
    std::erase_if(clients_, [&](const auto& c) { return c.get() == &client; });
}

void MatchTest::frame() {
    std::vector<match::RelayLink*> links;
    for (auto& client : clients_) {
        client->app().step();
        links.push_back(&client->link());
    }
    match::settle(links);
}

void MatchTest::frames(int count) {
    for (int i = 0; i < count; ++i) frame();
}

bool MatchTest::runUntil(const std::function<bool()>& done, double seconds) {
    const int limit = static_cast<int>(seconds * 60);
    for (int i = 0; i < limit; ++i) {
        if (done()) return true;
        frame();
    }
    return done();
}

bool MatchTest::networkUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        for (auto& client : clients_) client->link().waitForTraffic(std::chrono::milliseconds(1));
    }
    return done();
}

void MatchTest::runFor(double seconds) {
    frames(static_cast<int>(seconds * 60 + 0.5));
}

template <class G>
void MatchTest::enterMenu(Client& client) {
    const match::GameProfile& game = G::profile();
    client.host().launch(launchMessage(game), "en");
    const bool ready = runUntil([&] {
        engine::App::Scope scope(client.app());
        match::menuUI<G>* menu = match::menuUI<G>::Inst;
        match::relayLobby<G>* lobby = match::relayLobby<G>::Inst;
        return menu && lobby && lobby->isRelayConnecttoMaster && !menu->menuBtns.empty() &&
               menu->menuBtns.back()->transform().localScale().x == 1;
    });
    ASSERT_TRUE(ready) << "menu of " << game.title << " on " << client.login();
    if constexpr (match::isQuiz<G>) supplyQuestions(client.app());
}

bool MatchTest::press(Client& client, engine::GameObject* root, std::string_view name) {
    if (!root) return false;
    // A popup grows in when it starts: press once nothing on the way to it is still moving.
    engine::Ref<engine::GameObject> at(root);
    frame();
    runUntil(
        [&] {
            auto& tweens = engine::tweens(client.app());
            for (engine::Transform* t = &at->transform(); t; t = t->parent()) {
                if (tweens.isTweening(t->gameObject())) return false;
            }
            for (engine::Transform* child : at->transform().children()) {
                if (tweens.isTweening(child->gameObject())) return false;
            }
            return true;
        },
        2);
    if (!at || !match::screens::press(client.app(), *at, name)) return false;
    frames(2);  // the press, then the release that clicks
    return true;
}

namespace {
int sumOf(Client& client, const std::string& method) {
    int sum = 0;
    for (const auto& call : client.host().calls()) {
        if (call.method == method && !call.args.empty())
            sum += std::get<std::int32_t>(call.args[0]);
    }
    return sum;
}
}  // namespace

int MatchTest::credited(Client& client) {
    return sumOf(client, "orbo_creditCoin");
}

int MatchTest::charged(Client& client) {
    return sumOf(client, "orbo_deductCoin");
}

template void MatchTest::enterMenu<match::Cricket>(Client&);
template void MatchTest::enterMenu<match::Pogwick>(Client&);
template void MatchTest::enterMenu<match::Superover>(Client&);
template void MatchTest::enterMenu<match::Quiz>(Client&);

}  // namespace matchtest
