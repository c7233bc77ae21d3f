#include "relay/server/connection.h"

#include <unistd.h>

#include <utility>

#include "relay/server/room.h"

namespace relay::detail {
namespace {

constexpr size_t kReadChunk = 16 * 1024;
constexpr size_t kMaxGather = 64;  // frames handed to one write call

std::string describe(const asio::ip::tcp::socket& socket) {
    asio::error_code ec;
    const auto endpoint = socket.remote_endpoint(ec);
    if (ec) return "unknown peer";
    return endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

const char* describe(ErrorCode code) {
    switch (code) {
        case ErrorCode::NoMatchingRoom:
            return "No open room matches the expected properties";
        case ErrorCode::NoSuchRoom:
            return "Room does not exist";
        case ErrorCode::RoomFull:
            return "Room is full";
        case ErrorCode::RoomClosed:
            return "Room is closed";
        case ErrorCode::NameTaken:
            return "A room with this name exists already";
        default:
            return "Request refused";
    }
}

}  // namespace

Connection::Connection(ServerContext& context, Loop& loop, asio::ip::tcp::socket socket)
    : context_(context),
      loop_(&loop),
      socket_(std::move(socket)),
      peer_(describe(socket_)),
      messages_(context.options.messagesPerSecond, context.options.messageBurst),
      failedJoins_(context.options.failedJoinsPerSecond, context.options.failedJoinBurst) {
    asio::error_code ignored;
    socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
    socket_.non_blocking(true, ignored);
}

void Connection::start() {
    read();
}

void Connection::read() {
    std::span<uint8_t> space = reader_.prepare(kReadChunk);
    socket_.async_read_some(
        asio::buffer(space.data(), space.size()),
        [self = shared_from_this()](const asio::error_code& ec, size_t bytes) {
            if (self->state_ == State::Closed) return;
            if (ec) return self->close(ec == asio::error::eof ? "closed by peer" : ec.message());
            self->reader_.commit(bytes);
            self->drain();
        });
}

void Connection::drain() {
    Message message;
    while (state_ != State::Closed && !moving_ && reader_.next(message)) {
        lastHeard_ = Clock::now();
        handle(std::move(message));
    }
    if (reader_.failed()) return close("invalid frame: " + reader_.error());
    if (state_ == State::Closed) return;
    // Moving waits for the last write here; what is still unread goes along.
    if (moving_) {
        if (!waitingToWrite_) handOver();
        return;
    }
    read();
}

void Connection::handle(Message message) {
    if (state_ == State::AwaitingHello) {
        if (auto* request = std::get_if<msg::Hello>(&message)) return hello(*request);
        return close("expected a hello first");
    }
    std::visit(Overloaded{
                   [&](const msg::Ping&) { send(msg::Pong{}); },
                   [&](const msg::CreateRoom& m) { createRoom(m); },
                   [&](const msg::JoinRoom& m) { joinRoom(m); },
                   [&](const msg::JoinRandomRoom& m) { joinRandomRoom(m); },
                   [&](const msg::LeaveRoom&) { leaveRoom(); },
                   [&](const msg::SetPlayerProperties& m) { setPlayerProperties(m); },
                   [&](msg::SetNickName& m) {
                       identity_.nickName = m.nickName;
                       toRoom(std::move(m));
                   },
                   [&](msg::SetRoomProperties& m) { toRoom(std::move(m)); },
                   [&](msg::SetRoomFlags& m) { toRoom(std::move(m)); },
                   [&](msg::RaiseEvent& m) { toRoom(std::move(m)); },
                   [&](msg::Instantiate& m) { toRoom(std::move(m)); },
                   [&](msg::RemoteCall& m) { toRoom(std::move(m)); },
                   [&](msg::LoadScene& m) { toRoom(std::move(m)); },
                   [&](const auto&) { close("unexpected message from a client"); },
               },
               message);
}

void Connection::hello(const msg::Hello& request) {
    lobby_ = context_.lobby(request.appVersion);
    if (!lobby_) return close("too many application versions");
    state_ = State::Lobby;
    send(msg::Welcome{});
}

bool Connection::mayJoin(Operation operation) {
    if (state_ != State::Lobby) {
        refuse(operation, ErrorCode::NotAllowed, "Already in or entering a room");
        return false;
    }
    // Matchmaking takes the lobby's lock, so it shares the message budget; refused, not
    // dropped, so that the client does not wait for an answer that never comes.
    if (!messages_.take(Clock::now())) {
        refuse(operation, ErrorCode::TooManyAttempts, "Too many requests, try again later");
        return false;
    }
    return true;
}

void Connection::createRoom(const msg::CreateRoom& request) {
    if (!mayJoin(Operation::CreateRoom)) return;
    if (request.lobbyProperties.size() > kMaxProperties) {
        return refuse(Operation::CreateRoom, ErrorCode::InvalidRequest,
                      "Too many lobby properties");
    }
    takeSeat(lobby_->create(request, *loop_), Operation::CreateRoom);
}

void Connection::joinRoom(const msg::JoinRoom& request) {
    if (!mayJoin(Operation::JoinRoom)) return;
    const Clock::time_point now = Clock::now();
    if (failedJoins_.empty(now)) {
        context_.log("relay: " + peer_ + " throttled after repeated failed joins");
        return refuse(Operation::JoinRoom, ErrorCode::TooManyAttempts,
                      "Too many failed attempts, try again later");
    }
    Lobby::Seat seat = lobby_->join(request.name);
    if (std::holds_alternative<ErrorCode>(seat)) failedJoins_.take(now);
    takeSeat(std::move(seat), Operation::JoinRoom);
}

void Connection::joinRandomRoom(const msg::JoinRandomRoom& request) {
    if (!mayJoin(Operation::JoinRandomRoom)) return;
    takeSeat(lobby_->joinRandom(request.expected), Operation::JoinRandomRoom);
}

void Connection::takeSeat(Lobby::Seat seat, Operation operation) {
    if (auto* code = std::get_if<ErrorCode>(&seat))
        return refuse(operation, *code, describe(*code));
    state_ = State::Joining;
    joining_ = std::get<std::shared_ptr<Room>>(std::move(seat));
    joiningBy_ = operation;
    if (&joining_->loop() == loop_) return enterRoom();
    // A room's members live on the room's loop, so that its traffic stays on one thread.
    // Reading stops here; drain() or the last write completion hands the socket over.
    moving_ = true;
}

void Connection::enterRoom() {
    std::shared_ptr<Room> room = std::move(joining_);
    room->enter(shared_from_this(), identity_, joiningBy_);
}

void Connection::handOver() {
    asio::error_code ec;
    const auto protocol = socket_.local_endpoint(ec).protocol();
    const auto handle = ec ? -1 : socket_.release(ec);
    if (ec) return close("cannot move to the room's loop: " + ec.message());
    Loop* target = &joining_->loop();
    auto self = shared_from_this();
    loop_->connections.erase(this);
    // Nothing else refers to this connection until the room has it, so the move is a plain
    // handoff from one thread to the other. The descriptor is closed if the move never runs
    // (the server stopped first).
    auto released = std::shared_ptr<int>(new int(handle), [](int* fd) {
        if (*fd >= 0) ::close(*fd);
        delete fd;
    });
    asio::post(target->io, [self, target, protocol, released] {
        self->loop_ = target;
        self->socket_ = asio::ip::tcp::socket(target->io, protocol, std::exchange(*released, -1));
        asio::error_code ignored;
        self->socket_.non_blocking(true, ignored);
        self->moving_ = false;
        target->connections.emplace(self.get(), self);
        self->enterRoom();
        self->drain();
    });
}

void Connection::leaveRoom() {
    if (state_ != State::InRoom) {
        return refuse(Operation::LeaveRoom, ErrorCode::NotAllowed, "Not in a room");
    }
    state_ = State::Leaving;
    asio::dispatch(room_->loop().io, [room = room_, actor = actor_] { room->leave(actor, true); });
}

void Connection::setPlayerProperties(const msg::SetPlayerProperties& request) {
    Properties merged = identity_.properties;
    for (const auto& [key, value] : request.properties) merged[key] = value;
    if (merged.size() > kMaxProperties) {
        return refuse(Operation::SetProperties, ErrorCode::InvalidRequest,
                      "Too many player properties");
    }
    identity_.properties = std::move(merged);
    toRoom(request);
}

void Connection::toRoom(Message message) {
    if (state_ != State::InRoom) return;  // player changes outside a room stay on the connection
    if (!messages_.take(Clock::now())) {
        if (!throttled_) context_.log("relay: " + peer_ + " exceeds the message rate, dropping");
        throttled_ = true;
        return;
    }
    throttled_ = false;
    asio::dispatch(room_->loop().io,
                   [room = room_, actor = actor_, m = std::move(message)]() mutable {
                       room->handle(actor, std::move(m));
                   });
}

void Connection::joined(std::shared_ptr<Room> room, int32_t actor, SharedFrame snapshot) {
    asio::dispatch(loop_->io, [self = shared_from_this(), room = std::move(room), actor,
                               snapshot = std::move(snapshot)]() mutable {
        if (self->state_ == State::Closed) {
            asio::post(room->loop().io, [room, actor] { room->leave(actor, false); });
            return;
        }
        self->room_ = std::move(room);
        self->actor_ = actor;
        self->state_ = State::InRoom;
        self->enqueue(std::move(snapshot), false);
    });
}

void Connection::joinFailed(SharedFrame failure) {
    asio::dispatch(loop_->io, [self = shared_from_this(), failure = std::move(failure)]() mutable {
        if (self->state_ == State::Closed) return;
        self->state_ = State::Lobby;
        if (failure) self->enqueue(std::move(failure), false);
    });
}

void Connection::left() {
    asio::dispatch(loop_->io, [self = shared_from_this()] {
        if (self->state_ == State::Closed) return;
        self->room_.reset();
        self->actor_ = 0;
        self->state_ = State::Lobby;
        self->send(msg::LeftRoom{});
    });
}

void Connection::send(const Message& message) {
    if (SharedFrame frame = makeFrame(message, context_.options.log))
        enqueue(std::move(frame), false);
}

void Connection::refuse(Operation operation, ErrorCode code, std::string message) {
    send(msg::OperationFailed{operation, code, std::move(message)});
}

void Connection::deliver(SharedFrame frame, bool droppable) {
    asio::dispatch(loop_->io,
                   [self = shared_from_this(), frame = std::move(frame), droppable]() mutable {
                       self->enqueue(std::move(frame), droppable);
                   });
}

void Connection::enqueue(SharedFrame frame, bool droppable) {
    if (state_ == State::Closed) return;
    if (droppable && outbox_.bytes() > context_.options.lagBytes) return;
    if (outbox_.bytes() + frame->size() > context_.options.maxQueuedBytes) {
        return close("too slow to read, " + std::to_string(outbox_.bytes()) + " bytes waiting");
    }
    outbox_.push(std::move(frame));
    if (!waitingToWrite_) flush();
}

// Writes at once what the socket takes (the socket is non-blocking), and waits for room only
// when it is full; so a frame never waits for a completion handler to run first.
void Connection::flush() {
    while (!outbox_.empty()) {
        std::vector<asio::const_buffer> buffers;
        for (std::span<const uint8_t> piece : outbox_.pending(kMaxGather)) {
            buffers.push_back(asio::buffer(piece.data(), piece.size()));
        }
        asio::error_code ec;
        outbox_.consume(socket_.write_some(buffers, ec));
        if (ec == asio::error::would_block || ec == asio::error::try_again) break;
        if (ec) return close("write failed: " + ec.message());
    }
    if (outbox_.empty()) return;
    waitingToWrite_ = true;
    socket_.async_wait(asio::ip::tcp::socket::wait_write,
                       [self = shared_from_this()](const asio::error_code& ec) {
                           self->waitingToWrite_ = false;
                           if (self->state_ == State::Closed) return;
                           if (ec) return self->close("write failed: " + ec.message());
                           self->flush();
                           if (self->moving_ && !self->waitingToWrite_) self->handOver();
                       });
}

void Connection::closeIfIdle(Clock::time_point now) {
    if (now - lastHeard_ > context_.options.idleTimeout) close("silent for too long");
}

void Connection::close(const std::string& reason) {
    if (state_ == State::Closed) return;
    auto self = shared_from_this();  // the loop's table may hold the last reference
    context_.log("relay: " + peer_ + " closed: " + reason);
    if (outbox_.empty()) {
        // Best effort: a peer that still reads learns why; one that does not never blocks us.
        if (SharedFrame bye = makeFrame(msg::Goodbye{reason}, context_.options.log)) {
            asio::error_code ignored;
            socket_.write_some(asio::buffer(*bye), ignored);
        }
    }
    if (joining_) lobby_->releaseSeat(joining_->name());  // closed while moving to the room
    joining_.reset();
    if (state_ == State::InRoom || state_ == State::Leaving) {
        // Posted, not dispatched: the room may be looping over its members right now.
        asio::post(room_->loop().io, [room = room_, actor = actor_] { room->leave(actor, false); });
    }
    state_ = State::Closed;
    room_.reset();
    asio::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    loop_->connections.erase(this);
}

void Connection::abandon() {
    state_ = State::Closed;
    room_.reset();
    asio::error_code ignored;
    socket_.close(ignored);
}

}  // namespace relay::detail
