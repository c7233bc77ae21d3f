#include "relay/server/connection.h"

#include <unistd.h>

#include <utility>

#include "relay/server/room.h"

namespace relay::detail {
namespace {

constexpr size_t kMaxGather = 64;  // frames handed to one write call
constexpr int kReadsPerTurn = 4;   // full reads of one connection before the others' turn

std::string describe(const asio::ip::tcp::socket& socket) {
    asio::error_code ec;
    const auto endpoint = socket.remote_endpoint(ec);
    if (ec) return "unknown peer";
    return endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

// Every heartbeat is answered with the same frame; encoded once, as there are many.
const SharedFrame& pong() {
    static const SharedFrame frame =
        std::make_shared<const Bytes>(encodeFrame(msg::Pong{}).value());
    return frame;
}

std::string readFailure(const asio::error_code& ec) {
    return ec == asio::error::eof ? "closed by peer" : ec.message();
}

const char* describe(ErrorCode code) {
    switch (code) {
        case ErrorCode::NoMatchingRoom:
            return "No open room matches the expected properties";
        case ErrorCode::NoSuchRoom:
            return kNoSuchRoom;
        case ErrorCode::RoomFull:
            return "Room is full";
        case ErrorCode::RoomClosed:
            return "Room is closed";
        case ErrorCode::NameTaken:
            return "A room with this name exists already";
        case ErrorCode::TooManyAttempts:
            return kTooManyFailures;
        default:
            return "Request refused";
    }
}

// Why a property set cannot be kept as asked; empty when it can.
std::string propertiesProblem(const Properties& properties) {
    if (properties.contains("")) return "Property keys may not be empty";
    return {};
}

// The operation a refused room message answers to.
Operation operationOf(const Message& message) {
    return std::visit(Overloaded{
                          [](const msg::RaiseEvent&) { return Operation::RaiseEvent; },
                          [](const msg::Instantiate&) { return Operation::Instantiate; },
                          [](const msg::RemoteCall&) { return Operation::RemoteCall; },
                          [](const msg::LoadScene&) { return Operation::LoadScene; },
                          [](const auto&) { return Operation::SetProperties; },
                      },
                      message);
}

bool mayBeDropped(const Message& message) {
    const auto* event = std::get_if<msg::RaiseEvent>(&message);
    return event && !event->reliable;
}

}  // namespace

Connection::Connection(ServerContext& context, Loop& loop, asio::ip::tcp::socket socket,
                       std::string source)
    : context_(context),
      loop_(&loop),
      socket_(std::move(socket)),
      source_(std::move(source)),
      peer_(describe(socket_)),
      lastHeard_(context.now()),
      messages_(context.options.messagesPerSecond, context.options.messageBurst, context.now()) {
    context_.counters.connections[0].add(1);
    asio::error_code ignored;
    socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
    socket_.non_blocking(true, ignored);
}

Connection::~Connection() {
    setState(State::Closed);
    context_.countBytes(source_, -static_cast<std::ptrdiff_t>(identityBytes()));
    context_.release(source_);
}

size_t Connection::identityBytes() const {
    return playerBytes(identity_.nickName, identity_.properties);
}

void Connection::setState(State state) {
    Counters& counters = context_.counters;
    if (state_ != State::Closed) counters.connections[static_cast<int>(state_)].add(-1);
    if (state != State::Closed) counters.connections[static_cast<int>(state)].add(1);
    state_ = state;
}

void Connection::start() {
    read();
}

// Waits for input in the inbox. The reactor reads as the socket becomes readable, so waiting
// again costs no system call, where a bare readiness wait re-arms the descriptor every time.
void Connection::read() {
    socket_.async_read_some(asio::buffer(inbox_), [self = shared_from_this()](
                                                      const asio::error_code& ec, size_t bytes) {
        if (self->state_ == State::Closed) return;
        if (ec) return self->close(readFailure(ec), true);
        if (!self->take(std::span<const uint8_t>(self->inbox_.data(), bytes))) return;
        if (bytes < self->inbox_.size()) return self->read();  // the socket is empty
        self->received();
    });
}

// Reads until the socket is empty: the reactor announces only new input, not input left
// behind. A peer that keeps the socket full yields the loop to the others now and then.
void Connection::received() {
    std::vector<uint8_t>& buffer = loop_->readBuffer;
    for (int turn = 0; turn < kReadsPerTurn; ++turn) {
        asio::error_code ec;
        const size_t bytes = socket_.read_some(asio::buffer(buffer), ec);
        if (ec == asio::error::would_block || ec == asio::error::try_again) return read();
        if (ec) return close(readFailure(ec), true);
        if (!take(std::span<const uint8_t>(buffer.data(), bytes))) return;
        if (bytes < buffer.size()) return read();  // a short read left the socket empty
    }
    asio::post(loop_->io, [self = shared_from_this()] {
        if (self->state_ != State::Closed && !self->moving_ && !self->placing_) self->received();
    });
}

bool Connection::take(std::span<const uint8_t> bytes) {
    loop_->heardAt = std::chrono::steady_clock::now();
    reader_.append(bytes);
    return handleMessages();
}

bool Connection::handleMessages() {
    Message message;
    while (state_ != State::Closed && !moving_ && !placing_ && reader_.next(message)) {
        lastHeard_ = context_.now();
        handle(std::move(message));
    }
    if (reader_.failed()) {
        close("invalid frame: " + reader_.error());
        return false;
    }
    if (state_ == State::Closed) return false;
    // Moving waits for the last write here; what is still unread goes along.
    if (moving_) {
        handOverIfDue();
        return false;
    }
    if (placing_) return false;
    reader_.releaseIfDrained();
    return true;
}

void Connection::handle(Message message) {
    if (state_ == State::AwaitingHello) {
        if (auto* request = std::get_if<msg::Hello>(&message)) return hello(*request);
        return close("expected a hello first");
    }
    std::visit(Overloaded{
                   [&](const msg::Ping&) { enqueue(pong(), false); },
                   [&](const msg::CreateRoom& m) { createRoom(m); },
                   [&](const msg::JoinRoom& m) { joinRoom(m); },
                   [&](const msg::JoinRandomRoom& m) { joinRandomRoom(m); },
                   [&](const msg::LeaveRoom&) { leaveRoom(); },
                   [&](const msg::SetPlayerProperties& m) { setPlayerProperties(m); },
                   [&](msg::SetNickName& m) { setNickName(std::move(m)); },
                   [&](const msg::KeepSeats&) {
                       if (state_ == State::Lobby) keepsSeats_ = true;
                   },
                   [&](const msg::Rejoin& m) { rejoin(m); },
                   [&](const msg::FollowRedirects&) {
                       if (state_ == State::Lobby) followsRedirects_ = true;
                   },
                   [&](const msg::JoinWithTicket& m) { joinWithTicket(m); },
                   [&](msg::SetRoomProperties& m) { roomRequest(std::move(m)); },
                   [&](msg::SetRoomFlags& m) { roomRequest(std::move(m)); },
                   [&](msg::RaiseEvent& m) { roomRequest(std::move(m)); },
                   [&](msg::Instantiate& m) { roomRequest(std::move(m)); },
                   [&](msg::RemoteCall& m) { roomRequest(std::move(m)); },
                   [&](msg::LoadScene& m) { roomRequest(std::move(m)); },
                   [&](const auto&) { close("unexpected message from a client"); },
               },
               message);
}

void Connection::hello(const msg::Hello& request) {
    if (request.appVersion.empty() || !isCleanText(request.appVersion))
        return close("invalid application version");
    lobby_ = context_.lobby(request.appVersion, source_);
    if (!lobby_) return close("too many application versions");
    setState(State::Lobby);
    send(msg::Welcome{});
}

bool Connection::mayJoin(Operation operation) {
    if (state_ != State::Lobby) {
        refuse(operation, ErrorCode::NotAllowed, "Already in or entering a room");
        return false;
    }
    // Matchmaking takes the lobby's lock, so it shares the message budget; refused, not
    // dropped, so that the client does not wait for an answer that never comes.
    if (!messages_.take(context_.now())) {
        refuse(operation, ErrorCode::TooManyAttempts, "Too many requests, try again later");
        return false;
    }
    return true;
}

// Why a create cannot be done as asked; empty when it can.
std::string Connection::createProblem(const msg::CreateRoom& request) {
    if (!request.name.empty() && !isCleanText(request.name))
        return "Room names are UTF-8 text without control characters";
    if (request.lobbyProperties.size() > kMaxProperties) return "Too many lobby properties";
    if (std::string why = propertiesProblem(request.properties); !why.empty()) return why;
    const size_t bytes = propertyBytes(request.properties);
    if (bytes > context_.options.maxRoomBytes)
        return "Room properties beyond " + std::to_string(context_.options.maxRoomBytes) + " bytes";
    if (!context_.mayHoldBytes(source_, bytes)) return "Too much kept for this address";
    return {};
}

void Connection::createRoom(msg::CreateRoom request) {
    if (!mayJoin(Operation::CreateRoom)) return;
    if (context_.draining) return refuse(Operation::CreateRoom, ErrorCode::Unavailable, kDraining);
    if (std::string why = createProblem(request); !why.empty())
        return refuse(Operation::CreateRoom, ErrorCode::InvalidRequest, std::move(why));
    // Echoed as the room will hold it: never more than the server lets a room seat.
    const uint8_t cap = context_.options.maxRoomMembers;
    if (request.maxPlayers > cap) request.maxPlayers = cap;
    if (context_.options.matchmaking) {
        const uint8_t seats = request.maxPlayers == 0 ? cap : request.maxPlayers;
        Properties listed;
        for (const std::string& key : request.lobbyProperties) {
            auto found = request.properties.find(key);
            if (found != request.properties.end()) listed.insert(*found);
        }
        return place({lobby_->appVersion(), request, std::move(listed), seats, followsRedirects()},
                     Operation::CreateRoom);
    }
    Loop& home = context_.roomLoop(*loop_);
    if (&home != loop_) {
        setState(State::Joining);
        creating_ = request;
        return moveTo(home);
    }
    takeSeat(lobby_->create(request, *loop_, source_), Operation::CreateRoom);
}

// Guessing a private code from many connections, or many addresses, meets the same budgets.
bool Connection::mayGuess(Operation operation) {
    if (lobby_->mayGuess(source_)) return true;
    context_.logOften("throttled joins",
                      "relay: " + peer_ + " throttled after repeated failed joins");
    refuse(operation, ErrorCode::TooManyAttempts, kTooManyFailures);
    return false;
}

void Connection::failedGuess() {
    lobby_->failedGuess(source_);
}

void Connection::joinRoom(const msg::JoinRoom& request) {
    if (!mayJoin(Operation::JoinRoom)) return;
    if (request.name.empty() || !isCleanText(request.name)) {
        return refuse(Operation::JoinRoom, ErrorCode::InvalidRequest,
                      "Room names are UTF-8 text without control characters");
    }
    if (!mayGuess(Operation::JoinRoom)) return;
    if (context_.options.matchmaking) {
        return place({lobby_->appVersion(), request, {}, 0, followsRedirects()},
                     Operation::JoinRoom);
    }
    Lobby::Seat seat = lobby_->join(request.name);
    if (std::holds_alternative<ErrorCode>(seat)) failedGuess();
    takeSeat(std::move(seat), Operation::JoinRoom);
}

// A rejoin names a room, so without a valid token it is a guess at a code like a join by name
// and draws on the same budgets; a room that does not exist and one that does then answer
// alike (see Room::rejoin). A valid token rejoins whatever others from its address did.
void Connection::rejoin(const msg::Rejoin& request) {
    if (!keepsSeats_) {
        return refuse(Operation::Rejoin, ErrorCode::NotAllowed, "Rejoining needs KeepSeats");
    }
    if (!mayJoin(Operation::Rejoin)) return;
    claim_ = request;
    Lobby::Seat seat = lobby_->find(request.room);
    if (std::holds_alternative<ErrorCode>(seat)) {
        if (!mayGuess(Operation::Rejoin)) return;
        failedGuess();
    }
    takeSeat(std::move(seat), Operation::Rejoin);
}

// Redirect tickets reserve seats on other nodes; an address holding many unused ones is placed
// on this node only until they lapse.
bool Connection::followsRedirects() {
    ticketTaken_ = followsRedirects_ && context_.takeTicket(source_);
    return ticketTaken_;
}

void Connection::joinRandomRoom(const msg::JoinRandomRoom& request) {
    if (!mayJoin(Operation::JoinRandomRoom)) return;
    if (context_.options.matchmaking) {
        return place({lobby_->appVersion(), request, {}, 0, followsRedirects()},
                     Operation::JoinRandomRoom);
    }
    takeSeat(lobby_->joinRandom(request.expected), Operation::JoinRandomRoom);
}

// The cluster's answers come on its own thread. The local lobby is thread-safe, so the seat is
// taken there at once: a room made here then exists before any later answer sends a joiner to
// it. The rest happens on this connection's loop.
void Connection::place(PlacementRequest request, Operation operation) {
    request.abandonedTicket = std::exchange(ticket_, {});
    setState(State::Joining);
    placing_ = true;
    std::optional<msg::CreateRoom> create;
    if (auto* asked = std::get_if<msg::CreateRoom>(&request.request)) create = *asked;
    auto done = [self = shared_from_this(), lobby = lobby_, loop = loop_, operation,
                 create = std::move(create)](Placement placement) mutable {
        Lobby::Seat seat = ErrorCode::InvalidRequest;
        if (auto* here = std::get_if<placement::Here>(&placement)) {
            if (here->create) {
                create->name = here->room;
                seat = lobby->create(*create, *loop, self->source_);
            } else {
                seat = lobby->join(here->room);
            }
        }
        asio::post(loop->io, [self, operation, placement = std::move(placement),
                              seat = std::move(seat)]() mutable {
            self->placed(placement, std::move(seat), operation);
        });
    };
    context_.options.matchmaking->place(std::move(request), std::move(done));
}

void Connection::placed(const Placement& placement, Lobby::Seat seat, Operation operation) {
    const auto* here = std::get_if<placement::Here>(&placement);
    const auto* code = std::get_if<ErrorCode>(&seat);
    if (here && code) seatNotTaken(here->room, *code, here->create);
    placing_ = false;
    if (std::exchange(ticketTaken_, false)) {
        const auto* there = std::get_if<placement::Elsewhere>(&placement);
        context_.ticketPlaced(source_, there ? std::optional(there->lifetime) : std::nullopt);
    }
    if (state_ == State::Closed) {
        if (here && !code) lobby_->releaseSeat(here->room);
        return;
    }
    answer(placement, std::move(seat), operation);
    resume();
}

void Connection::answer(const Placement& placement, Lobby::Seat seat, Operation operation) {
    const auto* here = std::get_if<placement::Here>(&placement);
    const auto* code = std::get_if<ErrorCode>(&seat);
    setState(State::Lobby);
    if (auto* there = std::get_if<placement::Elsewhere>(&placement)) {
        ticket_ = there->ticket;
        context_.counters.redirects.add();
        return send(msg::Redirect{there->address, there->ticket});
    }
    if (auto* refused = std::get_if<placement::Refused>(&placement)) {
        // A guess at a private code fails here as it would in a lone relay's lobby.
        if (operation == Operation::JoinRoom && refused->code != ErrorCode::Unavailable)
            failedGuess();
        return refuse(operation, refused->code, refused->message);
    }
    if (code) return refuse(operation, *code, describe(*code));
    // A create the cluster turned into a join of a waiting twin is a join for the client.
    const bool joinedTwin = !here->create && operation == Operation::CreateRoom;
    takeSeat(std::move(seat), joinedTwin ? Operation::JoinRoom : operation);
}

void Connection::seatNotTaken(const std::string& room, ErrorCode code, bool created) {
    context_.log("relay: cluster seat in room " + room + " not taken here: " + describe(code));
    context_.options.matchmaking->seatReleased(lobby_->appVersion(), room,
                                               created || code == ErrorCode::NoSuchRoom);
}

void Connection::joinWithTicket(const msg::JoinWithTicket& request) {
    if (!context_.options.matchmaking) {
        return refuse(Operation::JoinRoom, ErrorCode::NotAllowed, "This relay is not clustered");
    }
    if (!mayJoin(Operation::JoinRoom)) return;
    setState(State::Joining);
    placing_ = true;
    auto done = [self = shared_from_this(), lobby = lobby_,
                 loop = loop_](Redemption redemption) mutable {
        Lobby::Seat seat = ErrorCode::InvalidRequest;
        if (auto* ticketed = std::get_if<placement::Ticketed>(&redemption))
            seat = lobby->join(ticketed->room);
        asio::post(loop->io,
                   [self, redemption = std::move(redemption), seat = std::move(seat)]() mutable {
                       self->redeemed(redemption, std::move(seat));
                   });
    };
    context_.options.matchmaking->redeem(lobby_->appVersion(), request.ticket, std::move(done));
}

void Connection::redeemed(const Redemption& redemption, Lobby::Seat seat) {
    const auto* ticketed = std::get_if<placement::Ticketed>(&redemption);
    const auto* code = std::get_if<ErrorCode>(&seat);
    if (ticketed && code) seatNotTaken(ticketed->room, *code, false);
    placing_ = false;
    if (state_ == State::Closed) {
        if (ticketed && !code) lobby_->releaseSeat(ticketed->room);
        return;
    }
    setState(State::Lobby);
    if (!ticketed) {
        const auto& refused = std::get<placement::Refused>(redemption);
        refuse(Operation::JoinRoom, refused.code, refused.message);
    } else if (code) {
        refuse(ticketed->operation, *code, describe(*code));
    } else {
        const bool random = ticketed->operation == Operation::JoinRandomRoom;
        takeSeat(std::move(seat), random ? Operation::JoinRandomRoom : Operation::JoinRoom);
    }
    resume();
}

void Connection::resume() {
    if (state_ == State::Closed) return;
    if (moving_) return handOverIfDue();
    if (handleMessages()) received();
}

void Connection::takeSeat(Lobby::Seat seat, Operation operation) {
    if (auto* code = std::get_if<ErrorCode>(&seat))
        return refuse(operation, *code, describe(*code));
    setState(State::Joining);
    joining_ = std::get<std::shared_ptr<Room>>(std::move(seat));
    joiningBy_ = operation;
    if (&joining_->loop() == loop_) return enterRoom();
    // A room's members live on the room's loop, so that its traffic stays on one thread.
    moveTo(joining_->loop());
}

// Reading stops here; handleMessages() or the last write hands the socket over.
void Connection::moveTo(Loop& loop) {
    movingTo_ = &loop;
    moving_ = true;
}

void Connection::arrived() {
    if (!creating_) return enterRoom();
    const msg::CreateRoom request = std::move(*creating_);
    creating_.reset();
    setState(State::Lobby);  // as it was when it asked, for an answer that refuses
    takeSeat(lobby_->create(request, *loop_, source_), Operation::CreateRoom);
}

void Connection::enterRoom() {
    std::shared_ptr<Room> room = std::move(joining_);
    if (joiningBy_ == Operation::Rejoin)
        return room->rejoin(shared_from_this(), claim_.actor, claim_.token);
    room->enter(shared_from_this(), identity_, joiningBy_);
}

void Connection::handOverIfDue() {
    if (moving_ && !waitingToWrite_ && !flushQueued_) handOver();
}

void Connection::handOver() {
    asio::error_code ec;
    const auto protocol = socket_.local_endpoint(ec).protocol();
    const auto handle = ec ? -1 : socket_.release(ec);
    if (ec) return close("cannot move to the room's loop: " + ec.message());
    Loop* target = std::exchange(movingTo_, nullptr);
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
        self->arrived();
        if (self->handleMessages()) self->received();
    });
}

void Connection::leaveRoom() {
    if (state_ != State::InRoom) {
        return refuse(Operation::LeaveRoom, ErrorCode::NotAllowed, "Not in a room");
    }
    setState(State::Leaving);
    asio::dispatch(room_->loop().io, [room = room_, actor = actor_, self = shared_from_this()] {
        room->leave(actor, true, self.get());
    });
}

void Connection::setNickName(msg::SetNickName request) {
    if (!changeIdentity(request.nickName, identity_.properties)) return;
    if (state_ == State::InRoom) toRoom(std::move(request));
}

void Connection::setPlayerProperties(const msg::SetPlayerProperties& request) {
    Properties merged = identity_.properties;
    for (const auto& [key, value] : request.properties) merged[key] = value;
    if (merged.size() > kMaxProperties) {
        return refuse(Operation::SetProperties, ErrorCode::InvalidRequest,
                      "Too many player properties");
    }
    if (std::string why = propertiesProblem(request.properties); !why.empty())
        return refuse(Operation::SetProperties, ErrorCode::InvalidRequest, std::move(why));
    if (!changeIdentity(identity_.nickName, std::move(merged))) return;
    if (state_ == State::InRoom) toRoom(request);
}

// A connection's identity is kept on the server, in a room or not, so it is bounded in size,
// counts against its address's bytes and its changes draw on the message budget (in a room
// toRoom charges them).
bool Connection::changeIdentity(const std::string& nickName, Properties properties) {
    const size_t before = identityBytes();
    const size_t after = playerBytes(nickName, properties);
    if (after > kMaxPlayerBytes) {
        refuse(Operation::SetProperties, ErrorCode::InvalidRequest,
               "Player properties beyond " + std::to_string(kMaxPlayerBytes) + " bytes");
        return false;
    }
    if (after > before && !context_.mayHoldBytes(source_, after - before)) {
        refuse(Operation::SetProperties, ErrorCode::InvalidRequest,
               "Too much kept for this address");
        return false;
    }
    if (state_ != State::InRoom && !messages_.take(context_.now())) {
        refuse(Operation::SetProperties, ErrorCode::TooManyAttempts,
               "Too many requests, try again later");
        return false;
    }
    context_.countBytes(source_,
                        static_cast<std::ptrdiff_t>(after) - static_cast<std::ptrdiff_t>(before));
    identity_.nickName = nickName;
    identity_.properties = std::move(properties);
    return true;
}

// A room request outside a room, or over the message budget, is answered: the sender must not
// wait for something that never happens. Only unreliable events are dropped without a word.
void Connection::roomRequest(Message message) {
    if (state_ == State::InRoom) return toRoom(std::move(message));
    if (!mayBeDropped(message))
        refuse(operationOf(message), ErrorCode::NotAllowed, "Not in a room");
}

void Connection::toRoom(Message message) {
    if (!messages_.take(context_.now())) {
        if (!throttled_) {
            context_.logOften("message rate",
                              "relay: " + peer_ + " exceeds the message rate, refusing");
        }
        throttled_ = true;
        if (!mayBeDropped(message)) {
            refuse(operationOf(message), ErrorCode::TooManyAttempts,
                   "Too many messages: this one was not sent, try again later");
        }
        return;
    }
    throttled_ = false;
    asio::dispatch(room_->loop().io, [room = room_, actor = actor_, self = shared_from_this(),
                                      m = std::move(message)]() mutable {
        room->handle(actor, self.get(), std::move(m));
    });
}

void Connection::joined(std::shared_ptr<Room> room, int32_t actor,
                        std::vector<SharedFrame> frames) {
    asio::dispatch(loop_->io, [self = shared_from_this(), room = std::move(room), actor,
                               frames = std::move(frames)]() mutable {
        if (self->state_ == State::Closed) {
            asio::post(room->loop().io,
                       [room, actor, self] { room->leave(actor, false, self.get()); });
            return;
        }
        self->room_ = std::move(room);
        self->actor_ = actor;
        self->setState(State::InRoom);
        for (SharedFrame& frame : frames) self->enqueue(std::move(frame), false);
    });
}

void Connection::dismiss(std::string reason) {
    asio::dispatch(loop_->io, [self = shared_from_this(), reason = std::move(reason)] {
        self->room_.reset();
        if (self->state_ == State::InRoom) self->setState(State::Lobby);
        self->close(reason);
    });
}

void Connection::joinFailed(SharedFrame failure) {
    asio::dispatch(loop_->io, [self = shared_from_this(), failure = std::move(failure)]() mutable {
        if (self->state_ == State::Closed) return;
        self->setState(State::Lobby);
        if (failure) self->enqueue(std::move(failure), false);
    });
}

void Connection::left() {
    asio::dispatch(loop_->io, [self = shared_from_this()] {
        if (self->state_ == State::Closed) return;
        self->room_.reset();
        self->actor_ = 0;
        self->setState(State::Lobby);
        self->send(msg::LeftRoom{});
    });
}

void Connection::send(const Message& message) {
    if (SharedFrame frame = makeFrame(message, context_.options.log))
        enqueue(std::move(frame), false);
}

void Connection::refuse(Operation operation, ErrorCode code, std::string message) {
    context_.counters.refuse(code);
    send(msg::OperationFailed{operation, code, std::move(message)});
}

void Connection::deliver(SharedFrame frame, bool droppable) {
    asio::dispatch(loop_->io,
                   [self = shared_from_this(), frame = std::move(frame), droppable]() mutable {
                       self->enqueue(std::move(frame), droppable);
                   });
}

// Frames queue until the end of the loop turn, so that everything one turn sends to this
// connection leaves in one write.
void Connection::enqueue(SharedFrame frame, bool droppable) {
    if (state_ == State::Closed) return;
    if (droppable && outbox_.bytes() > context_.options.lagBytes) {
        context_.counters.eventsDropped.add();
        return;
    }
    if (outbox_.bytes() + frame->size() > context_.options.maxQueuedBytes) {
        context_.counters.slowReadersCut.add();
        return close("too slow to read, " + std::to_string(outbox_.bytes()) + " bytes waiting");
    }
    outbox_.push(std::move(frame));
    if (waitingToWrite_ || std::exchange(flushQueued_, true)) return;
    loop_->toFlush.push_back(shared_from_this());
    if (std::exchange(loop_->flushPosted, true)) return;
    asio::post(loop_->io, [loop = loop_] {
        loop->flushPosted = false;
        for (auto& connection : std::exchange(loop->toFlush, {})) connection->flush();
    });
}

// Writes what the socket takes (the socket is non-blocking), and waits for room only when it
// is full.
void Connection::flush() {
    flushQueued_ = false;
    if (state_ == State::Closed) return;
    asio::error_code ec = writeQueued();
    if (ec) return close("write failed: " + ec.message(), true);
    const auto waited = std::chrono::steady_clock::now() - loop_->heardAt;
    context_.counters.delivery.observe(std::chrono::duration<double>(waited).count());
    if (!outbox_.empty()) return waitToWrite();
    handOverIfDue();
}

// What the socket takes of the outbox, in as few writes as it can; the error that stopped it,
// a full socket aside.
asio::error_code Connection::writeQueued() {
    std::array<asio::const_buffer, kMaxGather> buffers;
    while (!outbox_.empty()) {
        size_t count = 0;
        for (std::span<const uint8_t> piece : outbox_.pending(kMaxGather)) {
            buffers[count++] = asio::buffer(piece.data(), piece.size());
        }
        asio::error_code ec;
        outbox_.consume(socket_.write_some(std::span(buffers.data(), count), ec));
        if (ec == asio::error::would_block || ec == asio::error::try_again) break;
        if (ec) return ec;
    }
    return {};
}

void Connection::waitToWrite() {
    waitingToWrite_ = true;
    socket_.async_wait(asio::ip::tcp::socket::wait_write,
                       [self = shared_from_this()](const asio::error_code& ec) {
                           self->waitingToWrite_ = false;
                           if (self->state_ == State::Closed) return;
                           if (ec) return self->close("write failed: " + ec.message(), true);
                           self->flush();
                       });
}

bool Connection::isIdle(Clock::time_point now) const {
    return now - lastHeard_ > context_.options.idleTimeout;
}

void Connection::closeIfIdle(Clock::time_point now) {
    if (isIdle(now)) close("silent for too long", true);
}

void Connection::close(const std::string& reason, bool broken) {
    if (state_ == State::Closed) return;
    auto self = shared_from_this();  // the loop's table may hold the last reference
    // Any peer can open and drop connections at will: one line per interval for each kind of
    // reason (its words before any detail), with a count.
    context_.logOften("closed: " + reason.substr(0, reason.find(':')),
                      "relay: " + peer_ + " closed: " + reason);
    // Best effort: a peer that still reads gets what this turn sent it and learns why; one that
    // does not never blocks us.
    if (!waitingToWrite_ && !writeQueued() && outbox_.empty()) {
        if (SharedFrame bye = makeFrame(msg::Goodbye{reason}, context_.options.log)) {
            asio::error_code ignored;
            socket_.write_some(asio::buffer(*bye), ignored);
        }
    }
    // Closed while moving to the room: a join gives its new seat back, a rejoin has none.
    if (joining_ && joiningBy_ != Operation::Rejoin) lobby_->releaseSeat(joining_->name());
    joining_.reset();
    if (state_ == State::InRoom || state_ == State::Leaving) {
        // Posted, not dispatched: the room may be looping over its members right now.
        const bool keepSeat = broken && state_ == State::InRoom;
        asio::post(room_->loop().io, [room = room_, actor = actor_, self, keepSeat] {
            if (keepSeat) return room->lose(actor, self.get());
            room->leave(actor, false, self.get());
        });
    }
    setState(State::Closed);
    room_.reset();
    asio::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    loop_->connections.erase(this);
}

void Connection::abandon() {
    setState(State::Closed);
    room_.reset();
    asio::error_code ignored;
    socket_.close(ignored);
}

}  // namespace relay::detail
