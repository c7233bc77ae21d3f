/*
 * Places players into rooms across a cluster of relay nodes by running scripts in Redis. Each
 * public request becomes a Job, a script with its arguments and a callback, queued under a mutex;
 * one thread takes the jobs in batches, sends a batch in one round trip and then calls the
 * callbacks there. The same thread renews the node's registration at every heartbeat. The
 * callbacks also update a mirror of the rooms held here, from which the rooms are listed again
 * after a new registration. start() makes the first registration attempts itself before the thread
 * exists, and stop() lets the thread answer what is still queued.
 */
#include "relay/cluster/cluster.h"

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <random>
#include <thread>

#include "relay/cluster/redis.h"
#include "relay/cluster/scripts.h"

namespace relay::cluster {
namespace {

using Clock = std::chrono::steady_clock;

// Least time between the starts of two connection attempts; requests that come in between fail at
// once with the last known reason.
constexpr auto kReconnectPause = std::chrono::milliseconds(500);
constexpr size_t kMaxBatch = 512;  // requests sent to Redis in one round trip

// Random hex from the system's source: tickets must not be guessable from one another.
std::string randomHex(int words) {
    // Each word gives 32 bits as eight digits, so randomHex(2) is 16 characters long and
    // randomHex(4) is 32.
    std::random_device source;
    std::string out;
    for (int i = 0; i < words; ++i) {
        // Eight digits and the terminating null; the zero padding in the format keeps the length
        // fixed for small values.
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(source()));
        out += part;
    }
    return out;
}

// Accepts the text only when all of it is a number from 1 to 65535: "80x" stops before the end, an
// empty text is an error, and 65536 is caught while the value is still wider than the result.
std::optional<uint16_t> portOf(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535)
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

// Only parses the text and looks up no names, so it cannot block; the 16 bytes hold an IPv6
// address, the larger of the two.
bool isNumericHost(const std::string& host) {
    unsigned char buffer[16];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
           inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// The host and port of "HOST:PORT"; an IPv6 host may come in brackets.
std::optional<std::pair<std::string, uint16_t>> splitAddress(std::string_view address) {
    // The last colon separates the port, since an IPv6 host has colons of its own: "[::1]:6379"
    // gives "[::1]" and "6379", and the brackets are then taken off.
    const size_t colon = address.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string host(address.substr(0, colon));
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    const std::optional<uint16_t> port = portOf(address.substr(colon + 1));
    if (!port || host.empty()) return std::nullopt;
    return std::pair{host, *port};
}

const char* toFlag(bool on) {
    return on ? "1" : "0";
}

// Appends key and value alternately. The number of pairs varies, so callers add them after all the
// arguments with a fixed position.
void addProperties(Command& args, const Properties& properties) {
    for (const auto& [key, value] : properties) {
        args.push_back(key);
        args.push_back(value);
    }
}

// The last resort of both readers below: an Unavailable refusal for a failed round trip, the
// script's own code and message for a list of "err", code, message, and Unavailable again for a
// reply of any other shape.
placement::Refused refusalOf(const Reply& reply) {
    if (reply.failed())
        return {ErrorCode::Unavailable, "Matchmaking is unavailable: " + reply.text};
    int code = 0;
    if (reply.kind == Reply::Kind::List && reply.items.size() == 3 &&
        reply.items[0].text == "err") {
        std::from_chars(reply.items[1].text.data(),
                        reply.items[1].text.data() + reply.items[1].text.size(), code);
        return {static_cast<ErrorCode>(code), reply.items[2].text};
    }
    return {ErrorCode::Unavailable, "Matchmaking is unavailable: an unexpected answer from Redis"};
}

// A list of "here", room, "1" is a room to create on this node, and the same with "0" one to join.
// For "there" the ticket is not in the reply: it is the one place() generated and sent along, so
// the caller has to hand it in.
Placement placementOf(const Reply& reply, const std::string& ticket,
                      std::chrono::milliseconds lifetime) {
    if (reply.kind == Reply::Kind::List && reply.items.size() == 3 &&
        reply.items[0].text == "here") {
        return placement::Here{reply.items[1].text, reply.items[2].text == "1"};
    }
    if (reply.kind == Reply::Kind::List && reply.items.size() == 2 &&
        reply.items[0].text == "there") {
        return placement::Elsewhere{reply.items[1].text, ticket, lifetime};
    }
    return refusalOf(reply);
}

// The third item is an Operation as a decimal number, the form in which place() sends it.
Redemption redemptionOf(const Reply& reply) {
    if (reply.kind == Reply::Kind::List && reply.items.size() == 3 && reply.items[0].text == "ok") {
        int op = 0;
        std::from_chars(reply.items[2].text.data(),
                        reply.items[2].text.data() + reply.items[2].text.size(), op);
        return placement::Ticketed{reply.items[1].text, static_cast<Operation>(op)};
    }
    return refusalOf(reply);
}

}  // namespace

// Only the host and port of the given options are replaced; everything else is returned as it came
// in.
Result<ClusterOptions> parseRedisUrl(std::string_view url, ClusterOptions options) {
    constexpr std::string_view scheme = "redis://";
    // substr() cuts a shorter URL without throwing, and past this check the URL is long enough to
    // skip the scheme.
    if (url.substr(0, scheme.size()) != scheme)
        return Result<ClusterOptions>::failure("the cluster URL must start with redis://");
    auto address = splitAddress(url.substr(scheme.size()));
    // The check below takes numeric hosts only, so this one common name is translated first; other
    // names are refused.
    if (address && address->first == "localhost") address->first = "127.0.0.1";
    if (!address || !isNumericHost(address->first))
        return Result<ClusterOptions>::failure("the cluster URL must be redis://HOST:PORT");
    options.redisHost = address->first;
    options.redisPort = address->second;
    return options;
}

bool isValidNodeId(std::string_view id) {
    // isalnum() is undefined for negative values, which a plain char may hold for bytes above 127,
    // hence the cast.
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
    });
}

// Stricter than parseRedisUrl(): "localhost:9000" is refused here, because no name is translated.
bool isValidAdvertise(std::string_view address) {
    const auto split = splitAddress(address);
    return split && isNumericHost(split->first);
}

// What this node knows of a room it holds, to list it again when Redis has lost it.
struct Hosted {
    int capacity = 0;
    // Raised by placements and redeemed tickets, lowered by releases; the entry goes when it
    // reaches 0.
    int seats = 0;
    bool isOpen = true;
    bool isVisible = true;
    Properties listed;
};
using RoomKey = std::pair<std::string, std::string>;  // app version, room name

// The script must point at one of the strings in kAll itself, since its hash is looked up by
// address and not by content.
struct Job {
    const std::string* script = nullptr;
    Command args;
    std::function<void(const Reply&)> done;  // may be empty
};

struct Cluster::Impl {
    explicit Impl(ClusterOptions opts)
        : options(std::move(opts)),
          redis(options.redisHost, options.redisPort, options.redisTimeout) {
        if (!options.log) {
            options.log = [](const std::string& line) {
                std::fprintf(stderr, "%s\n", line.c_str());
            };
        }
    }

    // --- any thread ---

    void enqueue(Job job) {
        {
            // The check and the push share one lock with stop(), so a job accepted here is in the
            // queue before the thread drains it for the last time.
            std::lock_guard lock(mutex);
            if (running) {
                jobs.push_back(std::move(job));
                wake.notify_one();
                return;
            }
        }
        // Called with the mutex released: a callback that queues another request would otherwise
        // lock it twice. Here it runs on the caller's thread.
        if (job.done) job.done(Reply::error("this relay node is not running in its cluster"));
    }

    // --- the Redis thread (and start(), before it runs) ---

    void loop() {
        for (;;) {
            std::deque<Job> batch;
            {
                std::unique_lock lock(mutex);
                // Returns for a job, for stop(), or with an empty queue when the heartbeat is due.
                wake.wait_until(lock, nextBeat, [&] { return stopping || !jobs.empty(); });
                if (stopping) break;
                // With 600 jobs waiting, 512 go now and the other 88 on the next turn, which does
                // not wait because the queue is not empty.
                const size_t taken = std::min(jobs.size(), kMaxBatch);
                batch.assign(std::make_move_iterator(jobs.begin()),
                             std::make_move_iterator(jobs.begin() + taken));
                jobs.erase(jobs.begin(), jobs.begin() + taken);
            }
            // Checked on every turn and ahead of the batch, so a steady stream of jobs cannot hold
            // up the renewal until the registration lapses.
            if (Clock::now() >= nextBeat) beat();
            // Runs without the lock, so callers can go on queueing during the round trip and the
            // callbacks.
            run(batch);
        }
        std::deque<Job> left;
        {
            std::lock_guard lock(mutex);
            // stop() cleared `running` together with setting `stopping`, so nothing can be added
            // after this swap.
            left.swap(jobs);
        }
        run(left);
        // Sent last, so that the remaining jobs still run under this node's registration. Without
        // a connection it is skipped, and the registration is left to expire.
        if (redis.connected())
            redis.run(evalCommand(scripts::leave, {options.nodeId, incarnation}));
    }

    // Answers every job that has a callback, with its own reply or, when the node is not ready,
    // with the current problem as an error. Replies are matched to jobs by index, so the commands
    // must keep the batch's order.
    void run(std::deque<Job>& batch) {
        // The loop comes here with nothing to do when it woke for a heartbeat only.
        if (batch.empty()) return;
        std::vector<Reply> replies;
        if (!ready()) {
            replies.assign(batch.size(), Reply::error(problem));
        } else {
            std::vector<Command> commands;
            for (const Job& job : batch) commands.push_back(evalCommand(*job.script, job.args));
            replies = redis.run(commands);
            noteOutcome(replies);
        }
        for (size_t i = 0; i < batch.size(); ++i) {
            if (batch[i].done) batch[i].done(replies[i]);
        }
    }

    // Connected and registered; otherwise `problem` says why not.
    bool ready() {
        if (!redis.connected()) connect();
        // A working connection is not enough: while another node holds the id, requests are
        // refused here.
        return redis.connected() && registered;
    }

    // Ends in beat(), which itself calls connect() when there is no connection. That does not go
    // round in circles, because the connection is up by the time beat() is called here.
    void connect() {
        const Clock::time_point now = Clock::now();
        if (now < nextConnect) return;
        // Counted from the start of the attempt: one that fails after 200 ms leaves 300 ms to
        // wait.
        nextConnect = now + kReconnectPause;
        if (std::string why = redis.connect(); !why.empty()) return trouble(why);
        // Redis may have restarted without its scripts, so they are all loaded again on each new
        // connection; the reply to a load is the hash that EVALSHA needs.
        shas.clear();
        for (const std::string* script : kAll) {
            const Reply loaded = redis.run(Command{"SCRIPT", "LOAD", *script});
            if (loaded.failed())
                return trouble(redis.where() + " refused a script: " + loaded.text);
            shas[script] = loaded.text;
        }
        beat();
    }

    void beat() {
        // Set before anything can return early; with a time already past, the loop would turn
        // without ever waiting.
        nextBeat = Clock::now() + options.heartbeat;
        if (!redis.connected()) connect();
        if (!redis.connected()) {
            registered = false;
            return;
        }
        // The renewal and the clearing of lapsed nodes share a round trip; only the first reply is
        // looked at.
        const std::vector<Reply> replies = redis.run(std::vector<Command>{
            evalCommand(scripts::heartbeat,
                        {options.nodeId, incarnation, options.advertise,
                         std::to_string(options.nodeTtl.count()), toFlag(everRegistered)}),
            evalCommand(scripts::reap, {})});
        const Reply& registration = replies[0];
        if (registration.failed()) {
            registered = false;
            return trouble(registration.text);
        }
        // A text reply means that the id is taken, and what follows its first space is shown as
        // the holder's address. Without a space, npos + 1 wraps to 0 and the whole text is shown.
        if (registration.kind == Reply::Kind::Text) {
            registered = false;
            // Taken over while this node stalled: it cannot place anyone until the id is free.
            if (everRegistered) displaced = true;
            const size_t space = registration.text.find(' ');
            return trouble("the node id " + options.nodeId + " is held by another node at " +
                           registration.text.substr(space + 1) +
                           (displaced ? "; taking no new clients until it is free" : ""));
        }
        // Logged on the change only, not at every heartbeat.
        if (!registered) {
            options.log("cluster: node " + options.nodeId + " registered at " + options.advertise +
                        " in " + redis.where());
        }
        registered = true;
        everRegistered = true;
        displaced = false;
        // Forgetting the old problem lets the same one be logged again if it comes back.
        problem.clear();
        if (registration.integer == 2) restoreRooms();
    }

    // Registered anew: Redis restarted empty, or the registration lapsed and the other nodes
    // reaped this node's rooms. The rooms it holds are listed again, as it knows them.
    void restoreRooms() {
        // At a first start there is nothing to list.
        if (hosted.empty()) return;
        std::vector<Command> commands;
        for (const auto& [key, room] : hosted) {
            Command args{key.first,
                         key.second,
                         options.nodeId,
                         incarnation,
                         std::to_string(room.capacity),
                         std::to_string(room.seats),
                         toFlag(room.isOpen),
                         toFlag(room.isVisible)};
            addProperties(args, room.listed);
            commands.push_back(evalCommand(scripts::restore, args));
        }
        noteOutcome(redis.run(commands));
        options.log("cluster: listed again the " + std::to_string(hosted.size()) +
                    " rooms of this node");
    }

    // The mirror of this node's rooms, kept on the Redis thread whatever Redis answered.
    void seated(const Placement& placement, const PlacementRequest& request) {
        // A redirected or refused player takes no seat here; a redirected one is counted by the
        // node that redeems the ticket.
        const auto* here = std::get_if<placement::Here>(&placement);
        if (!here) return;
        const RoomKey key{request.appVersion, here->room};
        if (here->create) {
            // Relies on the script answering "create" to create requests only; std::get throws for
            // another kind.
            const auto& create = std::get<msg::CreateRoom>(request.request);
            hosted[key] =
                Hosted{request.capacity, 1, create.isOpen, create.isVisible, request.listed};
        } else if (auto found = hosted.find(key); found != hosted.end()) {
            ++found->second.seats;
        }
    }

    void released(const RoomKey& key, bool removed) {
        // With two seats, the first release leaves 1 and the second erases the room. `removed`
        // erases it whatever the count, and an unknown room is ignored.
        auto found = hosted.find(key);
        if (found == hosted.end()) return;
        if (removed || --found->second.seats <= 0) hosted.erase(found);
    }

    // A failed reply from a connection that worked until now: told once, not per request.
    void noteOutcome(const std::vector<Reply>& replies) {
        for (const Reply& reply : replies) {
            if (!reply.failed()) continue;
            if (reply.text.rfind("NOSCRIPT", 0) == 0) nextConnect = {};  // Redis lost its scripts
            if (!redis.connected() || reply.text.rfind("NOSCRIPT", 0) == 0) registered = false;
            return trouble(reply.text);
        }
    }

    // `problem` is both the last line logged, which keeps a repeated cause to one line, and the
    // text that run() gives to the jobs it refuses.
    void trouble(const std::string& why) {
        if (why != problem) options.log("cluster: " + why);
        problem = why;
    }

    Command evalCommand(const std::string& script, const Command& args) {
        // The "0" is EVALSHA's number of keys: scripts receive everything as plain arguments. The
        // hash is found by the script's address, so `script` must refer to the original string,
        // not to a copy.
        Command command{"EVALSHA", shas[&script], "0"};
        command.insert(command.end(), args.begin(), args.end());
        return command;
    }

    // What connect() loads; a script that is not in this list has no hash to be called by.
    static constexpr const std::string* kAll[] = {
        &scripts::place,     &scripts::redeem, &scripts::release, &scripts::listing,
        &scripts::heartbeat, &scripts::reap,   &scripts::leave,   &scripts::restore};

    // Declared before `redis`, which is constructed from it: members are initialised in the order
    // of declaration.
    ClusterOptions options;
    // Sent with the node id in every command that names this node, to tell this instance from
    // another one with the same id.
    const std::string incarnation = randomHex(2);
    Redis redis;

    // Guards jobs, running and stopping.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool running = false;
    bool stopping = false;
    std::thread thread;

    // The Redis thread's own.
    std::map<const std::string*, std::string> shas;
    std::map<RoomKey, Hosted> hosted;
    std::atomic<bool> registered = false;  // read by metrics scrapes too
    bool everRegistered = false;
    std::atomic<bool> displaced = false;  // read by the server's loops
    std::string problem = "not yet connected";
    Clock::time_point nextConnect;
    Clock::time_point nextBeat;
};

Cluster::Cluster(ClusterOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

Cluster::~Cluster() {
    // The thread holds a reference to Impl and must have ended before that is destroyed.
    stop();
}

Result<bool> Cluster::start() {
    Impl& impl = *impl_;
    // A second call while the thread exists changes nothing.
    if (impl.thread.joinable()) return true;
    // A predecessor's registration expires within the time to live; a live node's never does.
    const Clock::time_point giveUp = Clock::now() + impl.options.nodeTtl + impl.options.heartbeat;
    // Ends at once when registered, and also when Redis cannot be reached, since the node may
    // start without it. Only a Redis that answers but does not register the node is tried again
    // until the time is up.
    for (;;) {
        // Lifts the reconnect pause, so that each round really tries.
        impl.nextConnect = {};
        impl.beat();
        if (impl.registered || !impl.redis.connected()) break;
        if (Clock::now() >= giveUp) return Result<bool>::failure(impl.problem);
        // With a heartbeat of 4 s this tries once a second.
        std::this_thread::sleep_for(impl.options.heartbeat / 4);
    }
    if (!impl.registered) {
        impl.options.log(
            "cluster: starting without the cluster for now; matchmaking is refused "
            "until " +
            impl.redis.where() + " answers");
    }
    {
        std::lock_guard lock(impl.mutex);
        // Until here, requests are answered with an error instead of waiting in a queue that
        // nobody reads.
        impl.running = true;
    }
    impl.thread = std::thread([&impl] { impl.loop(); });
    return true;
}

void Cluster::stop() {
    Impl& impl = *impl_;
    {
        std::lock_guard lock(impl.mutex);
        // Covers a cluster that was never started as well as a second call.
        if (!impl.running) return;
        impl.running = false;
        impl.stopping = true;
        impl.wake.notify_one();
    }
    // Joins without the lock, which the thread needs to see `stopping` and to drain the queue. It
    // blocks until the remaining callbacks have run, so it must not be called from one of them: a
    // thread cannot join itself.
    impl.thread.join();
}

void Cluster::registerMetrics(metrics::Registry& registry) const {
    // The gauges and counters keep a reference to Impl, so the registry must not read them after
    // this Cluster is gone.
    const Impl& impl = *impl_;
    registry.addGauge("arcade_relay_cluster_registered",
                      "1 while this node is registered in the cluster's Redis.",
                      [&impl] { return impl.registered ? 1.0 : 0.0; });
    registry.addCounter("arcade_relay_redis_round_trips_total",
                        "Batched round trips to the cluster's Redis.",
                        [&impl] { return static_cast<double>(impl.redis.roundTrips()); });
    registry.addCounter("arcade_relay_redis_failures_total",
                        "Round trips to Redis that failed (unreachable, broken, silent).",
                        [&impl] { return static_cast<double>(impl.redis.failures()); });
}

bool Cluster::takesClients() const {
    // False only after another node took over the id. While Redis is merely unreachable the node
    // still takes clients, though their matchmaking is refused.
    return !impl_->displaced;
}

void Cluster::place(PlacementRequest request, std::function<void(Placement)> done) {
    const ClusterOptions& options = impl_->options;
    // Made before it is known whether it will be needed, because the script decides and answers in
    // the same step; it reaches the client only with a redirect.
    const std::string ticket = randomHex(4);
    // The three kinds of request share one layout: 0 to 6 are set here, with the kind filled in
    // below, 7 to 11 are name, spare name, capacity, open and visible, 12 is the operation, 13 the
    // abandoned ticket, and property pairs start at 14.
    Command args{"",
                 request.appVersion,
                 options.nodeId,
                 impl_->incarnation,
                 toFlag(!request.followsRedirects),
                 ticket,
                 std::to_string(options.ticketTtl.count())};
    std::visit(Overloaded{
                   [&](const msg::CreateRoom& m) {
                       args[0] = "create";
                       // The generated name goes along as a spare for a request without one; the
                       // reply carries the name that counts.
                       args.insert(args.end(), {m.name, "room-" + randomHex(2),
                                                std::to_string(request.capacity), toFlag(m.isOpen),
                                                toFlag(m.isVisible)});
                       args.push_back(std::to_string(static_cast<int>(Operation::CreateRoom)));
                       args.push_back(request.abandonedTicket);
                       addProperties(args, request.listed);
                   },
                   [&](const msg::JoinRoom& m) {
                       args[0] = "join";
                       // Placeholders that keep the operation and the ticket at the same positions
                       // as in a create.
                       args.insert(args.end(), {m.name, "", "0", "1", "1"});
                       args.push_back(std::to_string(static_cast<int>(Operation::JoinRoom)));
                       args.push_back(request.abandonedTicket);
                   },
                   [&](const msg::JoinRandomRoom& m) {
                       args[0] = "random";
                       args.insert(args.end(), {"", "", "0", "1", "1"});
                       args.push_back(std::to_string(static_cast<int>(Operation::JoinRandomRoom)));
                       args.push_back(request.abandonedTicket);
                       // Here the pairs are what the room must match, while a create sends what
                       // the room is listed with.
                       addProperties(args, m.expected);
                   },
               },
               request.request);
    Impl& impl = *impl_;
    impl.enqueue(
        {&scripts::place, std::move(args),
         [&impl, done = std::move(done), ticket, request = std::move(request)](const Reply& reply) {
             Placement placement = placementOf(reply, ticket, impl.options.ticketTtl);
             // Must come before the next line, which moves the placement away.
             impl.seated(placement, request);
             done(std::move(placement));
         }});
}

void Cluster::redeem(std::string appVersion, std::string ticket,
                     std::function<void(Redemption)> done) {
    Impl& impl = *impl_;
    // The ticket is moved but the version is copied, since the callback needs it to find the room.
    Command args{std::move(ticket), appVersion, impl.options.nodeId, impl.incarnation,
                 std::to_string(impl.options.unreachedPause.count())};
    impl.enqueue({&scripts::redeem, std::move(args),
                  [&impl, done = std::move(done), appVersion](const Reply& reply) {
                      Redemption redemption = redemptionOf(reply);
                      if (auto* seat = std::get_if<placement::Ticketed>(&redemption)) {
                          auto found = impl.hosted.find({appVersion, seat->room});
                          // The seat of a redirected player enters this node's count here, when
                          // the ticket is redeemed.
                          if (found != impl.hosted.end()) ++found->second.seats;
                      }
                      done(std::move(redemption));
                  }});
}

void Cluster::seatReleased(const std::string& appVersion, const std::string& room, bool removed) {
    Impl& impl = *impl_;
    impl.enqueue({&scripts::release,
                  {appVersion, room, toFlag(removed), impl.options.nodeId, impl.incarnation},
                  [&impl, key = RoomKey{appVersion, room}, removed](const Reply&) {
                      // The reply is ignored: the seat is free on this node even if Redis could
                      // not be told.
                      impl.released(key, removed);
                  }});
}

void Cluster::listingChanged(const std::string& appVersion, const std::string& room, bool isOpen,
                             bool isVisible, const Properties& listed) {
    Command args{appVersion,         room,           impl_->options.nodeId,
                 impl_->incarnation, toFlag(isOpen), toFlag(isVisible)};
    addProperties(args, listed);
    Impl& impl = *impl_;
    impl.enqueue(
        {&scripts::listing, std::move(args),
         [&impl, key = RoomKey{appVersion, room}, isOpen, isVisible, listed](const Reply&) {
             // Looked up when the job is answered, not when it is queued, because a release ahead
             // of it may have erased the room.
             auto found = impl.hosted.find(key);
             if (found == impl.hosted.end()) return;
             found->second.isOpen = isOpen;
             found->second.isVisible = isVisible;
             // Replaces the whole set instead of merging, so the caller has to pass all listed
             // properties, not just the changed ones.
             found->second.listed = listed;
         }});
}

}  // namespace relay::cluster
