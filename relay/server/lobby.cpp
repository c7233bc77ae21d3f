/*
 * Hands out and takes back seats in the rooms of one application version, working from the
 * listings it holds rather than from the rooms, which belong to their loops. One mutex guards the
 * map of rooms, their creation order, the name generator and the failed-join budget, so a check
 * and the seat it takes cannot be split by another thread. A room reports changes through publish
 * and departures through releaseSeat; the release of the last seat drops the room. When a shared
 * matchmaking is configured, it is told of both.
 */
#include "relay/server/lobby.h"

#include <algorithm>
#include <cstdio>

#include "relay/server/room.h"

namespace relay::detail {

Lobby::Lobby(ServerContext& context, std::string appVersion)
    : context_(context),
      appVersion_(std::move(appVersion)),
      failedJoins_(context.options.lobbyFailedJoinsPerSecond, context.options.lobbyFailedJoinBurst,
                   context.now()) {}

bool Lobby::hasSeat(const RoomListing& listing) const {
    const int cap = context_.options.maxRoomMembers;
    // The smaller limit wins: with a cap of 16, a room asking for 4 gets 4, one asking for 200
    // gets 16, and one asking for 0 (no limit of its own) gets 16.
    const int wanted = listing.maxPlayers == 0 ? cap : std::min<int>(listing.maxPlayers, cap);
    return listing.seats < wanted;
}

// The caller holds mutex_, which covers both rooms_ and random_. A name is "room-" and 16 hex
// digits, 21 characters and a terminator, so it fits the buffer.
std::string Lobby::freshName() {
    for (;;) {
        char name[24];
        std::snprintf(name, sizeof name, "room-%016llx",
                      static_cast<unsigned long long>(random_()));
        if (!rooms_.contains(name)) return name;
    }
}

Lobby::Seat Lobby::create(const msg::CreateRoom& request, Loop& loop, const std::string& creator) {
    std::lock_guard lock(mutex_);
    std::string name = request.name.empty() ? freshName() : request.name;
    if (rooms_.contains(name)) return ErrorCode::NameTaken;
    auto room = std::make_shared<Room>(context_, shared_from_this(), loop, name, request, creator);
    RoomListing listing{request.isOpen, request.isVisible, request.maxPlayers, 1,
                        room->listedProperties()};
    // The map copies the name here; only then is it moved into order_. Both containers must hold
    // the same names.
    rooms_.emplace(name, Entry{room, std::move(listing)});
    order_.push_back(std::move(name));
    return room;
}

Lobby::Seat Lobby::join(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto found = rooms_.find(name);
    if (found == rooms_.end()) return ErrorCode::NoSuchRoom;
    RoomListing& listing = found->second.listing;
    if (!listing.isOpen) return ErrorCode::RoomClosed;
    if (!hasSeat(listing)) return ErrorCode::RoomFull;
    // Counted before the joiner reaches the room's loop: of two joins racing for the last seat,
    // the second finds the room full.
    ++listing.seats;
    return found->second.room;
}

Lobby::Seat Lobby::joinRandom(const Properties& expected) {
    std::lock_guard lock(mutex_);
    for (const std::string& name : order_) {
        // Cannot throw, as names enter and leave order_ and rooms_ under the same lock.
        Entry& entry = rooms_.at(name);
        RoomListing& listing = entry.listing;
        if (!listing.isOpen || !listing.isVisible || !hasSeat(listing)) continue;
        // An empty filter matches any room; otherwise each expected key must be listed with an
        // equal value.
        const bool matches = std::all_of(expected.begin(), expected.end(), [&](const auto& kv) {
            auto listed = listing.lobbyProperties.find(kv.first);
            return listed != listing.lobbyProperties.end() && listed->second == kv.second;
        });
        if (!matches) continue;
        ++listing.seats;
        return entry.room;
    }
    return ErrorCode::NoMatchingRoom;
}

// Checks neither flags nor free seats and leaves the count alone, since the seat of a rejoining
// member is still counted.
Lobby::Seat Lobby::find(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto found = rooms_.find(name);
    if (found == rooms_.end()) return ErrorCode::NoSuchRoom;
    return found->second.room;
}

bool Lobby::mayGuess(const std::string& source) {
    const ServerContext::JoinRecord record = context_.joinRecord(source);
    // The shared budget is consulted only for a source on record as Failed; Clean passes at once
    // and any other record is turned away.
    if (record != ServerContext::JoinRecord::Failed)
        return record == ServerContext::JoinRecord::Clean;
    std::lock_guard lock(mutex_);
    return !failedJoins_.empty(context_.now());
}

void Lobby::failedGuess(const std::string& source) {
    context_.failedJoin(source);
    std::lock_guard lock(mutex_);
    failedJoins_.take(context_.now());
}

void Lobby::releaseSeat(const std::string& name) {
    std::shared_ptr<Room> dropped;  // let go after the lock: it may hold the last reference here
    std::lock_guard lock(mutex_);
    auto found = rooms_.find(name);
    if (found == rooms_.end()) return;
    // A member leaving while a joiner is on the way takes the count from 2 to 1, and the room
    // stays; from 1 to 0 it goes.
    const bool removed = --found->second.listing.seats <= 0;
    if (Matchmaking* shared = context_.options.matchmaking.get())
        shared->seatReleased(appVersion_, name, removed);
    if (!removed) return;
    dropped = std::move(found->second.room);
    rooms_.erase(found);
    order_.erase(std::find(order_.begin(), order_.end(), name));
}

void Lobby::publish(const std::string& name, bool isOpen, bool isVisible,
                    const Properties& lobbyProperties) {
    std::lock_guard lock(mutex_);
    auto found = rooms_.find(name);
    if (found == rooms_.end()) return;
    RoomListing& listing = found->second.listing;
    listing.isOpen = isOpen;
    listing.isVisible = isVisible;
    listing.lobbyProperties = lobbyProperties;
    // While the node drains, the shared listing is sent as closed whatever the room says, so a
    // later change cannot undo delist. The local listing keeps the real flag.
    if (Matchmaking* shared = context_.options.matchmaking.get())
        shared->listingChanged(appVersion_, name, isOpen && !context_.draining, isVisible,
                               lobbyProperties);
}

// Random joins anywhere in the cluster pass this node's rooms by from now on; those already
// seated play on.
void Lobby::delist() {
    Matchmaking* shared = context_.options.matchmaking.get();
    if (!shared) return;
    std::lock_guard lock(mutex_);
    for (const auto& [name, entry] : rooms_) {
        const RoomListing& listing = entry.listing;
        shared->listingChanged(appVersion_, name, false, listing.isVisible,
                               listing.lobbyProperties);
    }
}

void Lobby::clear() {
    // Declared before the lock, so the rooms are destroyed after it is released. Lobby and rooms
    // hold shared pointers to each other, and emptying the map breaks that cycle.
    std::unordered_map<std::string, Entry> dropped;
    std::lock_guard lock(mutex_);
    for (auto& [name, entry] : rooms_) entry.room->clear();
    dropped.swap(rooms_);
    order_.clear();
}

size_t Lobby::waitingPlayers() {
    std::lock_guard lock(mutex_);
    size_t waiting = 0;
    for (const auto& [name, entry] : rooms_) {
        const RoomListing& listing = entry.listing;
        // A room with 3 of 4 seats taken adds 3; a full, closed or hidden one adds nothing. Joins
        // on their way count too.
        if (listing.isOpen && listing.isVisible && hasSeat(listing)) waiting += listing.seats;
    }
    return waiting;
}

}  // namespace relay::detail
