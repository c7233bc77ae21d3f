/*
 * Serves verdicts on innings logs over HTTP and holds the client side that asks for them. A posted
 * log is parsed, replayed under a lock, judged and signed; askReferee sends a log and accepts the
 * answer only if its signature verifies. useReferee joins the two ends: it may start a server in
 * this process, then installs a callback that sends a client's recorded innings to whichever
 * referee was chosen. That callback reaches an in-process server over HTTP as well, so the server
 * object has to stay alive while matches are being confirmed.
 */
#include "sim/referee/server.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "sim/referee/replay.h"

namespace sim {

struct RefereeServer::Impl {
    RefereeOptions options;
    std::map<std::string, GamePlugin> games;
    httplib::Server http;
    std::thread thread;
    std::mutex replaying;  // one replay at a time: the engine's shared caches stay calm

    const GamePlugin* plugin(const std::string& game) const {
        const auto found = games.find(game);
        return found == games.end() ? nullptr : &found->second;
    }
};

RefereeServer::RefereeServer(RefereeOptions options, std::map<std::string, GamePlugin> games)
    : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    impl_->games = std::move(games);
    impl_->http.set_payload_max_length(match::InningsLog::kMaxBytes);
    // The handler keeps this object's address. Only a log that cannot be read or signed gives 400;
    // a refused innings is still a normal answer with a signed verdict.
    impl_->http.Post("/confirm", [this](const httplib::Request& request, httplib::Response& response) {
        engine::Result<match::SignedVerdict> answer = confirm(request.body);
        if (!answer) {
            response.status = 400;
            response.set_content(nlohmann::json{{"error", answer.error()}}.dump(), "application/json");
            return;
        }
        response.set_content(answer.value().toJson(), "application/json");
    });
}

// The thread has to be joined before Impl goes, since destroying a joinable std::thread ends the
// program.
RefereeServer::~RefereeServer() {
    stop();
}

engine::Result<std::uint16_t> RefereeServer::start() {
    Impl& s = *impl_;
    // Binding happens on the caller's thread, so a taken port is reported here and a free port's
    // number is known before listening begins. Both failures end up as -1.
    const int port = s.options.port == 0 ? s.http.bind_to_any_port(s.options.host)
                                         : (s.http.bind_to_port(s.options.host, s.options.port)
                                                ? s.options.port
                                                : -1);
    if (port <= 0) return engine::Error{"cannot listen on " + s.options.host};
    s.thread = std::thread([&s] { s.http.listen_after_bind(); });
    return static_cast<std::uint16_t>(port);
}

void RefereeServer::stop() {
    // Makes a second stop, or a stop without a successful start, do nothing.
    if (!impl_ || !impl_->thread.joinable()) return;
    impl_->http.stop();
    impl_->thread.join();
}

engine::Result<match::SignedVerdict> RefereeServer::confirm(const std::string& logText) {
    engine::Result<match::InningsLog> log = match::InningsLog::fromJson(logText);
    if (!log) return engine::Error{"the log cannot be read: " + log.error()};
    // Requests can arrive on several server threads. Parsing stays outside the lock, and the clock
    // starts after it, so replay_ms leaves out the wait for other replays.
    std::lock_guard<std::mutex> lock(impl_->replaying);
    const auto begun = std::chrono::steady_clock::now();
    const match::RefereeVerdict verdict = judgeInnings(log.value(), impl_->plugin(log.value().game));
    if (impl_->options.log) {
        const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun);
        const std::string outcome = !verdict.confirmed ? "cannot confirm" : *verdict.confirmed ? "confirmed" : "refused";
        char line[160];
        std::snprintf(line, sizeof line, " log_bytes=%zu frames=%zu replay_ms=%.1f", logText.size(),
                      log.value().frames.size(), took.count());
        impl_->options.log("verdict match=" + verdict.match + " login=" + verdict.login + " game=" +
                           verdict.game + " outcome=\"" + outcome + "\"" + line +
                           (verdict.reason.empty() ? "" : " reason=\"" + verdict.reason + "\""));
    }
    return match::sign(verdict, impl_->options.secretKey);
}

engine::Result<match::RefereeVerdict> askReferee(const std::string& host, std::uint16_t port,
                                                 const match::InningsLog& log,
                                                 const std::string& publicKey) {
    httplib::Client client(host, port);
    // The wait has to cover the referee's queue as well as the replay itself.
    client.set_read_timeout(30, 0);
    const httplib::Result reply = client.Post("/confirm", log.toJson(), "application/json");
    if (!reply) return engine::Error{"the referee cannot be reached"};
    if (reply->status != 200) return engine::Error{"the referee refused the log: " + reply->body};
    engine::Result<match::SignedVerdict> signedVerdict = match::SignedVerdict::fromJson(reply->body);
    if (!signedVerdict) return engine::Error{signedVerdict.error()};
    return match::verify(signedVerdict.value(), publicKey);
}

engine::Status useReferee(MatchOptions& options, std::map<std::string, GamePlugin> games,
                          std::unique_ptr<RefereeServer>& own) {
    if (options.referee == "off") return engine::Status::success();
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;
    std::string publicKey = options.refereeKey;
    if (options.referee == "auto") {
        const match::KeyPair keys = match::newKeyPair();
        // The games move into the server here; the other choices leave them unused. The fresh
        // public key replaces any --referee-key.
        own = std::make_unique<RefereeServer>(RefereeOptions{host, 0, keys.secretKey, {}}, std::move(games));
        engine::Result<std::uint16_t> started = own->start();
        if (!started) return engine::Error{"the referee did not start: " + started.error()};
        port = started.value();
        publicKey = keys.publicKey;
    } else {
        // Splits at the last colon, so "referee:7000" gives host referee and port 7000. Text that
        // is not a number gives port 0, which is rejected below.
        const std::size_t colon = options.referee.rfind(':');
        if (colon == std::string::npos) return engine::Error{"--referee takes auto, off or HOST:PORT"};
        host = options.referee.substr(0, colon);
        port = static_cast<std::uint16_t>(std::atoi(options.referee.c_str() + colon + 1));
        if (port == 0 || publicKey.empty())
            return engine::Error{"--referee HOST:PORT needs a port and --referee-key PUBLIC-KEY"};
    }
    // Host, port and key are captured by value because the callback outlives this function. Its
    // outer optional tells whether there was an innings to judge, the inner one what the referee
    // said.
    options.confirm = [host, port, publicKey](Client& client) -> std::optional<std::optional<bool>> {
        const std::optional<match::InningsLog>& log = match::InningsRecorder::of(client.app()).log();
        if (!log || !log->finished) return std::nullopt;
        engine::Result<match::RefereeVerdict> verdict = askReferee(host, port, *log, publicKey);
        if (!verdict) {
            client.app().log().warning("the referee gave no verdict: " + verdict.error());
            // An engaged outer optional with an empty inner one: the referee was asked but gave no
            // verdict, unlike the nullopt above for no finished log.
            return std::optional<bool>{};
        }
        return verdict.value().confirmed;
    };
    return engine::Status::success();
}

}  // namespace sim
