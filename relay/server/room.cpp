/*
 * Runs one room on its loop: it seats connections, applies the members' requests and passes the
 * results on as frames. A connection arrives through enter or rejoin, and both use seat to hand it
 * a snapshot before live traffic; its requests then come in through handle. When a connection
 * breaks, lose keeps the seat of a member with a token until a rejoin or the deadline, while leave
 * and expiry end in remove. The lobby counts seats and holds a copy of the listing, so each
 * departure must reach releaseSeat and each change of flags or properties publishListing.
 */
#include "relay/server/room.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "relay/server/connection.h"
#include "relay/server/lobby.h"

namespace relay::detail {
namespace {

// 128 bits from the system's random source: a seat token must not be guessable from others.
constexpr size_t kObjectBytes = 64;  // what an object weighs besides its template name
// Bounds givenAway_, the tokens a room remembers after their seats are gone.
constexpr size_t kMaxGivenAway = 64;

// A 10-character template name makes 74 bytes. instantiate adds this figure and destroyObjects
// takes it off, so both must use the same formula.
size_t objectBytes(const std::string& templateName) {
    return kObjectBytes + templateName.size();
}

// Four 32-bit draws, each padded to 8 hex digits, give a token of 32 characters.
std::string freshToken() {
    std::random_device source;
    std::string token;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(source()));
        token += part;
    }
    return token;
}

}  // namespace

Room::Room(ServerContext& context, std::shared_ptr<Lobby> lobby, Loop& loop, std::string name,
           const msg::CreateRoom& options, std::string creator)
    : context_(context),
      lobby_(std::move(lobby)),
      loop_(loop),
      roomsOfLoop_(loop.rooms),
      name_(std::move(name)),
      isOpen_(options.isOpen),
      isVisible_(options.isVisible),
      maxPlayers_(options.maxPlayers),
      properties_(options.properties),
      lobbyKeys_(options.lobbyProperties),
      creator_(std::move(creator)),
      bytes_(propertyBytes(properties_)) {
    ++*roomsOfLoop_;
    context_.countBytes(creator_, static_cast<std::ptrdiff_t>(bytes_));
}

// Returns whatever is still counted. This balances because each later change of bytes_ goes
// through resize, which moves the creator's count by the same amount.
Room::~Room() {
    context_.countBytes(creator_, -static_cast<std::ptrdiff_t>(bytes_));
    --*roomsOfLoop_;
}

// Growth must fit the room's limit and the creator's budget, which is asked only for the
// difference: from 1000 to 1074 it must have room for 74. Shrinking is never refused. The sizes
// are made signed before subtracting, as a smaller new size would wrap around otherwise.
bool Room::resize(size_t bytes) {
    if (bytes > bytes_ && (bytes > context_.options.maxRoomBytes ||
                           !context_.mayHoldBytes(creator_, bytes - bytes_))) {
        return false;
    }
    context_.countBytes(creator_,
                        static_cast<std::ptrdiff_t>(bytes) - static_cast<std::ptrdiff_t>(bytes_));
    bytes_ = bytes;
    return true;
}

// A key chosen at creation but not set at present is skipped; it appears once the property is set
// and the listing is published again.
Properties Room::listedProperties() const {
    Properties listed;
    for (const std::string& key : lobbyKeys_) {
        auto found = properties_.find(key);
        if (found != properties_.end()) listed.insert(*found);
    }
    return listed;
}

void Room::enter(std::shared_ptr<Connection> connection, msg::Actor identity, Operation operation) {
    // Numbers start at 1 and are not reused, which leaves 0 free to mean "no master" in master_
    // and "nobody" in broadcast.
    identity.number = nextActor_++;
    const int32_t actor = identity.number;
    // The member and the master must be in place before seat, because the snapshot it sends is
    // built from them. A failed seat therefore undoes both and returns the seat the lobby had
    // counted.
    if (master_ == 0) master_ = actor;
    Member& member = members_[actor];
    member.actor = identity;
    if (!seat(member, connection, operation == Operation::CreateRoom)) {
        members_.erase(actor);
        if (master_ == actor) master_ = 0;
        lobby_->releaseSeat(name_);
        connection->joinFailed(makeFrame(
            msg::OperationFailed{operation, ErrorCode::InvalidRequest, "Room is too large to join"},
            context_.options.log));
        return;
    }
    // The newcomer is left out, as its snapshot already lists it.
    broadcast(msg::PlayerEntered{identity}, actor);
}

void Room::rejoin(std::shared_ptr<Connection> connection, int32_t actor, const std::string& token) {
    giveAwayDueSeats(context_.now());  // at the deadline, not at the next sweep
    auto found = members_.find(actor);
    // This also holds for a member that is still connected, so a client that noticed the break
    // first can take over. An empty token never matches, since clients that cannot rejoin have
    // one. The minimum time marks a seat that missed too much to be caught up.
    const bool kept = found != members_.end() && !found->second.token.empty() &&
                      found->second.token == token &&
                      found->second.keptUntil != Clock::time_point::min();
    if (!kept) {
        auto given = givenAway_.find(actor);
        const bool holder =
            !token.empty() && ((given != givenAway_.end() && given->second == token) ||
                               (found != members_.end() && found->second.token == token));
        const msg::OperationFailed refused = refuseRejoin(holder, connection->source());
        context_.counters.refuse(refused.code);
        connection->joinFailed(makeFrame(refused, context_.options.log));
        return;
    }
    Member& member = found->second;
    // The old connection may still look alive here when the client noticed the break first.
    std::shared_ptr<Connection> old = member.connection;
    // A failure here comes before seat has changed anything: the member keeps its connection,
    // token and missed frames.
    if (!seat(member, connection, false)) {
        connection->joinFailed(makeFrame(
            msg::OperationFailed{Operation::Rejoin, ErrorCode::InvalidRequest, "Room is too large"},
            context_.options.log));
        return;
    }
    // Only after the new connection is in place: a leave or lose still to come from the old one
    // then fails the check in member and is ignored.
    if (old) old->dismiss("replaced by a rejoin");
    context_.counters.rejoins.add();
    // Balances the increment in lose, which was made only if the room had seen the old connection
    // break.
    if (!old) context_.counters.keptSeats.add(-1);
    context_.log("relay: room " + name_ + " actor " + std::to_string(actor) + " rejoined");
}

// The holder of a seat given away hears so; anyone else hears what a rejoin of a room that does
// not exist would, and the guess is charged as one.
msg::OperationFailed Room::refuseRejoin(bool holder, const std::string& source) {
    if (holder) {
        return {Operation::Rejoin, ErrorCode::SeatExpired, "The seat is no longer kept"};
    }
    // Only a guess that is let through is charged; a throttled one draws nothing more from the
    // budgets.
    if (!lobby_->mayGuess(source)) {
        context_.logOften("throttled joins",
                          "relay: " + source + " throttled after repeated failed joins");
        return {Operation::Rejoin, ErrorCode::TooManyAttempts, kTooManyFailures};
    }
    lobby_->failedGuess(source);
    return {Operation::Rejoin, ErrorCode::NoSuchRoom, kNoSuchRoom};
}

// Hands the member's connection what it needs to take part: the room as it is, its seat's
// token when it can rejoin, then the events and calls it missed while away. False when the
// room is too large to describe in one frame.
bool Room::seat(Member& member, const std::shared_ptr<Connection>& connection, bool created) {
    const int32_t actor = member.actor.number;
    // Built before any state changes, so that returning false leaves the member as it was.
    SharedFrame room = makeFrame(snapshot(actor, created), context_.options.log);
    if (!room) return false;
    std::vector<SharedFrame> frames{std::move(room)};
    if (connection->keepsSeats()) {
        // Each seating issues a new token, so the one used for a rejoin stops working.
        member.token = freshToken();
        frames.push_back(
            makeFrame(msg::SeatKept{name_, actor, member.token}, context_.options.log));
    }
    // Missed frames go after the snapshot, so the client knows the room before it handles them.
    for (SharedFrame& frame : member.missed) frames.push_back(std::move(frame));
    member.missed.clear();
    member.missedBytes = 0;
    member.connection = connection;
    connection->joined(shared_from_this(), actor, std::move(frames));
    return true;
}

// Finds the member only if `from` is its present connection. Requests, leaves and losses all pass
// through here, which keeps a replaced connection from acting on the seat.
Room::Member* Room::member(int32_t actor, const Connection* from) {
    auto found = members_.find(actor);
    if (found == members_.end() || found->second.connection.get() != from) return nullptr;
    return &found->second;
}

void Room::leave(int32_t actor, bool confirm, const Connection* from) {
    Member* leaving = member(actor, from);
    if (!leaving) return;
    // Taken out first because remove destroys the Member, while the confirmation is sent after it.
    std::shared_ptr<Connection> connection = std::move(leaving->connection);
    remove(actor);
    if (confirm) connection->left();
}

void Room::lose(int32_t actor, const Connection* from) {
    Member* lost = member(actor, from);
    if (!lost) return;
    // Without a token nobody could claim the seat back, so the member is removed at once.
    if (lost->token.empty()) return remove(actor);
    lost->connection.reset();
    lost->keptUntil = context_.now() + context_.options.seatKeeping;
    context_.log("relay: room " + name_ + " keeps the seat of actor " + std::to_string(actor));
    context_.counters.keptSeats.add(1);
    // Lists the room once however many seats it keeps: a second loss finds the flag already set.
    // expireSeats clears it.
    if (!std::exchange(keepingSeats_, true)) loop_.keepingSeats.push_back(shared_from_this());
    expireAtDeadline();
}

// The others learn at the deadline that the seat is given away, not at the next sweep, when
// the server's clock is the steady clock its timers run on; the sweep catches any other.
void Room::expireAtDeadline() {
    auto timer = std::make_shared<asio::steady_timer>(loop_.io, context_.options.seatKeeping);
    // The handler owns both the timer and the room, so neither goes away before it fires. A rejoin
    // does not cancel it: the handler then finds the seat connected, or kept to a later deadline,
    // and leaves it alone.
    timer->async_wait([room = shared_from_this(), timer](const asio::error_code& ec) {
        if (!ec) room->giveAwayDueSeats(room->context_.now());
    });
}

bool Room::expireSeats(Clock::time_point now) {
    // Only the sweep updates the flag, since it must agree with the loop's list. The other callers
    // of giveAwayDueSeats leave the room listed, even when they give away its last kept seat.
    keepingSeats_ = giveAwayDueSeats(now);
    return keepingSeats_;
}

bool Room::giveAwayDueSeats(Clock::time_point now) {
    std::vector<int32_t> expired;
    bool kept = false;
    for (const auto& [number, m] : members_) {
        if (m.connection) continue;
        // A seat set to the minimum time is due at once, whatever the clock says.
        if (now >= m.keptUntil) {
            expired.push_back(number);
        } else {
            kept = true;
        }
    }
    // Removal waits until the loop over members_ has ended, because remove erases from that map.
    for (int32_t actor : expired) {
        context_.log("relay: room " + name_ + " gave away the seat of actor " +
                     std::to_string(actor));
        context_.counters.keptSeats.add(-1);
        remove(actor);
    }
    return kept;
}

// The member is gone for good: the others learn it and its objects go with it.
void Room::remove(int32_t actor) {
    auto gone = members_.find(actor);
    if (gone == members_.end()) return;
    // A member that left of its own accord is remembered too, so its old token also gets the
    // expired answer.
    if (!gone->second.token.empty()) {
        givenAway_[actor] = std::move(gone->second.token);
        // The map is ordered by actor number, so the lowest number is dropped when a 65th token
        // comes in.
        if (givenAway_.size() > kMaxGivenAway) givenAway_.erase(givenAway_.begin());
    }
    // Erased before the broadcasts and the choice of a master, so the leaver gets no frames and
    // cannot be chosen.
    members_.erase(gone);
    // The last one out makes the lobby drop the room, unless a joiner holds a seat already.
    lobby_->releaseSeat(name_);
    broadcast(msg::PlayerLeft{actor});
    std::vector<int32_t> owned;
    for (const msg::Object& object : objects_) {
        if (object.owner == actor) owned.push_back(object.viewId);
    }
    destroyObjects(std::move(owned));
    if (master_ == actor) {
        // The lowest number left takes over: when master 1 leaves members 1, 2 and 5, it is 2. An
        // empty room goes back to 0, and the next to enter becomes master.
        master_ = members_.empty() ? 0 : members_.begin()->first;
        if (master_ != 0) broadcast(msg::MasterChanged{master_});
    }
}

void Room::handle(int32_t actor, const Connection* from, Message message) {
    Member* sender = member(actor, from);
    if (!sender) return;  // left, or was replaced by a rejoin, while the request was on its way
    std::visit(Overloaded{
                   [&](const msg::SetNickName& m) { updatePlayer(*sender, m); },
                   [&](const msg::SetPlayerProperties& m) { updatePlayer(*sender, m); },
                   [&](const msg::RaiseEvent& m) { raiseEvent(*sender, m); },
                   [&](const msg::Instantiate& m) { instantiate(*sender, m); },
                   [&](const msg::RemoteCall& m) { remoteCall(*sender, m); },
                   [&](const msg::SetRoomProperties& m) { setProperties(*sender, m); },
                   [&](const msg::SetRoomFlags& m) { setFlags(*sender, m); },
                   [&](const msg::LoadScene& m) { loadScene(*sender, m); },
                   [](const auto&) {},
               },
               message);
}

// Lobby::clear calls this with its mutex held, so nothing here may call back into the lobby;
// releaseSeat would lock the same mutex again.
void Room::clear() {
    members_.clear();
}

void Room::updatePlayer(Member& member, const msg::SetNickName& request) {
    member.actor.nickName = request.nickName;
    // The empty property set means that none changed.
    broadcast(msg::PlayerUpdated{member.actor.number, member.actor.nickName, {}});
}

void Room::updatePlayer(Member& member, const msg::SetPlayerProperties& request) {
    // The connection has checked that the merged set stays within bounds.
    for (const auto& [key, value] : request.properties) member.actor.properties[key] = value;
    // Members get only the changed keys; later joiners get the merged set from the snapshot.
    broadcast(msg::PlayerUpdated{member.actor.number, member.actor.nickName, request.properties});
}

void Room::raiseEvent(const Member& sender, const msg::RaiseEvent& request) {
    if (request.code >= kFirstReservedEventCode) {
        return fail(sender, Operation::RaiseEvent, ErrorCode::NotAllowed,
                    "Event codes from 200 up are reserved");
    }
    // Encoded once, and the same frame is shared by all receivers.
    SharedFrame frame =
        makeFrame(msg::EventReceived{sender.actor.number, request.code, request.payload},
                  context_.options.log);
    if (!frame)
        return fail(sender, Operation::RaiseEvent, ErrorCode::InvalidRequest, "Event too large");
    context_.counters.eventsIn.add();
    uint64_t delivered = 0;
    for (auto& [number, member] : members_) {
        // With members 1 (the master), 2 and 3, an event from 2 reaches all three for All, 1 and 3
        // for Others, and only 1 for MasterClient.
        const bool wanted =
            request.receivers == Receivers::All ||
            (request.receivers == Receivers::Others && number != sender.actor.number) ||
            (request.receivers == Receivers::MasterClient && number == master_);
        if (!wanted) continue;
        // An unreliable event may be dropped, and send does not store it for a kept seat; a
        // reliable one is stored.
        send(member, frame, !request.reliable, true);
        ++delivered;
    }
    context_.counters.eventsDelivered.add(delivered);
}

void Room::instantiate(const Member& sender, const msg::Instantiate& request) {
    if (objects_.size() >= context_.options.maxObjectsPerRoom) {
        return fail(sender, Operation::Instantiate, ErrorCode::InvalidRequest,
                    "Too many network objects in the room");
    }
    // The last check, because a successful resize has already counted the bytes; a refusal after
    // it would leave them counted.
    if (!resize(bytes_ + objectBytes(request.templateName))) {
        return fail(sender, Operation::Instantiate, ErrorCode::InvalidRequest,
                    "Room state beyond its byte budget");
    }
    msg::Object object{nextViewId_++, sender.actor.number, request.templateName, request.position,
                       request.rotation};
    objects_.push_back(object);
    // The sender is included, and learns from this the view id the room gave its object.
    broadcast(msg::ObjectInstantiated{std::move(object)});
}

void Room::remoteCall(const Member& sender, const msg::RemoteCall& request) {
    // Objects go away with their owner or the scene, so a call may name one that no longer exists;
    // it is refused and not passed on.
    const bool known = std::any_of(objects_.begin(), objects_.end(), [&](const msg::Object& o) {
        return o.viewId == request.viewId;
    });
    if (!known) {
        return fail(sender, Operation::RemoteCall, ErrorCode::InvalidRequest,
                    "No network object " + std::to_string(request.viewId));
    }
    broadcast(
        msg::RemoteCallReceived{sender.actor.number, request.viewId, request.method, request.args});
}

void Room::setProperties(const Member& sender, const msg::SetRoomProperties& request) {
    if (!requireMaster(sender, Operation::SetProperties)) return;
    // Merged into a copy, so that a refusal below leaves the room's properties untouched.
    Properties merged = properties_;
    for (const auto& [key, value] : request.properties) merged[key] = value;
    if (merged.size() > kMaxProperties) {
        return fail(sender, Operation::SetProperties, ErrorCode::InvalidRequest,
                    "Too many room properties");
    }
    if (request.properties.contains("")) {
        return fail(sender, Operation::SetProperties, ErrorCode::InvalidRequest,
                    "Property keys may not be empty");
    }
    // Swaps the old properties' share for the new one: with 500 bytes counted, 200 of them
    // properties that grow to 260, the new total is 560. It comes after the other checks because
    // success commits the count.
    if (!resize(bytes_ - propertyBytes(properties_) + propertyBytes(merged))) {
        return fail(sender, Operation::SetProperties, ErrorCode::InvalidRequest,
                    "Room state beyond its byte budget");
    }
    properties_ = std::move(merged);
    publishListing();
    broadcast(msg::RoomUpdated{isOpen_, isVisible_, request.properties});
}

void Room::setFlags(const Member& sender, const msg::SetRoomFlags& request) {
    if (!requireMaster(sender, Operation::SetProperties)) return;
    // Closing the room stops joins by name and random ones; hiding it stops only the random ones.
    isOpen_ = request.isOpen;
    isVisible_ = request.isVisible;
    publishListing();
    broadcast(msg::RoomUpdated{isOpen_, isVisible_, {}});
}

void Room::loadScene(const Member& sender, const msg::LoadScene& request) {
    if (!requireMaster(sender, Operation::LoadScene)) return;
    // A second load is the next match in this room: a draining relay may not see it end.
    if (context_.draining && !scene_.empty())
        return fail(sender, Operation::LoadScene, ErrorCode::Unavailable, kNoRematch);
    // Network objects belong to the scene they were made in.
    std::vector<int32_t> all;
    for (const msg::Object& object : objects_) all.push_back(object.viewId);
    // Sent before the scene change, so clients drop the old objects first.
    destroyObjects(std::move(all));
    scene_ = request.name;
    broadcast(msg::SceneChanged{scene_}, sender.actor.number);
}

// On refusal the sender has already been answered, so callers simply return.
bool Room::requireMaster(const Member& sender, Operation operation) {
    if (sender.actor.number == master_) return true;
    fail(sender, operation, ErrorCode::NotAllowed, "Only the master client may change the room");
    return false;
}

void Room::fail(const Member& member, Operation operation, ErrorCode code, std::string message) {
    context_.counters.refuse(code);
    // Logged first, as the message is moved into the frame below.
    context_.logOften("room refusal", "relay: room " + name_ + " refused actor " +
                                          std::to_string(member.actor.number) + ": " + message);
    SharedFrame frame =
        makeFrame(msg::OperationFailed{operation, code, std::move(message)}, context_.options.log);
    if (frame && member.connection) member.connection->deliver(std::move(frame), false);
}

// A kept seat collects the events and calls (`replayed`) it would have been sent, within the
// bound a slow reader has; the rejoin's snapshot brings the room's state. A seat that missed
// more is given away at the next sweep, as the rejoin could not catch up.
void Room::send(Member& member, const SharedFrame& frame, bool droppable, bool replayed) {
    if (member.connection) return member.connection->deliver(frame, droppable);
    // Left out are frames that may be lost, changes the snapshot will show anyway, and anything
    // for a seat that has already missed too much.
    if (droppable || !replayed || member.keptUntil == Clock::time_point::min()) return;
    member.missedBytes += frame->size();
    if (member.missedBytes > context_.options.maxQueuedBytes) {
        member.missed.clear();
        // The minimum time makes the seat due at the next check and stops further frames from
        // being stored.
        member.keptUntil = Clock::time_point::min();
        return;
    }
    member.missed.push_back(frame);
}

void Room::destroyObjects(std::vector<int32_t> viewIds) {
    if (viewIds.empty()) return;
    size_t freed = 0;
    std::erase_if(objects_, [&](const msg::Object& o) {
        const bool gone = std::find(viewIds.begin(), viewIds.end(), o.viewId) != viewIds.end();
        // The predicate runs once for each object, so each one's bytes are freed once.
        if (gone) freed += objectBytes(o.templateName);
        return gone;
    });
    // The result can be ignored, since shrinking always succeeds.
    resize(bytes_ - freed);
    broadcast(msg::ObjectsDestroyed{std::move(viewIds)});
}

msg::JoinedRoom Room::snapshot(int32_t localActor, bool created) const {
    msg::JoinedRoom joined{created,    name_,   isOpen_, isVisible_, maxPlayers_, properties_,
                           localActor, master_, {},      objects_,   scene_};
    // Members whose seats are being kept are listed too.
    for (const auto& [number, member] : members_) joined.actors.push_back(member.actor);
    return joined;
}

void Room::broadcast(const Message& message, int32_t except) {
    SharedFrame frame = makeFrame(message, context_.options.log);
    if (!frame) return;
    // Only remote calls are stored for kept seats here; raiseEvent sends its frames itself, and
    // the other changes are part of the snapshot.
    const bool replayed = std::holds_alternative<msg::RemoteCallReceived>(message);
    for (auto& [number, member] : members_) {
        if (number != except) send(member, frame, false, replayed);
    }
}

// Call this after changing the flags or properties: the lobby decides joins from its own copy,
// which is stale until then.
void Room::publishListing() {
    lobby_->publish(name_, isOpen_, isVisible_, listedProperties());
}

}  // namespace relay::detail
