// arcade-referee: confirms staked matches by replaying each player's innings log headless with
// the game code the clients run, and answers with a verdict signed by its key.
//
//   arcade-referee --new-key FILE            writes a key pair (FILE, FILE.pub) and prints the public key
//   arcade-referee --key FILE [--listen HOST:PORT]
//                                            POST /confirm with a log answers {"verdict", "signature"}
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "sim/pogwick/pogwick_plugin.h"
#include "sim/referee/server.h"
#include "sim/superover/superover_plugin.h"
#include "sim/zandor/zandor_plugin.h"

namespace {

volatile std::sig_atomic_t stopping = 0;

const char* kUsage =
    "usage: arcade-referee --new-key FILE\n"
    "       arcade-referee --key FILE [--listen HOST:PORT]\n";

std::string firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

int newKey(const std::string& path) {
    const match::KeyPair pair = match::newKeyPair();
    std::ofstream secret(path, std::ios::trunc);
    std::ofstream pub(path + ".pub", std::ios::trunc);
    secret << pair.secretKey << "\n";
    pub << pair.publicKey << "\n";
    if (!secret || !pub) {
        std::fprintf(stderr, "arcade-referee: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("%s\n", pair.publicKey.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    sim::RefereeOptions options;
    std::string keyFile;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--new-key" && hasValue) return newKey(std::string(args[i + 1]));
        if (args[i] == "--key" && hasValue) {
            keyFile = args[++i];
        } else if (args[i] == "--listen" && hasValue) {
            const std::string_view at = args[++i];
            const std::size_t colon = at.rfind(':');
            if (colon == std::string_view::npos) {
                std::fprintf(stderr, "arcade-referee: --listen takes HOST:PORT\n%s", kUsage);
                return 2;
            }
            options.host = std::string(at.substr(0, colon));
            options.port = static_cast<std::uint16_t>(std::stoi(std::string(at.substr(colon + 1))));
        } else {
            std::fprintf(stderr, "arcade-referee: unknown option %.*s\n%s",
                         static_cast<int>(args[i].size()), args[i].data(), kUsage);
            return 2;
        }
    }
    // The key is a setting of the operator's, never one built into the program.
    options.secretKey = keyFile.empty() ? std::string() : firstLine(keyFile);
    if (options.secretKey.empty()) {
        std::fprintf(stderr, "arcade-referee: --key FILE names no key\n%s", kUsage);
        return 2;
    }
    options.log = [](const std::string& line) {
        std::fprintf(stderr, "arcade-referee: %s\n", line.c_str());
    };
    sim::RefereeServer referee(options, {{"cricket", sim::zandorPlugin()},
                                         {"pogwick", sim::pogwickPlugin()},
                                         {"superover", sim::superoverPlugin()}});
    const engine::Result<std::uint16_t> port = referee.start();
    if (!port) {
        std::fprintf(stderr, "arcade-referee: %s\n", port.error().c_str());
        return 1;
    }
    std::printf("arcade-referee listening on %s:%u\n", options.host.c_str(), port.value());
    std::fflush(stdout);
    std::signal(SIGTERM, [](int) { stopping = 1; });
    std::signal(SIGINT, [](int) { stopping = 1; });
    while (!stopping) pause();
    referee.stop();
    return 0;
}
