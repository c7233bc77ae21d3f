/*
 * Accepts TCP clients, spreads them over a set of event loops and budgets what each source address
 * may hold. Starting binds the port, queues the first accept and a repeating timer for each loop,
 * then runs one thread per loop. An accepted socket is either told why it is refused or handed to
 * a Connection on its target loop. ServerContext is the state the loops share: its mutex guards
 * the lobby table, the connection counts and the per-address records. Stopping joins every thread
 * before it touches connections or rooms, so the teardown needs no further locking.
 */
#include "relay/server/server.h"

#include <cstdio>
#include <thread>

#include "relay/server/connection.h"
#include "relay/server/lobby.h"
#include "relay/server/room.h"

namespace relay {
namespace detail {

// Encodes once into an immutable, shared buffer, so that one frame can be held by several owners
// without copying the bytes. A message that cannot be encoded is logged and gives null, which
// callers must test for before sending.
SharedFrame makeFrame(const Message& message, const std::function<void(const std::string&)>& log) {
    Result<Bytes> frame = encodeFrame(message);
    if (!frame) {
        log("relay: message not sent: " + frame.error());
        return nullptr;
    }
    return std::make_shared<const Bytes>(std::move(frame.value()));
}

// Lets one line per kind through in each kInterval and only counts the rest. If three lines are
// held back, the next one after the interval ends with "(and 3 more since the last)". Held lines
// are not logged by themselves: their count waits until the same kind occurs again.
void RateLimitedLog::note(const std::string& kind, const std::string& line, Clock::time_point now,
                          const std::function<void(const std::string&)>& log) {
    size_t held = 0;
    {
        std::lock_guard lock(mutex_);
        auto [found, first] = kinds_.try_emplace(kind);
        Kind& seen = found->second;
        // A kind seen for the first time has no earlier time to compare with, so it skips the
        // interval test and is logged at once.
        if (!first && now - seen.last < kInterval) {
            ++seen.held;
            return;
        }
        held = std::exchange(seen.held, 0);
        seen.last = now;
    }
    // Runs after the lock is released, so a slow log callback does not hold up other threads that
    // are noting lines.
    log(held == 0 ? line : line + " (and " + std::to_string(held) + " more since the last)");
}

ServerContext::ServerContext(ServerOptions opts) : options(std::move(opts)) {}
ServerContext::~ServerContext() = default;

// Finds the live lobby of a version or makes one, charging it to the address that asked. Null
// means that address may not create another; joining a lobby that exists is not limited here.
std::shared_ptr<Lobby> ServerContext::lobby(const std::string& appVersion,
                                            const std::string& source) {
    std::lock_guard lock(mutex_);
    auto found = lobbies_.find(appVersion);
    if (found != lobbies_.end()) {
        if (std::shared_ptr<Lobby> lobby = found->second.lobby.lock()) return lobby;
    }
    // Freed lobbies are dropped before counting, so that neither the table size nor the creator's
    // share includes them. This also clears a dead entry found just above for the same version.
    forgetFreedLobbies();
    const auto made = std::count_if(lobbies_.begin(), lobbies_.end(), [&](const auto& entry) {
        return entry.second.creator == source;
    });
    // A full table refuses only addresses that already have a live lobby to their name. One with
    // none still gets its first, so the table can grow past kMaxLobbies, by at most one lobby per
    // such address.
    const bool full = lobbies_.size() >= kMaxLobbies && made > 0;
    if (full || static_cast<size_t>(made) >= options.maxLobbiesPerAddress) {
        return nullptr;
    }
    auto lobby = std::make_shared<Lobby>(*this, appVersion);
    // The table only observes the lobby. The caller must keep the returned pointer, or the lobby
    // is freed and its entry counts as expired.
    lobbies_[appVersion] = Listed{lobby, source};
    return lobby;
}

void ServerContext::forgetFreedLobbies() {
    std::erase_if(lobbies_, [](const auto& entry) { return entry.second.lobby.expired(); });
}

// Counts the connection in the same locked step that checks both caps, so two threads cannot both
// take the last place. With a per-address cap of 512, the 512th connection is admitted and the
// next refused. Each success must be matched by one release(); a refusal changes no count.
bool ServerContext::admit(const std::string& address) {
    std::lock_guard lock(mutex_);
    Source& from = source(address);
    if (connections_ >= options.maxConnections ||
        from.connections >= options.maxConnectionsPerAddress) {
        return false;
    }
    ++connections_;
    ++from.connections;
    return true;
}

void ServerContext::setConnectionCaps(size_t total, size_t perAddress) {
    std::lock_guard lock(mutex_);
    options.maxConnections = total;
    options.maxConnectionsPerAddress = perAddress;
}

// The address's record is sure to exist still, because forgetIdleSources() keeps those with open
// connections. A fresh record would start at zero and the unsigned count would wrap around.
void ServerContext::release(const std::string& address) {
    std::lock_guard lock(mutex_);
    --connections_;
    --source(address).connections;
}

// Only reads the record; failedJoin() is what spends the budget. An empty budget outranks the
// memory of a recent failure. With a memory of 60 s, an address that failed 59 s ago is Failed,
// and at exactly 60 s it is Clean again.
ServerContext::JoinRecord ServerContext::joinRecord(const std::string& address) {
    std::lock_guard lock(mutex_);
    Source& from = source(address);
    const Clock::time_point at = now();
    if (from.failedJoins.empty(at)) return JoinRecord::Spent;
    // The minimum time stands for no failure yet. It has to be ruled out before the subtraction,
    // which would overflow with it.
    const bool lately = from.lastFailedJoin != Clock::time_point::min() &&
                        at - from.lastFailedJoin < options.failedJoinMemory;
    return lately ? JoinRecord::Failed : JoinRecord::Clean;
}

void ServerContext::failedJoin(const std::string& address) {
    std::lock_guard lock(mutex_);
    Source& from = source(address);
    from.failedJoins.take(now());
    from.lastFailedJoin = now();
}

// A placement under way holds its ticket until the end of time; its answer settles it.
bool ServerContext::takeTicket(const std::string& address) {
    std::lock_guard lock(mutex_);
    std::vector<Clock::time_point>& tickets = source(address).tickets;
    // Expired tickets are removed only here, when the next one is asked for. A pending ticket
    // holds the maximum time and so is never taken for expired.
    std::erase_if(tickets, [at = now()](Clock::time_point until) { return until <= at; });
    if (tickets.size() >= options.maxTicketsPerAddress) return false;
    tickets.push_back(Clock::time_point::max());
    return true;
}

void ServerContext::ticketPlaced(const std::string& address,
                                 std::optional<std::chrono::milliseconds> lifetime) {
    std::lock_guard lock(mutex_);
    std::vector<Clock::time_point>& tickets = source(address).tickets;
    // Pending tickets of one address are interchangeable, so settling the first one found is
    // enough. With a lifetime it becomes a ticket that expires; without one the place is given
    // back at once.
    auto pending = std::find(tickets.begin(), tickets.end(), Clock::time_point::max());
    if (pending == tickets.end()) return;
    if (lifetime) {
        *pending = now() + *lifetime;
    } else {
        tickets.erase(pending);
    }
}

// Reserves nothing: a caller that goes on to keep the bytes has to report them through
// countBytes(), and report them again as a negative change when they are freed.
bool ServerContext::mayHoldBytes(const std::string& address, size_t more) {
    std::lock_guard lock(mutex_);
    return source(address).bytes + more <= options.maxBytesPerAddress;
}

void ServerContext::countBytes(const std::string& address, std::ptrdiff_t change) {
    std::lock_guard lock(mutex_);
    size_t& held = source(address).bytes;
    // Giving back more than is held stops at zero instead of wrapping the unsigned count: 100 held
    // and a change of -150 leaves 0.
    held = change < 0 ? held - std::min(held, static_cast<size_t>(-change)) : held + change;
}

// Kept while the address has connections, bytes held, tickets or an unspent penalty, so that
// reconnecting does not reset its budgets.
ServerContext::Source& ServerContext::source(const std::string& address) {
    auto found = sources_.find(address);
    if (found != sources_.end()) return found->second;
    // Must be called with mutex_ held, as must the sweep it triggers. The sweep waits until
    // records well outnumber connections: with 100 connections it starts at 1224 records. It runs
    // before the new record is added, which would otherwise look idle and be erased.
    if (sources_.size() >= 2 * connections_ + 1024) forgetIdleSources();
    TokenBucket budget(options.failedJoinsPerSecond, options.failedJoinBurst, now());
    return sources_.emplace(address, Source{0, budget, Clock::time_point::min(), {}, 0})
        .first->second;
}

void ServerContext::forgetIdleSources() {
    const Clock::time_point at = now();
    for (auto it = sources_.begin(); it != sources_.end();) {
        Source& s = it->second;
        const bool ticketsDue = std::any_of(s.tickets.begin(), s.tickets.end(),
                                            [at](Clock::time_point until) { return until > at; });
        const bool forgiven = s.lastFailedJoin == Clock::time_point::min() ||
                              at - s.lastFailedJoin >= options.failedJoinMemory;
        // Every condition guards a budget that erasing the record would reset. The bucket must be
        // full again as well as the last failure forgotten, since the two recover at different
        // rates.
        const bool idle =
            s.connections == 0 && s.bytes == 0 && !ticketsDue && forgiven && s.failedJoins.full(at);
        it = idle ? sources_.erase(it) : std::next(it);
    }
}

// Picks the loop with the fewest rooms, and on a tie stays with the creator's, which saves moving
// its connection. If the creator's loop has 3 rooms and the others 3 and 2, the one with 2 is
// chosen. The counts are read without a lock, so the choice is a balance, not a guarantee.
Loop& ServerContext::roomLoop(Loop& creators) const {
    Loop* quietest = &creators;
    for (Loop* loop : loops) {
        if (loop->rooms->load() < quietest->rooms->load()) quietest = loop;
    }
    return *quietest;
}

size_t ServerContext::lobbyCount() {
    std::lock_guard lock(mutex_);
    // Entries of freed lobbies stay in the table until another lobby is made, so its size would
    // overstate the count.
    return std::count_if(lobbies_.begin(), lobbies_.end(),
                         [](const auto& entry) { return !entry.second.lobby.expired(); });
}

// Takes owning pointers under the lock and returns them, so that callers work on the lobbies after
// mutex_ is released and no lobby is freed in the middle of that work.
std::vector<std::shared_ptr<Lobby>> ServerContext::liveLobbies() {
    std::vector<std::shared_ptr<Lobby>> all;
    std::lock_guard lock(mutex_);
    for (auto& [version, listed] : lobbies_) {
        if (auto lobby = listed.lobby.lock()) all.push_back(std::move(lobby));
    }
    return all;
}

size_t ServerContext::waitingPlayers() {
    size_t waiting = 0;
    for (auto& lobby : liveLobbies()) waiting += lobby->waitingPlayers();
    return waiting;
}

void ServerContext::drain() {
    // The exchange lets only the first call delist the lobbies; later ones return at once.
    if (draining.exchange(true)) return;
    for (auto& lobby : liveLobbies()) lobby->delist();
}

void ServerContext::dropRooms() {
    for (auto& lobby : liveLobbies()) lobby->clear();
}

}  // namespace detail

namespace {

ServerOptions withDefaults(ServerOptions options) {
    if (!options.log) {
        // The mutex is shared by every copy of the callback. As warn may become a copy of log
        // below, both then write under the same lock and their lines do not mix.
        auto mutex = std::make_shared<std::mutex>();
        options.log = [mutex](const std::string& line) {
            std::lock_guard lock(*mutex);
            std::fprintf(stderr, "%s\n", line.c_str());
        };
    }
    if (!options.warn) options.warn = options.log;
    if (!options.clock) options.clock = [] { return std::chrono::steady_clock::now(); };
    if (options.timerInterval <= std::chrono::milliseconds(0)) {
        // An idle timeout of 10 s gives 1 s and one of 200 ms gives 20 ms, while 20 ms would give
        // 2 ms and is raised to 5 ms.
        options.timerInterval = std::clamp<std::chrono::milliseconds>(
            options.idleTimeout / 10, std::chrono::milliseconds(5), std::chrono::seconds(1));
    }
    // At least one loop must exist, as the acceptor lives on the first and accept() divides by
    // their number.
    options.threads = std::max(1, options.threads);
    // A cap of 512 connections gives 64 tickets; a cap below 8 would round to none and is raised
    // to 1. The value is fixed here and does not follow a later setConnectionCaps().
    if (options.maxTicketsPerAddress == 0)
        options.maxTicketsPerAddress = std::max<size_t>(1, options.maxConnectionsPerAddress / 8);
    // The cached objects travel in one list to every late joiner.
    options.maxObjectsPerRoom = std::min(options.maxObjectsPerRoom, kMaxListItems);
    return options;
}

}  // namespace

using detail::Clock;
using detail::Connection;
using detail::Loop;
using detail::SharedFrame;

constexpr auto kAcceptPause = std::chrono::milliseconds(100);

// Member order matters. The loops are made from the completed options in context, and the acceptor
// and its timer from the first loop; destruction runs the other way, so both go before the
// io_context they use. The loops sit on the heap, which keeps the pointers in context and the
// references held by handlers valid.
struct Server::Impl {
    explicit Impl(ServerOptions options) : context(withDefaults(std::move(options))) {
        for (auto& loop : loops) context.loops.push_back(loop.get());
    }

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
        // Each step runs only if the one before succeeded, so ec still holds the first failure
        // when it is reported. The address reuse option has to be set before bind to have an
        // effect.
        if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec) acceptor.bind(endpoint, ec);
        if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
        if (ec)
            return Result<uint16_t>::failure("cannot listen on " + context.options.bindAddress +
                                             ":" + std::to_string(context.options.port) + ": " +
                                             ec.message());
        // Asked of the socket rather than taken from the options, because with port 0 the system
        // picks the port.
        return acceptor.local_endpoint().port();
    }

    // Keeps one accept outstanding and deals sockets to the loops in turn: with three loops 0, 1,
    // 2, 0. The socket belongs to its target's io_context from the start, but the handler runs on
    // the acceptor's, the first loop. That is why nextLoop needs no lock. Each outcome but an
    // abort leads to another accept.
    void accept() {
        Loop& target = *loops[nextLoop++ % loops.size()];
        acceptor.async_accept(
            target.io, [this, &target](const asio::error_code& ec, asio::ip::tcp::socket socket) {
                if (ec == asio::error::operation_aborted) return;
                if (ec) return acceptFailed(ec);
                admit(target, std::move(socket));
                accept();
            });
    }

    // A full table is told why at once, rather than left waiting in the backlog.
    void admit(Loop& target, asio::ip::tcp::socket socket) {
        asio::error_code ec;
        const auto endpoint = socket.remote_endpoint(ec);
        // The peer may already be gone, and then its address cannot be read. Such sockets share
        // one budget under "unknown".
        std::string source = ec ? "unknown" : endpoint.address().to_string();
        const Matchmaking* shared = context.options.matchmaking.get();
        if (context.draining) {
            return turnAway(std::move(socket), source, kRestarting, TurnedAway::Draining);
        }
        if (shared && !shared->takesClients()) {
            return turnAway(std::move(socket), source, "this relay node is out of its cluster",
                            TurnedAway::OutOfCluster);
        }
        // Comes last because success counts the connection. A refusal after this point would have
        // to release it, which turnAway() does not do.
        if (!context.admit(source)) {
            return turnAway(std::move(socket), source, "too many connections",
                            TurnedAway::ConnectionCap);
        }
        // The handler runs on the accepting loop, while the connection table belongs to the target
        // loop, whose sweep walks it. Posting makes the insertion happen on the target's own
        // thread.
        asio::post(target.io,
                   [this, &target, s = std::move(socket), source = std::move(source)]() mutable {
                       auto connection = std::make_shared<Connection>(context, target, std::move(s),
                                                                      std::move(source));
                       target.connections.emplace(connection.get(), connection);
                       connection->start();
                   });
    }

    enum class TurnedAway { ConnectionCap, OutOfCluster, Draining };  // as Counters::kTurnedAway
    static constexpr const char* kRestarting = "this relay node is restarting";

    // Owns the socket, so returning closes it. The farewell is one non-blocking write whose result
    // is ignored: a peer that does not read cannot stall the loop that accepts for everyone.
    void turnAway(asio::ip::tcp::socket socket, const std::string& source,
                  const std::string& reason, TurnedAway why) {
        context.counters.turnedAway[static_cast<int>(why)].add();
        context.logOften(reason, "relay: refused connections from " + source + ": " + reason);
        if (SharedFrame bye = detail::makeFrame(msg::Goodbye{reason}, context.options.log)) {
            asio::error_code ec;
            socket.non_blocking(true, ec);
            socket.write_some(asio::buffer(*bye), ec);
        }
    }

    // Out of descriptors (or memory) accepting fails until some are given back: waiting a
    // little, rather than trying again at once, keeps the loops serving the connections they
    // have instead of spinning and logging.
    void acceptFailed(const asio::error_code& ec) {
        context.logOften("accept failed", "relay: accept failed: " + ec.message());
        // Covers the limit on descriptors per process and, as ENFILE, the one for the whole
        // system. Other errors are retried at once.
        const bool exhausted = ec == asio::error::no_descriptors || ec.value() == ENFILE ||
                               ec == asio::error::no_buffer_space || ec == asio::error::no_memory;
        if (!exhausted) return accept();
        acceptPause.expires_after(kAcceptPause);
        acceptPause.async_wait([this](const asio::error_code& waited) {
            if (!waited) accept();
        });
    }

    // Arms the loop's timer for one pass, which arms the next at its end, so passes on one loop
    // never overlap. A cancelled timer ends the chain.
    void sweep(Loop& loop) {
        loop.sweepTimer.expires_after(context.options.timerInterval);
        loop.sweepTimer.async_wait([this, &loop](const asio::error_code& ec) {
            if (ec) return;
            const Clock::time_point now = context.now();
            // Closing takes a connection out of the table, so the idle ones are gathered first;
            // only they are held, as a sweep passes every connection of the loop.
            std::vector<std::shared_ptr<Connection>> idle;
            for (auto& [raw, connection] : loop.connections) {
                if (connection->isIdle(now)) idle.push_back(connection);
            }
            for (auto& connection : idle) connection->closeIfIdle(now);
            // The list is moved aside before the walk, so a room that enters it meanwhile lands in
            // the fresh list and does not disturb the iteration. Clearing is needed because a
            // moved-from vector has no specified content. Rooms that still keep seats are put
            // back.
            std::vector<std::shared_ptr<detail::Room>> keeping = std::move(loop.keepingSeats);
            loop.keepingSeats.clear();
            for (auto& room : keeping) {
                if (room->expireSeats(now)) loop.keepingSeats.push_back(std::move(room));
            }
            sweep(loop);
        });
    }

    // Does nothing if the threads never started or were already joined. It must not be called from
    // a loop thread, for instance out of a log callback, since a thread cannot join itself. It
    // shares threads and stopped with start() without a lock, so the two must not run at the same
    // time.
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
        acceptPause.cancel();
        for (auto& loop : loops) {
            for (auto& [raw, connection] : loop->connections) connection->abandon();
            loop->connections.clear();
        }
        context.dropRooms();
    }

    detail::ServerContext context;
    std::vector<std::unique_ptr<Loop>> loops = makeLoops(context.options.threads);
    asio::ip::tcp::acceptor acceptor{loops.front()->io};
    asio::steady_timer acceptPause{loops.front()->io};
    size_t nextLoop = 0;
    std::vector<std::thread> threads;
    uint16_t port = 0;
    bool stopped = false;
};

Server::Server(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

Server::~Server() {
    stop();
}

// Calling it on a running server returns the port already bound. A failed bind starts no threads
// and leaves the port at 0.
Result<uint16_t> Server::start() {
    if (!impl_->threads.empty()) return impl_->port;
    if (impl_->stopped) return Result<uint16_t>::failure("server was stopped");
    Result<uint16_t> bound = impl_->listen();
    if (!bound) return bound;
    impl_->port = bound.value();
    impl_->accept();
    for (auto& loop : impl_->loops) {
        // The timer is armed before the thread starts because run() returns as soon as its
        // io_context has no work outstanding. The first loop may already accept for a loop whose
        // thread does not run yet; the posted connection then waits in that loop's queue.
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

void Server::setConnectionCaps(size_t maxConnections, size_t maxConnectionsPerAddress) {
    impl_->context.setConnectionCaps(maxConnections, maxConnectionsPerAddress);
}

void Server::drain() {
    impl_->context.drain();
}

bool Server::draining() const {
    return impl_->context.draining;
}

// Adds up one atomic count per loop, so rooms made or closed during the sum may or may not be
// included.
size_t Server::rooms() const {
    size_t rooms = 0;
    for (const auto& loop : impl_->loops) rooms += loop->rooms->load();
    return rooms;
}

// Registers the live counters, and callbacks that hold this server's context or the server itself,
// rather than copies of the numbers. The lobby and waiting player gauges take the context's mutex
// each time they are read.
void Server::registerMetrics(metrics::Registry& registry) const {
    detail::ServerContext& context = impl_->context;
    const detail::Counters& counts = context.counters;
    // Counter and label are paired by index alone, here and in the two loops below, so each array
    // of counts must keep the order of its array of names.
    for (size_t i = 0; i < std::size(counts.connections); ++i) {
        registry.add("arcade_relay_connections", "Open client connections by phase.",
                     counts.connections[i], {{"state", detail::Counters::kStates[i]}});
    }
    registry.add("arcade_relay_kept_seats", "Seats kept for members whose connection broke.",
                 counts.keptSeats);
    registry.addGauge("arcade_relay_rooms", "Rooms on this server.",
                      [this] { return static_cast<double>(rooms()); });
    registry.addGauge("arcade_relay_lobbies", "Lobbies (application versions) in use.",
                      [&context] { return static_cast<double>(context.lobbyCount()); });
    registry.addGauge(
        "arcade_relay_matchmaking_players",
        "Players seated in open public rooms with a free seat, waiting for an opponent.",
        [&context] { return static_cast<double>(context.waitingPlayers()); });
    registry.addGauge("arcade_relay_draining", "1 while the server drains before a restart.",
                      [&context] { return context.draining ? 1.0 : 0.0; });
    registry.add("arcade_relay_events_received_total", "Room events accepted from members.",
                 counts.eventsIn);
    registry.add("arcade_relay_events_delivered_total",
                 "Room events handed to receivers (or kept for an away seat).",
                 counts.eventsDelivered);
    registry.add("arcade_relay_events_dropped_total",
                 "Unreliable events dropped for a receiver that lags behind.",
                 counts.eventsDropped);
    registry.add("arcade_relay_slow_readers_cut_total",
                 "Connections closed for leaving too much unread.", counts.slowReadersCut);
    for (size_t i = 0; i < std::size(counts.turnedAway); ++i) {
        registry.add("arcade_relay_connections_refused_total",
                     "New connections turned away at once, by reason.", counts.turnedAway[i],
                     {{"reason", detail::Counters::kTurnedAway[i]}});
    }
    // Starts at 1, so the count at index 0 is not published.
    for (size_t i = 1; i < std::size(counts.refused); ++i) {
        registry.add("arcade_relay_requests_refused_total",
                     "Requests answered with OperationFailed, by error code (budgets, caps, "
                     "throttles, draining).",
                     counts.refused[i], {{"code", detail::Counters::kCodes[i]}});
    }
    registry.add("arcade_relay_rejoins_total", "Kept seats claimed back by a rejoin.",
                 counts.rejoins);
    registry.add("arcade_relay_redirects_total", "Clients sent to another cluster node.",
                 counts.redirects);
    registry.add("arcade_relay_delivery_seconds",
                 "From reading input to writing what it made, per connection written.",
                 counts.delivery);
}

}  // namespace relay
