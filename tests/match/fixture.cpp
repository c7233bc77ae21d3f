#include "tests/match/fixture.h"

namespace matchtest {
relay::ServerOptions MatchTest::quietServer() {
    relay::ServerOptions options;
    options.log = [](const std::string&) {};
    // A client that dies is gone at once, as the tests of departures expect; keeping its seat
    // for a rejoin is the relay's own tests' and the end-to-end tests' business.
    options.seatKeeping = std::chrono::milliseconds(0);
    return options;
}

namespace {

int sumOf(Client& client, const std::string& method) {
    int sum = 0;
    for (const auto& call : client.host().calls()) {
        if (call.method == method && !call.args.empty()) {
            sum += std::get<std::int32_t>(call.args[0]);
        }
    }
    return sum;
}

}  // namespace

MatchTest::MatchTest() : MatchTest(quietServer()) {}

MatchTest::MatchTest(relay::ServerOptions options) : server_(std::move(options)) {
    const relay::Result<std::uint16_t> port = server_.start();
    EXPECT_TRUE(port) << port.error();
    session_ =
        std::make_unique<sim::Session>("127.0.0.1", port ? port.value() : 0, registerStandInScenes);
}

MatchTest::~MatchTest() {
    session_.reset();
    server_.stop();
}

Client& MatchTest::addClient(ClientOptions options) {
    return session_->addClient(options);
}

Client& MatchTest::addClient(const std::string& login, int coins) {
    ClientOptions options;
    options.login = login;
    options.coins = coins;
    options.seed = session_->clients().size() + 1;
    return addClient(options);
}

int MatchTest::credited(Client& client) {
    return sumOf(client, "orbo_creditCoin");
}

int MatchTest::charged(Client& client) {
    return sumOf(client, "orbo_deductCoin");
}

}  // namespace matchtest
