/*
 * Keeps one client's session with a relay over a single TCP socket, driven by the owner's regular
 * service() or waitForTraffic() calls. Bytes read are cut into messages, which update the held
 * room and are then told to the listeners. Outgoing operations pass a state check, then are
 * encoded, queued and written at once if the socket takes them. A connection that breaks ends in a
 * rejoin of the seat, a return from a redirect, or a plain disconnect. Asynchronous handlers carry
 * the generation they started with, so those of an abandoned connection do nothing.
 */
#include "relay/client/client.h"

#include <algorithm>
#include <array>
#include <asio.hpp>
#include <cstdio>

namespace relay {
namespace {

constexpr size_t kReadChunk = 16 * 1024;
constexpr size_t kMaxGather = 64;  // frames handed to one write call
// Bounds what waits on a slow connection, the new frame included: with 1,048,000 bytes queued a
// frame of 576 bytes still fits, one of 577 is refused.
constexpr size_t kMaxQueuedBytes = 1024 * 1024;
constexpr size_t kMaxHeldMessages = 4096;  // room operations waiting for a rejoin

// Monotonic, so setting the system time cannot trigger or postpone a timeout. Only differences
// between two readings mean anything.
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void logToStderr(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

const char* toString(DisconnectCause cause) {
    switch (cause) {
        case DisconnectCause::ClientRequest:
            return "client request";
        case DisconnectCause::ConnectFailed:
            return "connect failed";
        case DisconnectCause::ServerTimeout:
            return "server timeout";
        case DisconnectCause::ConnectionLost:
            return "connection lost";
        case DisconnectCause::ServerClosed:
            return "closed by server";
        case DisconnectCause::InvalidData:
            return "invalid data from server";
        case DisconnectCause::SeatExpired:
            return "seat expired";
        case DisconnectCause::RoomGone:
            return "room gone";
        case DisconnectCause::RelayLost:
            return "relay lost";
    }
    // Reached only for a value outside the enumerators above. Without a default label the compiler
    // can still warn when a new cause is not handled.
    return "unknown";
}

// The state and logic behind Client. Pending handlers capture `this`, so the object must stay at
// one address for as long as they can run.
struct Client::Impl {
    explicit Impl(ClientOptions opts) : options(std::move(opts)) {
        // Filled in here so that the rest of the code can call clock and log without testing them.
        if (!options.clock) options.clock = steadySeconds;
        if (!options.log) options.log = logToStderr;
    }

    // --- connection ---

    bool connect(const std::string& host, uint16_t port, const std::string& version) {
        // A true result means only that an attempt has started; how it ends is told to the
        // listeners from a later service().
        if (state != ClientState::Disconnected) return refuse("connect", "already connected");
        asio::error_code ec;
        // make_address() parses numeric addresses and looks up no names, which is why localhost is
        // replaced by hand. A bad host is refused before any member changes, so the client stays
        // as it was.
        const auto address = asio::ip::make_address(host == "localhost" ? "127.0.0.1" : host, ec);
        if (ec) return refuse("connect", "host must be a numeric address: " + host);
        server = {address, port};
        appVersion = version;
        seat.reset();
        redirect.reset();
        state = ClientState::Connecting;
        open();
        return true;
    }

    // A fresh socket towards the server; the first connection or a rejoin's.
    void open() {
        // Each attempt gets an empty reader and outbox, so half a frame from the old connection is
        // not joined to bytes of the new one. The room, seat, rejoin and redirect are left alone,
        // because the handler below chooses its request by them.
        socket = asio::ip::tcp::socket(io);
        reader = FrameReader();
        outbox = Outbox();
        waitingToWrite = false;
        // Both texts describe one connection. A write failure left over from the last one would
        // make service() end the new one.
        writeFailure.clear();
        goodbye.clear();
        lastHeard = options.clock();
        // If this attempt is number 5 and closeSocket() runs, the generation becomes 6 and a
        // handler still carrying 5 returns without touching anything.
        const uint64_t attempt = ++generation;
        socket.async_connect(server, [this, attempt](const asio::error_code& error) {
            if (attempt != generation) return;
            if (error) return lostConnection(error, DisconnectCause::ConnectFailed);
            asio::error_code ignored;
            // Sends small frames without waiting to fill a packet. The connection also works
            // without the option, so a failure to set it is ignored.
            socket.set_option(asio::ip::tcp::no_delay(true), ignored);
            // flush() and discardInput() depend on this: on a blocking socket they would stall the
            // caller once the send buffer is full or the input is used up.
            socket.non_blocking(true, ignored);
            lastHeard = lastSent = lastPing = options.clock();
            transmit(msg::Hello{appVersion});
            if (options.rejoinSeconds > 0) transmit(msg::KeepSeats{});
            if (options.followRedirects) transmit(msg::FollowRedirects{});
            // While offline the setters only store the name and properties, so each new connection
            // tells them again, ahead of any join or rejoin request.
            if (!identity.nickName.empty()) transmit(msg::SetNickName{identity.nickName});
            if (!identity.customProperties.empty()) {
                transmit(msg::SetPlayerProperties{identity.customProperties});
            }
            if (rejoin) {
                // This dereference rests on mayRejoin(), which lets a rejoin start only when a
                // seat is held.
                transmit(msg::Rejoin{seat->room, seat->actor, seat->token});
                rejoin->handshaking = true;
            } else if (redirect) {
                // On the way back the ticket goes to the node that gave it, which learns that
                // its room could not be reached and frees the seat; its refusal ends the join.
                transmit(msg::JoinWithTicket{redirect->ticket});
            } else {
                // Only a plain connection is announced. During a rejoin the state stays InRoom and
                // during a redirect Joining, so the owner sees the room or the join simply go on.
                state = ClientState::Connected;
                notify([](Listener& l) { l.onConnected(); });
            }
            read(attempt);
        });
    }

    void read(uint64_t attempt) {
        // One read is pending at a time: the bytes land in the reader's own buffer, and received()
        // asks for the next read only after working through them.
        std::span<uint8_t> space = reader.prepare(kReadChunk);
        socket.async_read_some(asio::buffer(space.data(), space.size()),
                               [this, attempt](const asio::error_code& error, size_t bytes) {
                                   if (attempt != generation) return;
                                   // The server closing its side also arrives here, as an
                                   // end-of-file error.
                                   if (error) return lostConnection(error);
                                   reader.commit(bytes);
                                   received(attempt);
                               });
    }

    void received(uint64_t attempt) {
        Message message;
        // One read may bring several messages or part of one. The generation is tested on each
        // turn because applying a message can end this connection or, on a redirect, put a new
        // socket and reader in its place.
        while (attempt == generation && reader.next(message)) {
            // Counts whole messages only, so bytes that never complete a frame do not hold off the
            // timeout.
            lastHeard = options.clock();
            apply(std::move(message));
        }
        if (attempt != generation) return;
        // next() stops both when it needs more bytes and when the data is bad; failed() tells the
        // two apart. Messages ahead of the bad data have been applied by now.
        if (reader.failed()) return lose(DisconnectCause::InvalidData, reader.error());
        read(attempt);
    }

    void lostConnection(const asio::error_code& error,
                        DisconnectCause cause = DisconnectCause::ConnectionLost) {
        // When the server gave a reason before closing, that reason is reported instead of the
        // socket's error text. The cause ServerClosed still allows a rejoin.
        if (!goodbye.empty()) return lose(DisconnectCause::ServerClosed, goodbye);
        lose(cause, error.message());
    }

    // Closes the socket; its pending handlers are ignored from here on because the generation
    // moves.
    void closeSocket() {
        ++generation;
        unansweredPings = 0;  // a closed connection answers none
        asio::error_code ignored;
        socket.close(ignored);
    }

    // Ends the connection, or while in a room tries to rejoin the seat first.
    void lose(DisconnectCause cause, const std::string& detail) {
        if (state == ClientState::Disconnected) return;
        closeSocket();
        options.log("relay client: connection ended (" + std::string(toString(cause)) + ")" +
                    (detail.empty() ? "" : ": " + detail));
        // Must come before mayRejoin(). The state is still InRoom during a rejoin, so that test
        // could pass again and startRejoin() would move the deadline forward after each failed
        // attempt.
        if (rejoin) return retryRejoin();
        // Taken once per redirect. If the way back fails too, `returning` is already true,
        // mayRejoin() is false because the state is Joining, and the connection ends below.
        if (redirect && !redirect->returning) return returnFromRedirect();
        if (mayRejoin(cause)) return startRejoin(cause);
        disconnected(cause);
    }

    // `later`: told at the next service(), for a disconnect() the owner asked for.
    void disconnected(DisconnectCause cause, bool later = false) {
        // Needed for callers that have not closed the socket themselves, such as disconnect().
        // After lose() it only moves the generation once more.
        closeSocket();
        state = ClientState::Disconnected;
        rejoin.reset();
        seat.reset();
        redirect.reset();
        held.clear();
        currentRoom.reset();
        // The nickname and custom properties stay for the next connection; the actor number
        // belongs to the room just lost.
        identity.actorNumber = 0;
        fullSince.reset();
        startTimedOut = false;
        // Runs after the state has been reset, so a listener may call connect() from
        // onDisconnected(). The cause is captured by value because a deferred call outlives this
        // function.
        auto tell = [this, cause] { notify([cause](Listener& l) { l.onDisconnected(cause); }); };
        if (later) return afterDisconnect.push_back(tell);
        tell();
    }

    // Leaves the room on the way out, so that the relay does not keep the seat for a rejoin.
    void disconnect() {
        if (state == ClientState::Disconnected) return;
        options.log("relay client: disconnected on request");
        // transmit() writes straight away unless an earlier write is still waiting, which matters
        // because the socket is closed just below and no later service() could send the frame.
        // During a rejoin there is no seated connection to leave on.
        if (state == ClientState::InRoom && !rejoin && transmit(msg::LeaveRoom{})) {
            discardInput();
        }
        disconnected(DisconnectCause::ClientRequest, true);
    }

    // Unread input makes closing reset the connection, which may cost the server what it
    // had not read yet.
    void discardInput() {
        std::array<uint8_t, 4096> sink;
        // The socket is non-blocking, so the loop ends with would_block once nothing is left, or
        // with end-of-file if the server has closed.
        asio::error_code error;
        while (!error) socket.read_some(asio::buffer(sink), error);
    }

    // --- seat keeping ---

    bool mayRejoin(DisconnectCause cause) const {
        // Only a broken connection qualifies; invalid data or the owner's own request does not.
        const bool broken = cause == DisconnectCause::ConnectionLost ||
                            cause == DisconnectCause::ServerTimeout ||
                            cause == DisconnectCause::ServerClosed;
        // Requiring InRoom keeps a player who has already asked to leave from being put back. With
        // rejoinSeconds at 0 no rejoin is tried, and open() does not ask the relay to keep seats
        // either.
        return broken && state == ClientState::InRoom && seat && options.rejoinSeconds > 0;
    }

    void startRejoin(DisconnectCause cause) {
        const double now = options.clock();
        // The first attempt is due at once, not after an interval. With rejoinSeconds at 30 and
        // the clock at 100, the deadline is 130 and the next attempt 100.
        rejoin = Rejoining{now + options.rejoinSeconds, now, false};
        notify([cause](Listener& l) { l.onReconnecting(cause); });
    }

    void retryRejoin() {
        rejoin->handshaking = false;
        // Moves only the next attempt, counted from this failure. The deadline stays where
        // startRejoin() put it.
        rejoin->nextAttempt = options.clock() + options.reconnectIntervalSeconds;
    }

    void serviceRejoin(double now) {
        // Tested first, so the deadline also ends an attempt that is still under way.
        if (now >= rejoin->deadline) {
            options.log("relay client: seat not rejoined in time");
            return disconnected(DisconnectCause::RelayLost);
        }
        // An open socket means an attempt is in progress: async_connect() opens it immediately and
        // closeSocket() closes it when the attempt fails.
        if (!rejoin->handshaking && !socket.is_open() && now >= rejoin->nextAttempt) {
            rejoin->nextAttempt = now + options.reconnectIntervalSeconds;
            open();
        }
    }

    void rejoinRefused(ErrorCode code, const std::string& text) {
        options.log("relay client: rejoin refused: " + text);
        // A refusal is final, with no further attempt before the deadline. Any code other than
        // SeatExpired is reported as RoomGone.
        disconnected(code == ErrorCode::SeatExpired ? DisconnectCause::SeatExpired
                                                    : DisconnectCause::RoomGone);
    }

    // Back in the seat: the room as it is now replaces the one held, and what changed meanwhile
    // is told as it would have been live.
    void rejoined(msg::JoinedRoom m) {
        // Cleared before the listeners are told, so reconnecting() is already false for them and
        // what they send goes out instead of being held.
        rejoin.reset();
        Room before = std::move(*currentRoom);
        currentRoom = roomOf(m);
        notify([](Listener& l) { l.onRejoined(); });
        // Players are compared by actor number alone. With 1, 2, 3 before and 1, 3, 4 now, 2 is
        // told as left and 4 as entered, while changed properties of 1 or 3 are not announced.
        for (const auto& [number, player] : before.players) {
            if (!currentRoom->players.contains(number)) {
                notify([&, &gone = player](Listener& l) { l.onPlayerLeft(gone); });
            }
        }
        for (const auto& [number, player] : currentRoom->players) {
            if (!before.players.contains(number)) {
                notify([&, &came = player](Listener& l) { l.onPlayerEntered(came); });
            }
        }
        for (const auto& [viewId, object] : before.objects) {
            if (!currentRoom->objects.contains(viewId)) {
                notify([&, &gone = object](Listener& l) { l.onObjectDestroyed(gone); });
            }
        }
        // Follows a scene change missed while away. An unchanged scene is not loaded again, and an
        // empty name means the match has not started.
        if (sceneSync && currentRoom->scene != before.scene && !currentRoom->scene.empty() &&
            !isMaster()) {
            loadLocally(currentRoom->scene);
        }
        for (const msg::Object& object : m.objects) {
            if (!before.objects.contains(object.viewId)) instantiated(object);
        }
        // Sent in the order they were made. The list is emptied first, so nothing held is left for
        // a later rejoin to send twice.
        std::vector<Message> waiting = std::exchange(held, {});
        for (const Message& message : waiting) transmit(message);
    }

    // --- timers ---

    void service() {
        // The list is taken out before it is walked: a listener that connects and disconnects
        // again adds to a fresh list, run at the next service(), instead of growing the one being
        // iterated.
        for (auto& deferred : std::exchange(afterDisconnect, {})) deferred();
        // An io_context that has run out of work stays stopped, and poll() would then run nothing
        // until it is restarted.
        io.restart();
        io.poll();
        if (!writeFailure.empty()) lose(DisconnectCause::ConnectionLost, writeFailure);
        const double now = options.clock();
        if (state == ClientState::Disconnected) return;
        // A rejoin has its own deadline, so the silence timeout, the pings and the start check
        // below do not apply to it.
        if (rejoin) return serviceRejoin(now);
        if (now - lastHeard > options.timeoutSeconds) {
            const bool connecting = state == ClientState::Connecting;
            return lose(
                connecting ? DisconnectCause::ConnectFailed : DisconnectCause::ServerTimeout,
                "nothing heard for " + std::to_string(options.timeoutSeconds) + " s");
        }
        // Traffic both ways proves liveness; pings fill only the quiet stretches, so a busy
        // room does not add a burst of them.
        const double beat = options.heartbeatSeconds;
        const bool quiet = now - lastSent >= beat || now - lastHeard >= beat;
        // lastPing keeps it to one ping per beat even when no answer comes. With a beat of 5 s,
        // last heard 12 s ago and last ping 3 s ago, the line is quiet but no ping goes out yet.
        if (state != ClientState::Connecting && quiet && now - lastPing >= beat) {
            lastPing = now;
            sendPing();
        }
        checkStart(now);
    }

    // A full room whose master never starts the match holds this player for ever otherwise.
    void checkStart(double now) {
        const double limit = options.fullRoomStartSeconds;
        // A limit of 0 turns the check off, and a room with maxPlayers 0 never counts as full. An
        // empty scene name is the sign that the match has not started.
        const bool waiting = limit > 0 && state == ClientState::InRoom && !isMaster() &&
                             currentRoom->maxPlayers > 0 &&
                             currentRoom->playerCount() >= currentRoom->maxPlayers &&
                             currentRoom->scene.empty();
        if (!waiting) {
            // The wait must be unbroken. With a limit of 30 s, if a player leaves after 20 s, the
            // full 30 s count again from when the room next fills.
            fullSince.reset();
            return;
        }
        if (!fullSince) fullSince = now;
        // If the request cannot be queued, fullSince is kept and the next service() tries again.
        if (now - *fullSince < limit || !transmit(msg::LeaveRoom{})) return;
        options.log("relay client: the full room did not start in time, leaving it");
        fullSince.reset();
        // Remembered until LeftRoom arrives, where it becomes onStartTimedOut(). Meanwhile the
        // Leaving state keeps this check from firing again.
        startTimedOut = true;
        state = ClientState::Leaving;
    }

    // --- sending ---

    bool sendPing() {
        // A ping is counted only once it is queued; each Pong takes one off again.
        if (!transmit(msg::Ping{})) return false;
        ++unansweredPings;
        return true;
    }

    // Room traffic while the seat is being rejoined waits, and goes out once back.
    bool send(const Message& message) {
        // True means accepted, not delivered: during a rejoin the message is only stored, and it
        // is dropped if the rejoin fails.
        if (!rejoin) return transmit(message);
        if (held.size() >= kMaxHeldMessages) return refuse("send", "too much waiting to rejoin");
        held.push_back(message);
        return true;
    }

    bool transmit(const Message& message) {
        // Encoding and the size check both come before the push, so a refused message leaves the
        // queue unchanged.
        Result<Bytes> frame = encodeFrame(message);
        if (!frame) return refuse("send", frame.error());
        if (outbox.bytes() + frame.value().size() > kMaxQueuedBytes) {
            return refuse("send", "send queue full");
        }
        outbox.push(std::make_shared<const Bytes>(std::move(frame.value())));
        lastSent = options.clock();
        // While a wait is under way the frame just joins the queue and the wait's handler sends
        // it. Flushing here as well could start a second wait.
        if (!waitingToWrite) flush();
        return true;
    }

    // Writes at once what the socket takes, so a frame raised mid-frame does not wait for the
    // next service(); only a full socket waits. A failure is reported from service(), never
    // from inside the operation that sent.
    void flush() {
        while (!outbox.empty() && writeFailure.empty()) {
            std::vector<asio::const_buffer> buffers;
            for (std::span<const uint8_t> piece : outbox.pending(kMaxGather)) {
                buffers.push_back(asio::buffer(piece.data(), piece.size()));
            }
            asio::error_code error;
            // The socket may take only part of what it is offered. consume() is told how many
            // bytes went, and the loop goes on from there.
            outbox.consume(socket.write_some(buffers, error));
            // A full socket is not a failure; the rest stays queued for the wait below.
            if (error == asio::error::would_block || error == asio::error::try_again) break;
            if (error) writeFailure = error.message();
        }
        if (outbox.empty() || !writeFailure.empty()) return;
        waitingToWrite = true;
        // Moves no data, only reports when the socket can take more; flush() then picks up the
        // queue.
        socket.async_wait(asio::ip::tcp::socket::wait_write,
                          [this, attempt = generation](const asio::error_code& error) {
                              if (attempt != generation) return;
                              waitingToWrite = false;
                              if (error) return lostConnection(error);
                              flush();
                          });
    }

    // The result is false in each case, so a caller can log and fail in one return statement.
    bool refuse(const char* operation, const std::string& why) {
        options.log(std::string("relay client: ") + operation + " refused: " + why);
        return false;
    }

    bool inRoomOrRefuse(const char* operation) {
        // The state stays InRoom while a seat is being rejoined, so room operations pass here and
        // send() then holds them.
        return state == ClientState::InRoom || refuse(operation, "not in a room");
    }

    bool join(const Message& request, const char* operation, Operation kind) {
        // Leaving ConnectedToMaster below means a second join is refused until the first has
        // failed or its room has been left.
        if (state != ClientState::ConnectedToMaster) return refuse(operation, "not ready");
        if (!send(request)) return false;
        state = ClientState::Joining;
        // Kept because a failure that follows a redirect may name another join operation than the
        // one the owner called; failed() reports this one.
        joiningBy = kind;
        return true;
    }

    // --- receiving ---

    template <class F>
    void notify(F call) {
        // A listener may add or remove listeners while it is called.
        const std::vector<Listener*> snapshot = listeners;
        for (Listener* listener : snapshot) {
            // Skips a listener that an earlier one removed during this round. One added during the
            // round is first called at the next notification.
            if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end()) {
                call(*listener);
            }
        }
    }

    void apply(Message message) {
        std::visit(
            Overloaded{
                [&](const msg::Welcome&) {
                    // The room, not the lobby, is where a rejoin or a redirect goes.
                    if (rejoin || redirect) return;
                    state = ClientState::ConnectedToMaster;
                    notify([](Listener& l) { l.onConnectedToMaster(); });
                },
                [&](const msg::OperationFailed& m) { failed(m); },
                [&](msg::JoinedRoom& m) {
                    if (rejoin) return rejoined(std::move(m));
                    joined(std::move(m));
                },
                [&](msg::SeatKept& m) { seat = std::move(m); },
                [&](msg::Redirect& m) { redirected(std::move(m)); },
                [&](const msg::LeftRoom&) {
                    // The room is gone before onLeftRoom() runs, and the state already allows a
                    // listener to join another from inside it.
                    currentRoom.reset();
                    seat.reset();
                    identity.actorNumber = 0;
                    state = ClientState::ConnectedToMaster;
                    notify([](Listener& l) { l.onLeftRoom(); });
                    // Read and cleared together, so a later ordinary leave is not reported as a
                    // timed-out start.
                    if (std::exchange(startTimedOut, false)) {
                        notify([](Listener& l) { l.onStartTimedOut(); });
                    }
                },
                [&](msg::PlayerEntered& m) {
                    if (!currentRoom) return;
                    // Assigning by actor number means a player told twice replaces the old entry.
                    const Player& p = currentRoom->players[m.actor.number] = toPlayer(m.actor);
                    notify([&](Listener& l) { l.onPlayerEntered(p); });
                },
                [&](const msg::PlayerLeft& m) { playerLeft(m.actor); },
                [&](const msg::PlayerUpdated& m) { playerUpdated(m); },
                [&](const msg::RoomUpdated& m) { roomUpdated(m); },
                [&](const msg::MasterChanged& m) {
                    if (!currentRoom) return;
                    // Recorded even when the actor is not among the known players; only the
                    // notification needs the player.
                    currentRoom->masterClientActor = m.actor;
                    if (const Player* master = findPlayer(m.actor)) {
                        notify([&](Listener& l) { l.onMasterClientChanged(*master); });
                    }
                },
                [&](msg::EventReceived& m) {
                    Event event{m.code, m.sender, std::move(m.payload)};
                    if (!claimIsGenuine(event.sender, event.payload, "event")) return;
                    notify([&](Listener& l) { l.onEvent(event); });
                },
                [&](const msg::ObjectInstantiated& m) { instantiated(m.object); },
                [&](const msg::ObjectsDestroyed& m) { destroyed(m.viewIds); },
                [&](msg::RemoteCallReceived& m) {
                    RemoteCall call{m.viewId, m.sender, std::move(m.method), std::move(m.args)};
                    if (!claimIsGenuine(call.sender, call.args, call.method.c_str())) return;
                    notify([&](Listener& l) { l.onRemoteCall(call); });
                },
                [&](const msg::SceneChanged& m) {
                    if (!currentRoom) return;
                    // Stored even with scene sync off, because checkStart() reads it to see that
                    // the match has started.
                    currentRoom->scene = m.name;
                    if (sceneSync) loadLocally(m.name);
                },
                [&](const msg::Pong&) {
                    // The count starts again at zero with each connection, and the guard keeps a
                    // stray answer from taking it below that.
                    if (unansweredPings > 0) --unansweredPings;
                },
                [&](msg::Goodbye& m) { goodbye = std::move(m.reason); },
                [&](const auto&) {
                    lose(DisconnectCause::InvalidData, "unexpected message from the server");
                },
            },
            message);
    }

    // The join goes on at the node that holds the room, on a connection of its own.
    void redirected(msg::Redirect m) {
        const size_t colon = m.address.rfind(':');
        asio::error_code ec;
        const auto address = asio::ip::make_address(m.address.substr(0, colon), ec);
        // The port follows the last colon. With no colon, or no digits after it, the port becomes
        // 0 and the check below refuses the address.
        const int port = colon == std::string::npos ? 0 : std::atoi(m.address.c_str() + colon + 1);
        // A redirect is accepted only as the answer to a join. The range is checked before the
        // cast to uint16_t, where 65536 would wrap to 0.
        if (state != ClientState::Joining || ec || port <= 0 || port > 65535) {
            return lose(DisconnectCause::InvalidData, "unusable redirect to " + m.address);
        }
        options.log("relay client: the room is on " + m.address + ", following");
        closeSocket();
        // The current server must be saved before it is overwritten on the next line, since it is
        // where returnFromRedirect() goes.
        redirect = Redirecting{std::move(m.ticket), server, false};
        server = {address, static_cast<uint16_t>(port)};
        open();
    }

    // The room's node could not be reached: back to the node this client came from, where the
    // join fails as any other would, so the player can try again.
    void returnFromRedirect() {
        redirect->returning = true;
        server = redirect->from;
        open();
    }

    void failed(const msg::OperationFailed& m) {
        // Read here because redirect is reset further down, before the listeners are told.
        const bool unreached = redirect && redirect->returning;
        const ErrorCode code = unreached ? ErrorCode::Unreachable : m.code;
        const std::string text =
            unreached ? "The relay node that holds the room cannot be reached" : m.message;
        // A node that cannot honour a ticket does not know what it was for; this client does.
        const bool joinFailed = m.operation == Operation::CreateRoom ||
                                m.operation == Operation::JoinRoom ||
                                m.operation == Operation::JoinRandomRoom;
        const Operation operation = redirect && joinFailed ? joiningBy : m.operation;
        redirect.reset();
        switch (operation) {
            case Operation::CreateRoom:
                // As in the other two join cases, the client is ready for a new join before the
                // listener hears of the failure, so it may retry from inside the callback.
                state = ClientState::ConnectedToMaster;
                return notify([&](Listener& l) { l.onCreateRoomFailed(code, text); });
            case Operation::JoinRoom:
                state = ClientState::ConnectedToMaster;
                return notify([&](Listener& l) { l.onJoinRoomFailed(code, text); });
            case Operation::JoinRandomRoom:
                state = ClientState::ConnectedToMaster;
                return notify([&](Listener& l) { l.onJoinRandomFailed(code, text); });
            case Operation::Rejoin:
                return rejoinRefused(code, text);
            // Other refusals leave the state as it is and are only logged and passed on.
            default:
                options.log("relay client: request refused by the server: " + text);
                notify([&](Listener& l) { l.onRequestRefused(operation, code, text); });
        }
    }

    // The room of a snapshot, without its objects: those are told one by one as they come.
    static Room roomOf(const msg::JoinedRoom& m) {
        Room room{m.name,        m.isOpen, m.isVisible, m.maxPlayers, m.properties,
                  m.masterActor, {},       {},          m.scene};
        for (const msg::Actor& actor : m.actors) room.players[actor.number] = toPlayer(actor);
        return room;
    }

    void joined(msg::JoinedRoom m) {
        // The redirect is done, and `server` now names the node that holds the room, so a later
        // rejoin goes straight there.
        redirect.reset();
        currentRoom = roomOf(m);
        // A claim left from another room must not be used for this one. SeatKept has to arrive
        // after JoinedRoom, and until it does a lost connection ends in disconnected().
        seat.reset();
        // Must be set before isMaster() and instantiated() run below, as both compare against it.
        identity.actorNumber = m.localActor;
        state = ClientState::InRoom;
        if (m.created) notify([](Listener& l) { l.onCreatedRoom(); });
        notify([](Listener& l) { l.onJoinedRoom(); });
        // The scene is asked for before the objects are told, so that a loader which works at once
        // has it ready for them.
        if (sceneSync && !m.scene.empty() && !isMaster()) loadLocally(m.scene);
        for (const msg::Object& object : m.objects) instantiated(object);
    }

    void playerLeft(int actor) {
        if (!currentRoom) return;
        auto found = currentRoom->players.find(actor);
        if (found == currentRoom->players.end()) return;
        // Moved out before the erase, so listeners get the player's details while the room no
        // longer counts them.
        const Player gone = std::move(found->second);
        currentRoom->players.erase(found);
        notify([&](Listener& l) { l.onPlayerLeft(gone); });
    }

    void playerUpdated(const msg::PlayerUpdated& m) {
        if (!currentRoom) return;
        auto found = currentRoom->players.find(m.actor);
        if (found == currentRoom->players.end()) return;
        Player& p = found->second;
        p.nickName = m.nickName;
        // Merged key by key: properties the update does not name keep their values, and listeners
        // receive just the changed ones.
        for (const auto& [key, value] : m.changed) p.customProperties[key] = value;
        notify([&](Listener& l) { l.onPlayerPropertiesChanged(p, m.changed); });
    }

    void roomUpdated(const msg::RoomUpdated& m) {
        if (!currentRoom) return;
        currentRoom->isOpen = m.isOpen;
        currentRoom->isVisible = m.isVisible;
        for (const auto& [key, value] : m.changed) currentRoom->customProperties[key] = value;
        notify([&](Listener& l) { l.onRoomPropertiesChanged(m.changed); });
    }

    void instantiated(const msg::Object& o) {
        if (!currentRoom) return;
        // A repeated view id replaces the earlier object. The last field marks the object as this
        // client's own when its owner is the local actor.
        const NetworkObject& object = currentRoom->objects[o.viewId] =
            NetworkObject{o.viewId,   o.owner,    o.templateName,
                          o.position, o.rotation, o.owner == identity.actorNumber};
        notify([&](Listener& l) { l.onInstantiated(object); });
    }

    void destroyed(const std::vector<int32_t>& viewIds) {
        for (int32_t viewId : viewIds) {
            // Tested on each turn because a listener may call disconnect() from
            // onObjectDestroyed(), which drops the room at once.
            if (!currentRoom) return;
            auto found = currentRoom->objects.find(viewId);
            if (found == currentRoom->objects.end()) continue;
            const NetworkObject gone = std::move(found->second);
            currentRoom->objects.erase(found);
            notify([&](Listener& l) { l.onObjectDestroyed(gone); });
        }
    }

    bool claimIsGenuine(int sender, const Strings& args, const char* what) {
        // The check applies only when a rule is set and the list reaches its argument. With index
        // 2, a list of three strings is checked and one of two passes as it is.
        if (!options.identityRule || args.size() <= options.identityRule->argument) return true;
        const std::string& claimed = args[options.identityRule->argument];
        if (isSenderIdentity(sender, options.identityRule->property, claimed)) return true;
        options.log(std::string("relay client: dropped ") + what + " from actor " +
                    std::to_string(sender) + " claiming the identity \"" + claimed + "\"");
        return false;
    }

    bool isSenderIdentity(int actor, std::string_view property, std::string_view claimed) const {
        const Player* sender = findPlayer(actor);
        // An unknown sender, a property that is not set and a differing value all count as no
        // match.
        if (!sender) return false;
        auto found = sender->customProperties.find(std::string(property));
        return found != sender->customProperties.end() && found->second == claimed;
    }

    // --- room state ---

    static Player toPlayer(const msg::Actor& actor) {
        return Player{actor.number, actor.nickName, actor.properties};
    }

    const Player* findPlayer(int actor) const {
        if (!currentRoom) return nullptr;
        auto found = currentRoom->players.find(actor);
        return found == currentRoom->players.end() ? nullptr : &found->second;
    }

    bool isMaster() const {
        // False outside a room, so callers need no separate test for one.
        return currentRoom && currentRoom->masterClientActor == identity.actorNumber;
    }

    void loadLocally(const std::string& scene) {
        if (sceneLoader) return sceneLoader(scene);
        options.log("relay client: no scene loader for scene " + scene);
    }

    // A rejoin under way.
    struct Rejoining {
        // Both times are readings of options.clock, comparable only with other readings of it.
        double deadline = 0;
        double nextAttempt = 0;
        bool handshaking = false;  // connected, the rejoin request sent
    };

    ClientOptions options;
    // Declared before the socket so that it is destroyed after it; a socket must not outlive its
    // io_context. The hint of 1 says that a single thread runs it.
    asio::io_context io{1};
    asio::ip::tcp::endpoint server;
    asio::ip::tcp::socket socket{io};
    uint64_t generation = 0;  // bumped per connection attempt and on loss
    ClientState state = ClientState::Disconnected;
    std::string appVersion;
    FrameReader reader;
    Outbox outbox;
    bool waitingToWrite = false;  // the socket was full; an async wait is under way
    std::string writeFailure;
    std::string goodbye;  // the server's reason, when it gave one before closing
    double lastHeard = 0;
    double lastSent = 0;
    double lastPing = 0;
    int unansweredPings = 0;  // on this connection

    std::optional<msg::SeatKept> seat;  // the claim on the current room's seat, once sent
    std::optional<Rejoining> rejoin;
    // A join that follows a redirect.
    struct Redirecting {
        std::string ticket;
        asio::ip::tcp::endpoint from;  // the node that sent it
        bool returning = false;        // the room's node was not reached
    };
    std::optional<Redirecting> redirect;
    Operation joiningBy = Operation::JoinRoom;           // the join request on its way
    std::vector<Message> held;                           // room operations made while rejoining
    std::vector<std::function<void()>> afterDisconnect;  // told at the next service()
    std::optional<double> fullSince;  // when the room filled, while the match has not started
    bool startTimedOut = false;       // the pending leave is for a match that never started

    // Not owned. A listener has to be removed before it is destroyed, or the next notification
    // calls through a dangling pointer.
    std::vector<Listener*> listeners;
    // The local player as set by the owner. It outlasts connections and is separate from this
    // player's entry in the room.
    Player identity;
    std::optional<Room> currentRoom;
    bool sceneSync = false;
    std::function<void(const std::string&)> sceneLoader;
};

Client::Client(ClientOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
// Defined here because unique_ptr needs the complete Impl to delete it. Destroying a client
// without disconnect() sends no LeaveRoom and tells no listener.
Client::~Client() = default;

bool Client::connect(const std::string& host, uint16_t port, const std::string& appVersion) {
    return impl_->connect(host, port, appVersion);
}

void Client::disconnect() {
    impl_->disconnect();
}

void Client::service() {
    impl_->service();
}

void Client::waitForTraffic(std::chrono::milliseconds max) {
    impl_->io.restart();
    // Something to wait for even with no socket open, as between two rejoin attempts.
    asio::steady_timer waited(impl_->io, max);
    // The timer counts as work for the io_context only while a wait is pending, so an empty
    // handler is enough.
    waited.async_wait([](const asio::error_code&) {});
    // Returns after one handler or when the time is up. Other handlers that are ready run in
    // service(), which follows in either case so that the timers are checked too.
    impl_->io.run_one_for(max);
    waited.cancel();
    impl_->service();
}

bool Client::ping() {
    // Relies on the order of the ClientState values: those before Connected have no usable
    // connection. During a rejoin the state alone would still say InRoom.
    const bool open = impl_->state >= ClientState::Connected && !impl_->rejoin;
    return open && impl_->sendPing();
}

int Client::unansweredPings() const {
    return impl_->unansweredPings;
}

ClientState Client::state() const {
    return impl_->state;
}

bool Client::reconnecting() const {
    return impl_->rejoin.has_value();
}

void Client::addListener(Listener* listener) {
    auto& all = impl_->listeners;
    // Adding the same listener twice has no effect, so none hears an event more than once.
    if (std::find(all.begin(), all.end(), listener) == all.end()) all.push_back(listener);
}

void Client::removeListener(Listener* listener) {
    std::erase(impl_->listeners, listener);
}

void Client::setNickName(const std::string& nickName) {
    impl_->identity.nickName = nickName;
    // Before the connection is up the name is only stored, and open() sends it once connected.
    if (impl_->state >= ClientState::Connected) impl_->send(msg::SetNickName{nickName});
}

void Client::setLocalPlayerProperties(const Properties& changed) {
    // Limits are checked on a merged copy, so a refused call leaves the stored properties
    // untouched. New values replace old ones under the same key, which adds nothing to the count.
    Properties merged = impl_->identity.customProperties;
    for (const auto& [key, value] : changed) merged[key] = value;
    if (merged.size() > kMaxProperties) {
        impl_->refuse("setLocalPlayerProperties", "too many properties");
        return;
    }
    // The relay refuses the same, so the local copy never differs from the room's.
    if (playerBytes(impl_->identity.nickName, merged) > kMaxPlayerBytes) {
        impl_->refuse("setLocalPlayerProperties", "properties too large");
        return;
    }
    impl_->identity.customProperties = std::move(merged);
    // Only the changes are sent, while open() sends the whole merged set on a new connection.
    if (impl_->state >= ClientState::Connected) impl_->send(msg::SetPlayerProperties{changed});
}

const Player& Client::localPlayer() const {
    return impl_->identity;
}

bool Client::createRoom(const std::string& name, const RoomOptions& options) {
    return impl_->join(msg::CreateRoom{name, options.isOpen, options.isVisible, options.maxPlayers,
                                       options.customProperties, options.lobbyProperties},
                       "createRoom", Operation::CreateRoom);
}

bool Client::joinRoom(const std::string& name) {
    return impl_->join(msg::JoinRoom{name}, "joinRoom", Operation::JoinRoom);
}

bool Client::joinRandomRoom(const Properties& expected) {
    return impl_->join(msg::JoinRandomRoom{expected}, "joinRandomRoom", Operation::JoinRandomRoom);
}

bool Client::leaveRoom() {
    // The room stays readable until the relay confirms with LeftRoom; the Leaving state refuses
    // further room operations meanwhile.
    if (!impl_->inRoomOrRefuse("leaveRoom") || !impl_->send(msg::LeaveRoom{})) return false;
    impl_->state = ClientState::Leaving;
    return true;
}

const Room* Client::room() const {
    // Null outside a room. The pointer refers to state that service() may change or drop, so it
    // should not be kept across calls.
    return impl_->currentRoom ? &*impl_->currentRoom : nullptr;
}

const Player* Client::player(int actorNumber) const {
    return impl_->findPlayer(actorNumber);
}

bool Client::isMasterClient() const {
    return impl_->isMaster();
}

bool Client::setRoomProperties(const Properties& changed) {
    if (!impl_->inRoomOrRefuse("setRoomProperties")) return false;
    if (!isMasterClient()) return impl_->refuse("setRoomProperties", "not the master client");
    // The local room is not changed here; the new values appear when RoomUpdated comes back.
    return impl_->send(msg::SetRoomProperties{changed});
}

bool Client::setRoomOpen(bool isOpen) {
    if (!impl_->inRoomOrRefuse("setRoomOpen")) return false;
    if (!isMasterClient()) return impl_->refuse("setRoomOpen", "not the master client");
    return impl_->send(msg::SetRoomFlags{isOpen, impl_->currentRoom->isVisible});
}

bool Client::setRoomVisible(bool isVisible) {
    if (!impl_->inRoomOrRefuse("setRoomVisible")) return false;
    if (!isMasterClient()) return impl_->refuse("setRoomVisible", "not the master client");
    return impl_->send(msg::SetRoomFlags{impl_->currentRoom->isOpen, isVisible});
}

bool Client::raiseEvent(uint8_t code, const Strings& payload, const SendOptions& options) {
    if (!impl_->inRoomOrRefuse("raiseEvent")) return false;
    // The first reserved code is itself refused; the one just below it is the highest allowed.
    if (code >= kFirstReservedEventCode) {
        return impl_->refuse("raiseEvent", "code " + std::to_string(code) + " is reserved");
    }
    return impl_->send(msg::RaiseEvent{code, options.receivers, options.reliable, payload});
}

bool Client::instantiate(const std::string& templateName, Vec3 position, Quat rotation) {
    if (!impl_->inRoomOrRefuse("instantiate")) return false;
    // Nothing is added to the room here. The object appears, with its view id, when
    // ObjectInstantiated arrives.
    return impl_->send(msg::Instantiate{templateName, position, rotation});
}

bool Client::remoteCall(int viewId, const std::string& method, const Strings& args) {
    if (!impl_->inRoomOrRefuse("remoteCall")) return false;
    return impl_->send(msg::RemoteCall{viewId, method, args});
}

void Client::setAutomaticSceneSync(bool on) {
    // Turning this on loads nothing by itself; it takes effect at the next scene change, join or
    // rejoin.
    impl_->sceneSync = on;
}

bool Client::automaticSceneSync() const {
    return impl_->sceneSync;
}

void Client::setSceneLoader(std::function<void(const std::string&)> loader) {
    impl_->sceneLoader = std::move(loader);
}

void Client::loadScene(const std::string& name) {
    // Only the master's call is passed on to the room. For anyone else, or outside a room, the
    // scene is loaded locally and nothing is sent.
    if (impl_->state == ClientState::InRoom && isMasterClient()) impl_->send(msg::LoadScene{name});
    impl_->loadLocally(name);
}

bool Client::isSenderIdentity(int actor, std::string_view property,
                              std::string_view claimed) const {
    return impl_->isSenderIdentity(actor, property, claimed);
}

}  // namespace relay
