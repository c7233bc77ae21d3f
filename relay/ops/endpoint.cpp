/*
 * Serves a registry's text over HTTP, one request per connection, from a background thread that
 * runs one asio loop. start() binds the listener, queues the first accept and then launches the
 * thread. Each accepted socket becomes a Scrape, which reads a request head, passes it to
 * answer(), writes the reply and shuts down, while a timer closes the socket if this takes too
 * long. The count of open scrapes needs no lock, because it changes on that thread or after the
 * thread has been joined.
 */
#include "relay/ops/endpoint.h"

#include <asio.hpp>
#include <charconv>
#include <thread>

namespace relay::metrics {
namespace {

// A request head whose blank line has not come within this many bytes ends the read with an error,
// and the connection is dropped without a reply.
constexpr size_t kMaxRequestBytes = 8192;
constexpr size_t kMaxScrapers = 32;  // Prometheus scrapes with one connection at a time
// Runs once over the read and the write together; it is not restarted between them.
constexpr auto kRequestDeadline = std::chrono::seconds(5);

std::string reply(const std::string& status, const std::string& type, const std::string& body) {
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

std::string answer(const std::string& request, const Registry& registry) {
    const std::string line = request.substr(0, request.find("\r\n"));
    const bool get = line.starts_with("GET ");
    const std::string target = line.substr(4, line.find(' ', 4) - 4);
    // A query string is tolerated: "/metrics?x=1" matches, while "/metricsx" falls through to the
    // 404.
    if (get && (target == "/metrics" || target.starts_with("/metrics?")))
        return reply("200 OK", "text/plain; version=0.0.4; charset=utf-8", registry.text());
    if (!get) return reply("405 Method Not Allowed", "text/plain", "only GET\n");
    return reply("404 Not Found", "text/plain", "metrics are at /metrics\n");
}

}  // namespace

// "[::1]:9090" gives "::1" and 9090. `host` is written before the port is checked, so use the
// outputs only after true.
bool parseHostPort(const std::string& text, std::string& host, uint16_t& port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    // make_address takes numeric addresses and resolves no names, so the one accepted name is
    // replaced first.
    if (host == "localhost") host = "127.0.0.1";
    asio::error_code ec;
    asio::ip::make_address(host, ec);
    const char* first = text.data() + colon + 1;
    const char* last = text.data() + text.size();
    // from_chars takes no plus sign or leading space and reports 65536 as out of range; `end` must
    // reach `last`, so "80x" fails too.
    auto [end, error] = std::from_chars(first, last, port);
    return !ec && first != last && end == last && error == std::errc();
}

struct Endpoint::Impl {
    explicit Impl(const Registry& r) : registry(r) {}

    // Owned by its own pending handlers: each holds a shared_ptr, and the last one to go destroys
    // the Scrape and frees its slot.
    struct Scrape : std::enable_shared_from_this<Scrape> {
        Scrape(Impl& o, asio::ip::tcp::socket s) : owner(o), socket(std::move(s)), deadline(o.io) {}
        ~Scrape() { --owner.open; }

        void start() {
            deadline.expires_after(kRequestDeadline);
            deadline.async_wait([self = shared_from_this()](const asio::error_code& ec) {
                if (!ec) self->socket.close();
            });
            asio::async_read_until(socket, buffer, "\r\n\r\n",
                                   [self = shared_from_this()](const asio::error_code& ec, size_t) {
                                       if (ec) {
                                           // Cancelling drops the timer's reference; without it a
                                           // dead connection would keep its slot until the
                                           // deadline.
                                           self->deadline.cancel();
                                           return;
                                       }
                                       std::string request(asio::buffers_begin(self->buffer.data()),
                                                           asio::buffers_end(self->buffer.data()));
                                       self->text = answer(request, self->owner.registry);
                                       // asio does not copy the reply, so it lives in the Scrape,
                                       // which `self` keeps until the write ends.
                                       asio::async_write(
                                           self->socket, asio::buffer(self->text),
                                           [self](const asio::error_code&, size_t) {
                                               asio::error_code ignored;
                                               self->socket.shutdown(
                                                   asio::ip::tcp::socket::shutdown_both, ignored);
                                               self->deadline.cancel();
                                           });
                                   });
        }

        Impl& owner;
        asio::ip::tcp::socket socket;
        asio::steady_timer deadline;
        asio::streambuf buffer{kMaxRequestBytes};
        std::string text;
    };

    void accept() {
        acceptor.async_accept([this](const asio::error_code& ec, asio::ip::tcp::socket socket) {
            if (ec == asio::error::operation_aborted) return;
            // Past the limit the socket is closed as the handler returns, and accepting goes on.
            if (!ec && open < kMaxScrapers) {
                ++open;
                std::make_shared<Scrape>(*this, std::move(socket))->start();
            }
            accept();
        });
    }

    const Registry& registry;
    size_t open = 0;  // touched on the endpoint's thread only; outlives the scrapes
    // Declared after `open` so that it is destroyed first: that drops pending handlers, and the
    // Scrapes they release still decrement `open`.
    asio::io_context io{1};
    asio::ip::tcp::acceptor acceptor{io};
    std::thread thread;
};

Endpoint::Endpoint(const Registry& registry) : impl_(std::make_unique<Impl>(registry)) {}

Endpoint::~Endpoint() {
    stop();
}

uint16_t Endpoint::start(const std::string& host, uint16_t port, std::string& error) {
    asio::error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    if (ec) {
        error = "invalid metrics address " + host;
        return 0;
    }
    const asio::ip::tcp::endpoint where(address, port);
    auto& acceptor = impl_->acceptor;
    acceptor.open(where.protocol(), ec);
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(where, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen for metrics on " + host + ":" + std::to_string(port) + ": " +
                ec.message();
        return 0;
    }
    // Queued before the thread starts, because run() returns at once when the loop has no work.
    impl_->accept();
    impl_->thread = std::thread([this] { impl_->io.run(); });
    // Asks the socket, since port 0 lets the system choose.
    return acceptor.local_endpoint().port();
}

void Endpoint::stop() {
    // Makes a second stop, or one after a failed start, do nothing.
    if (!impl_->thread.joinable()) return;
    impl_->io.stop();
    impl_->thread.join();
}

}  // namespace relay::metrics
