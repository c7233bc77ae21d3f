// Matchmaking shared with other relay nodes (a cluster). A server given one asks it where each
// join or create goes and tells it how its rooms change; without one, its own lobby decides.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <variant>

#include "relay/protocol/protocol.h"

namespace relay {

namespace placement {
// A seat in the room `room` of this server, already counted; `create`: the room is to be made.
struct Here {
    std::string room;
    bool create = false;
};
// The room lives on another node: the client goes there and shows the ticket.
struct Elsewhere {
    std::string address;
    std::string ticket;
    std::chrono::milliseconds lifetime{0};  // how long the ticket reserves its seat
};
struct Refused {
    ErrorCode code = ErrorCode::Unavailable;
    std::string message;
};
// What a ticket shown here stands for: a seat counted in `room`, asked for by `operation`.
struct Ticketed {
    std::string room;
    Operation operation = Operation::JoinRoom;
};
}  // namespace placement

using Placement = std::variant<placement::Here, placement::Elsewhere, placement::Refused>;
using Redemption = std::variant<placement::Ticketed, placement::Refused>;

struct PlacementRequest {
    std::string appVersion;
    std::variant<msg::CreateRoom, msg::JoinRoom, msg::JoinRandomRoom> request;
    Properties listed;              // a create's lobby-visible properties
    uint8_t capacity = 0;           // a create's seats, the server's cap applied
    bool followsRedirects = false;  // false: only rooms of this server will do
    // The ticket of this connection's last redirect: a client follows one redirect at a time,
    // so asking again gives its seat back. Empty: none.
    std::string abandonedTicket = {};
};

// Called from the server's loop threads; nothing here may block them, so answers come through
// `done`, once, on any thread.
class Matchmaking {
public:
    virtual ~Matchmaking() = default;

    virtual void place(PlacementRequest request, std::function<void(Placement)> done) = 0;
    virtual void redeem(std::string appVersion, std::string ticket,
                        std::function<void(Redemption)> done) = 0;

    // Room life on this server: a counted seat given back (`removed`: the room is gone with
    // it), and the listing a random join filters on.
    virtual void seatReleased(const std::string& appVersion, const std::string& room,
                              bool removed) = 0;
    virtual void listingChanged(const std::string& appVersion, const std::string& room, bool isOpen,
                                bool isVisible, const Properties& listed) = 0;

    // False while this server cannot place anyone for good (another node took its place in
    // the cluster): new connections are then refused, so that clients go to another node
    // rather than fail at matchmaking. Thread-safe.
    virtual bool takesClients() const { return true; }
};

}  // namespace relay
