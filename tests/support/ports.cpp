#include "tests/support/ports.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

namespace testsupport {
namespace {

// Ports below the kernel's ephemeral range (32768 and up here), which every socket of every
// parallel test draws from: a port named there could be taken by anyone's next connection
// before the server this test starts binds it. Each process walks its own sequence.
constexpr int kFirst = 20000;
constexpr int kCount = 12768;

bool bindable(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return free;
}

}  // namespace

int unusedLoopbackPort() {
    static std::atomic<unsigned long long> next{0};
    const unsigned long long start = static_cast<unsigned long long>(getpid()) * 7919;
    for (int tries = 0; tries < 200; ++tries) {
        const int port = kFirst + static_cast<int>((start + next++ * 131) % kCount);
        if (bindable(port)) return port;
    }
    return 0;
}

}  // namespace testsupport
