// Matchmaking directory of one application version: which rooms exist and who may still enter.
#pragma once

#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "relay/server/context.h"

namespace relay::detail {

class Room;

// What matchmaking may see of a room. Kept here, under the lobby's lock, so that a join
// decision and the seat it takes are one step; the room itself is touched only on its loop.
struct RoomListing {
    bool isOpen = true;
    bool isVisible = true;
    uint8_t maxPlayers = 0;      // 0: no limit
    int seats = 0;               // players in the room plus joins on their way
    Properties lobbyProperties;  // the listed subset of the room's properties
};

// Shared by its connections and rooms; freed with the last of them.
class Lobby : public std::enable_shared_from_this<Lobby> {
public:
    using Seat = std::variant<std::shared_ptr<Room>, ErrorCode>;

    Lobby(ServerContext& context, std::string appVersion);

    const std::string& appVersion() const { return appVersion_; }

    // Each of these takes a seat on success; the joiner must enter or give it back.
    // `creator`: the source address whose budget the room's state counts against.
    Seat create(const msg::CreateRoom& request, Loop& loop, const std::string& creator);
    Seat join(const std::string& name);
    Seat joinRandom(const Properties& expected);
    // The room itself, for a member that rejoins the seat it holds there already.
    Seat find(const std::string& name);

    // The failed-join budgets a join by name or a rejoin without a valid token draws on:
    // whether `source` may guess now, and charging it for a guess that failed. The lobby's
    // budget, which a guesser on many addresses shares, holds back only addresses that failed
    // lately, so that others' failures never keep out a friend who has the code.
    bool mayGuess(const std::string& source);
    void failedGuess(const std::string& source);

    // The node drains: its rooms leave the shared lobby.
    void delist();
    // Players seated in open, visible rooms that still have a free seat: waiting for others.
    size_t waitingPlayers();

    void releaseSeat(const std::string& name);
    void publish(const std::string& name, bool isOpen, bool isVisible,
                 const Properties& lobbyProperties);
    // Drops every room; only once the loops have stopped.
    void clear();

private:
    struct Entry {
        std::shared_ptr<Room> room;
        RoomListing listing;
    };
    bool hasSeat(const RoomListing& listing) const;
    std::string freshName();

    ServerContext& context_;
    const std::string appVersion_;
    std::mutex mutex_;
    TokenBucket failedJoins_;
    std::unordered_map<std::string, Entry> rooms_;
    std::vector<std::string> order_;  // creation order: random joins fill the oldest room first
    std::mt19937_64 random_{std::random_device{}()};
};

}  // namespace relay::detail
