/*
 * Runs the test-net script for each operation and keeps only a name, a profile and an up flag of
 * its own. The constructor has the script make the hosts under a name unique to this object, later
 * calls hand that name back, and the destructor takes the net down by it. Lookups return the first
 * line the script prints. Inside skips the script's commands for running a program and moves the
 * calling thread itself into the host's network namespace, then back.
 */
#include "tests/network/test_net.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "tests/support/program.h"

namespace testnet {
namespace {

std::vector<std::string> withScript(const std::vector<std::string>& args) {
    std::vector<std::string> argv{ARCADE_TESTNET_SCRIPT};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

std::string firstLine(std::string text) {
    return text.substr(0, text.find('\n'));
}

}  // namespace

std::string TestNet::unavailable() {
    if (::geteuid() != 0) return "test hosts need root (network namespaces)";
    for (const char* tool : {"ip", "nft", "vde_switch", "wirefilter"}) {
        const auto found = testsupport::runToEnd({"sh", "-c", std::string("command -v ") + tool});
        if (found.status != 0) return std::string("test hosts need ") + tool + " (scripts/deps.sh)";
    }
    // One host, made and removed, shows that namespaces can be made here at all.
    TestNet probe("wifi", {"probe"});
    return probe.up() ? "" : "network namespaces cannot be made here";
}

TestNet::TestNet(const std::string& profile, const std::vector<std::string>& hosts)
    : profile_(profile) {
    static std::atomic<int> made{0};
    // The process id keeps test programs apart and the atomic counter keeps nets within one
    // program apart, also across threads: process 1234567 makes "t234567x0", then "t234567x1".
    name_ = "t" + std::to_string(::getpid() % 1'000'000) + "x" + std::to_string(made++);
    std::vector<std::string> args{"up-profile", name_, profile, "--owner",
                                  std::to_string(::getpid())};
    args.insert(args.end(), hosts.begin(), hosts.end());
    const auto result = testsupport::runToEnd(withScript(args), STDERR_FILENO);
    up_ = result.status == 0;
    if (!up_) std::fprintf(stderr, "testnet: %s\n", result.output.c_str());
}

TestNet::~TestNet() {
    testsupport::runToEnd(withScript({"down", name_}));
}

std::string TestNet::script(const std::vector<std::string>& args) const {
    return firstLine(testsupport::runToEnd(withScript(args)).output);
}

std::string TestNet::address(const std::string& host) const {
    return script({"addr", name_, host});
}

std::string TestNet::namespaceOf(const std::string& host) const {
    return script({"ns", name_, host});
}

std::vector<std::string> TestNet::on(const std::string& host, std::vector<std::string> argv) const {
    argv.insert(argv.begin(), {"ip", "netns", "exec", namespaceOf(host)});
    return argv;
}

void TestNet::fault() const {
    script({"fault", name_, profile_});
}

void TestNet::cut(const std::string& host) const {
    script({"cut", name_, host});
}

void TestNet::heal(const std::string& host) const {
    script({"heal", name_, host});
}

// setns moves one thread, not the process, so the way home is read from thread-self; /proc/self
// would give the main thread's namespace.
TestNet::Inside::Inside(const TestNet& net, const std::string& host)
    : home_(::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC)) {
    const int target =
        ::open(("/run/netns/" + net.namespaceOf(host)).c_str(), O_RDONLY | O_CLOEXEC);
    // The thread moves only if its old namespace is open in home_, so it is not moved without a
    // way back. The target descriptor can be closed afterwards because membership does not depend
    // on it.
    entered_ = home_ >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
    if (target >= 0) ::close(target);
}

TestNet::Inside::~Inside() {
    // This acts on whichever thread runs it, so an Inside must be destroyed on the thread that
    // made it.
    if (entered_) ::setns(home_, CLONE_NEWNET);
    if (home_ >= 0) ::close(home_);
}

}  // namespace testnet
