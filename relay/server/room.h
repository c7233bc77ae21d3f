// One room: its members, properties, cached network objects and scene. Pinned to one loop;
// every member function except the constructor and listedProperties runs on that loop.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "relay/server/context.h"

namespace relay::detail {

class Room : public std::enable_shared_from_this<Room> {
public:
    // `creator`: the source address whose budget the room's state counts against.
    Room(ServerContext& context, std::shared_ptr<Lobby> lobby, Loop& loop, std::string name,
         const msg::CreateRoom& options, std::string creator);
    ~Room();

    Loop& loop() { return loop_; }
    const std::string& name() const { return name_; }
    Properties listedProperties() const;

    // Seats a connection that holds a seat from the lobby. `operation` names the request that
    // brought it, for the failure answer when the room cannot take it.
    void enter(std::shared_ptr<Connection> connection, msg::Actor identity, Operation operation);
    // Seats again a member whose connection broke, on a new connection that shows the seat's
    // token; the old connection, when the room has not yet seen it break, is let go. Without
    // the token of a seat this room gave, the answer is the one for a room that does not exist.
    void rejoin(std::shared_ptr<Connection> connection, int32_t actor, const std::string& token);
    // Removes a member and gives its seat back; `confirm` answers a LeaveRoom request. Ignored
    // unless `from` is the member's connection (a rejoin may have replaced it).
    void leave(int32_t actor, bool confirm, const Connection* from);
    // The member's connection broke: its seat is kept for a while for a rejoin.
    void lose(int32_t actor, const Connection* from);
    // Gives away the kept seats whose time is up; false once none is kept. For the loop's
    // sweep, which lists the rooms keeping seats.
    bool expireSeats(Clock::time_point now);
    // A room request from a member, already rate-limited by its connection.
    void handle(int32_t actor, const Connection* from, Message message);
    // Drops the members without telling them; only once the loops have stopped.
    void clear();

private:
    struct Member {
        std::shared_ptr<Connection> connection;  // null while the seat is kept
        msg::Actor actor;
        std::string token;  // claims the seat back; empty for clients that cannot rejoin
        Clock::time_point keptUntil;
        std::vector<SharedFrame> missed;  // reliable frames sent while away, for the rejoin
        size_t missedBytes = 0;
    };

    bool giveAwayDueSeats(Clock::time_point now);
    msg::OperationFailed refuseRejoin(bool holder, const std::string& source);
    void expireAtDeadline();
    // Whether the room's state may grow from `bytes_` to `bytes`, within its own and its
    // creator's budgets; counts the change when it may.
    bool resize(size_t bytes);
    void updatePlayer(Member& member, const msg::SetNickName& request);
    void updatePlayer(Member& member, const msg::SetPlayerProperties& request);
    void raiseEvent(const Member& sender, const msg::RaiseEvent& request);
    void instantiate(const Member& sender, const msg::Instantiate& request);
    void remoteCall(const Member& sender, const msg::RemoteCall& request);
    void setProperties(const Member& sender, const msg::SetRoomProperties& request);
    void setFlags(const Member& sender, const msg::SetRoomFlags& request);
    void loadScene(const Member& sender, const msg::LoadScene& request);

    Member* member(int32_t actor, const Connection* from);
    bool seat(Member& member, const std::shared_ptr<Connection>& connection, bool created);
    void remove(int32_t actor);
    void send(Member& member, const SharedFrame& frame, bool droppable, bool replayed);
    bool requireMaster(const Member& sender, Operation operation);
    void fail(const Member& member, Operation operation, ErrorCode code, std::string message);
    void destroyObjects(std::vector<int32_t> viewIds);
    msg::JoinedRoom snapshot(int32_t localActor, bool created) const;
    void broadcast(const Message& message, int32_t except = 0);
    void publishListing();

    ServerContext& context_;
    std::shared_ptr<Lobby> lobby_;
    Loop& loop_;
    std::shared_ptr<std::atomic<int>> roomsOfLoop_;  // counts this room while it exists
    const std::string name_;
    bool isOpen_;
    bool isVisible_;
    const uint8_t maxPlayers_;
    Properties properties_;
    const Strings lobbyKeys_;
    const std::string creator_;
    size_t bytes_ = 0;  // properties and objects, counted against the creator's address
    // Tokens of seats given away, so that their holders hear the seat expired while anyone
    // else hears of no such room. Bounded: the oldest go first.
    std::map<int32_t, std::string> givenAway_;
    std::map<int32_t, Member> members_;  // by actor number: the first one is the oldest member
    int32_t nextActor_ = 1;
    int32_t master_ = 0;
    std::vector<msg::Object> objects_;  // instantiated since the last scene load, for late joiners
    int32_t nextViewId_ = 1;
    std::string scene_;
    bool keepingSeats_ = false;  // listed in the loop's keepingSeats
};

}  // namespace relay::detail
