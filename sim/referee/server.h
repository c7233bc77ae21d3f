// The referee as a service: POST /confirm with an innings log answers with the signed verdict
// of its replay. One replay at a time per process (each is tens of milliseconds); more
// referees, more processes.
//
//   sim::RefereeServer referee({.secretKey = keys.secretKey}, plugins);
//   engine::Result<std::uint16_t> port = referee.start();
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/result.h"
#include "match/referee/innings.h"
#include "match/referee/verdict.h"
#include "sim/runner/sim.h"

namespace sim {

struct RefereeOptions {
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;  // 0: a free one
    std::string secretKey;   // hexadecimal Ed25519 secret key
    // One line per verdict (what was judged, how big, how long the replay took); unset: none.
    std::function<void(const std::string&)> log;
};

class RefereeServer {
public:
    RefereeServer(RefereeOptions options, std::map<std::string, GamePlugin> games);
    ~RefereeServer();
    RefereeServer(const RefereeServer&) = delete;
    RefereeServer& operator=(const RefereeServer&) = delete;

    engine::Result<std::uint16_t> start();
    void stop();

    // What POST /confirm answers: the signed verdict, or why the log cannot be judged.
    engine::Result<match::SignedVerdict> confirm(const std::string& logText);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Asks the referee at host:port about a log and checks its answer with the public key.
engine::Result<match::RefereeVerdict> askReferee(const std::string& host, std::uint16_t port,
                                                 const match::InningsLog& log,
                                                 const std::string& publicKey);

// Wires --referee into the options: "auto" starts `own` on a free port with a fresh key pair,
// HOST:PORT asks a running referee whose public key is --referee-key, "off" asks nobody.
engine::Status useReferee(MatchOptions& options, std::map<std::string, GamePlugin> games,
                          std::unique_ptr<RefereeServer>& own);

}  // namespace sim
