#include "relay/server/server.h"

#include <cstdio>
#include <thread>

#include "relay/server/connection.h"
#include "relay/server/lobby.h"

namespace relay {
namespace detail {

SharedFrame makeFrame(const Message& message, const std::function<void(const std::string&)>& log) {
    Result<Bytes> frame = encodeFrame(message);
    if (!frame) {
        log("relay: message not sent: " + frame.error());
        return nullptr;
    }
    return std::make_shared<const Bytes>(std::move(frame.value()));
}

ServerContext::ServerContext(ServerOptions opts) : options(std::move(opts)) {}
ServerContext::~ServerContext() = default;

Lobby* ServerContext::lobby(const std::string& appVersion) {
    std::lock_guard lock(mutex_);
    auto found = lobbies_.find(appVersion);
    if (found != lobbies_.end()) return found->second.get();
    if (lobbies_.size() >= kMaxLobbies) return nullptr;
    return lobbies_.emplace(appVersion, std::make_unique<Lobby>(*this)).first->second.get();
}

void ServerContext::dropRooms() {
    std::lock_guard lock(mutex_);
    for (auto& [version, lobby] : lobbies_) lobby->clear();
}

}  // namespace detail

namespace {

ServerOptions withDefaults(ServerOptions options) {
    if (!options.log) {
        auto mutex = std::make_shared<std::mutex>();
        options.log = [mutex](const std::string& line) {
            std::lock_guard lock(*mutex);
            std::fprintf(stderr, "%s\n", line.c_str());
        };
    }
    options.threads = std::max(1, options.threads);
    // The cached objects travel in one list to every late joiner.
    options.maxObjectsPerRoom = std::min(options.maxObjectsPerRoom, kMaxListItems);
    return options;
}

}  // namespace

using detail::Clock;
using detail::Connection;
using detail::Loop;

struct Server::Impl {
    explicit Impl(ServerOptions options) : context(withDefaults(std::move(options))) {}

    static std::vector<std::unique_ptr<Loop>> makeLoops(int count) {
        std::vector<std::unique_ptr<Loop>> loops;
        for (int i = 0; i < count; ++i) loops.push_back(std::make_unique<Loop>());
        return loops;
    }

    Result<uint16_t> listen() {
        asio::error_code ec;
        const asio::ip::address address = asio::ip::make_address(context.options.bindAddress, ec);
        if (ec)
            return Result<uint16_t>::failure("invalid bind address " + context.options.bindAddress);
        const asio::ip::tcp::endpoint endpoint(address, context.options.port);
        acceptor.open(endpoint.protocol(), ec);
        if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec) acceptor.bind(endpoint, ec);
        if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
        if (ec)
            return Result<uint16_t>::failure("cannot listen on " + context.options.bindAddress +
                                             ":" + std::to_string(context.options.port) + ": " +
                                             ec.message());
        return acceptor.local_endpoint().port();
    }

    void accept() {
        Loop& target = *loops[nextLoop++ % loops.size()];
        acceptor.async_accept(target.io, [this, &target](const asio::error_code& ec,
                                                         asio::ip::tcp::socket socket) {
            if (ec == asio::error::operation_aborted) return;
            if (!ec) {
                asio::post(target.io, [this, &target, s = std::move(socket)]() mutable {
                    auto connection = std::make_shared<Connection>(context, target, std::move(s));
                    target.connections.emplace(connection.get(), connection);
                    connection->start();
                });
            } else {
                context.log("relay: accept failed: " + ec.message());
            }
            accept();
        });
    }

    void sweep(Loop& loop) {
        const auto period =
            std::max(std::chrono::milliseconds(5), context.options.idleTimeout / 10);
        loop.sweepTimer.expires_after(period);
        loop.sweepTimer.async_wait([this, &loop](const asio::error_code& ec) {
            if (ec) return;
            const Clock::time_point now = Clock::now();
            std::vector<std::shared_ptr<Connection>> all;
            for (auto& [raw, connection] : loop.connections) all.push_back(connection);
            for (auto& connection : all) connection->closeIfIdle(now);
            sweep(loop);
        });
    }

    void stop() {
        if (threads.empty()) return;
        stopped = true;
        for (auto& loop : loops) loop->io.stop();
        for (auto& thread : threads) thread.join();
        threads.clear();
        // With every loop stopped nothing runs concurrently: close the sockets while all
        // io_contexts still exist, then break the room <-> connection ownership cycles.
        asio::error_code ignored;
        acceptor.close(ignored);
        for (auto& loop : loops) {
            for (auto& [raw, connection] : loop->connections) connection->abandon();
            loop->connections.clear();
        }
        context.dropRooms();
    }

    detail::ServerContext context;
    std::vector<std::unique_ptr<Loop>> loops = makeLoops(context.options.threads);
    asio::ip::tcp::acceptor acceptor{loops.front()->io};
    size_t nextLoop = 0;
    std::vector<std::thread> threads;
    uint16_t port = 0;
    bool stopped = false;
};

Server::Server(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

Server::~Server() {
    stop();
}

Result<uint16_t> Server::start() {
    if (!impl_->threads.empty()) return impl_->port;
    if (impl_->stopped) return Result<uint16_t>::failure("server was stopped");
    Result<uint16_t> bound = impl_->listen();
    if (!bound) return bound;
    impl_->port = bound.value();
    impl_->accept();
    for (auto& loop : impl_->loops) {
        impl_->sweep(*loop);
        impl_->threads.emplace_back([&io = loop->io] { io.run(); });
    }
    return bound;
}

void Server::stop() {
    impl_->stop();
}

uint16_t Server::port() const {
    return impl_->port;
}

}  // namespace relay
