// Test hosts for one test: network namespaces joined by a bridge, made by
// scripts/network/testnet.sh and removed again when the TestNet goes (or, should the test be
// killed, by the script's watcher). Needs root; unavailable() says why not, for a skip.
//
//   TestNet net("4g", {"relay", "c1", "c2"});
//   Program relay(net.on("relay", {path, "--bind", net.address("relay")}), log, "listening");
//   std::thread([&] { TestNet::Inside inside(net, "c1"); /* sockets made here are c1's */ });
#pragma once

#include <string>
#include <vector>

namespace testnet {

class TestNet {
public:
    // Why no net can be made here, or empty when one can.
    static std::string unavailable();

    // `profile` names the links of the hosts c1 and c2 (testnet.sh profiles); the other hosts
    // are on plain veth links.
    TestNet(const std::string& profile, const std::vector<std::string>& hosts);
    ~TestNet();
    TestNet(const TestNet&) = delete;
    TestNet& operator=(const TestNet&) = delete;

    bool up() const { return up_; }
    const std::string& profile() const { return profile_; }
    std::string address(const std::string& host) const;
    // `argv` run on `host`.
    std::vector<std::string> on(const std::string& host, std::vector<std::string> argv) const;
    // The profile's mid-match fault, started now; it heals by itself.
    void fault() const;
    void cut(const std::string& host) const;
    void heal(const std::string& host) const;

    // The calling thread's sockets, while it lives, are made on `host`.
    class Inside {
    public:
        Inside(const TestNet& net, const std::string& host);
        ~Inside();
        Inside(const Inside&) = delete;
        Inside& operator=(const Inside&) = delete;
        bool entered() const { return entered_; }

    private:
        int home_ = -1;
        bool entered_ = false;
    };

private:
    std::string script(const std::vector<std::string>& args) const;
    std::string namespaceOf(const std::string& host) const;

    std::string name_;
    std::string profile_;
    bool up_ = false;
};

}  // namespace testnet
