// A sequence of well-formed messages against one connection of a running relay: whatever a
// client asks, in whatever order, the server must neither crash nor stop answering. The input
// is cut into length-prefixed bodies (one length byte each); those that decode are sent after
// a Hello, and a Ping closes the sequence, whose Pong (or the server closing the connection)
// shows that everything before it was handled.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "relay/server/server.h"

namespace {

relay::Server& server() {
    static std::unique_ptr<relay::Server> running = [] {
        relay::ServerOptions options;
        options.log = [](const std::string&) {};
        // Generous budgets, so that the search reaches the room code rather than the limits.
        options.messageBurst = 1e9;
        options.failedJoinBurst = 1e9;
        options.lobbyFailedJoinBurst = 1e9;
        options.maxLobbiesPerAddress = 256;
        auto server = std::make_unique<relay::Server>(options);
        if (!server->start()) std::abort();
        return server;
    }();
    return *running;
}

int connectTo(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();
    return fd;
}

void sendAll(int fd, const relay::Message& message) {
    relay::Result<relay::Bytes> frame = relay::encodeFrame(message);
    if (!frame) return;
    (void)!::send(fd, frame.value().data(), frame.value().size(), MSG_NOSIGNAL);
}

// Reads until the Pong or the end of the connection; a server that answers neither in time
// has stopped serving.
void awaitPong(int fd) {
    relay::FrameReader reader;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) std::abort();
        uint8_t buffer[16 * 1024];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        reader.append(std::span<const uint8_t>(buffer, static_cast<size_t>(n)));
        for (relay::Message m; reader.next(m);) {
            if (std::holds_alternative<relay::msg::Pong>(m)) return;
        }
        if (reader.failed()) std::abort();  // the server sent something it would refuse
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = connectTo(server().port());
    sendAll(fd, relay::msg::Hello{"fuzz"});
    for (size_t at = 0; at < size;) {
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        const std::span<const uint8_t> body(data + at + 1, length);
        at += 1 + length;
        relay::Result<relay::Message> message = relay::decodeBody(body);
        if (message) sendAll(fd, message.value());
    }
    sendAll(fd, relay::msg::Ping{});
    awaitPong(fd);
    ::close(fd);
    return 0;
}
