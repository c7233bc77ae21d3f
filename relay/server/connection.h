// One client connection: reads and checks its frames, applies lobby requests, hands room
// requests to its room and queues outgoing frames. It lives on one loop at a time and moves to
// its room's loop on entering a room; the functions marked thread-safe may be called from any
// loop.
#pragma once

#include <memory>
#include <string>

#include "relay/server/context.h"
#include "relay/server/lobby.h"

namespace relay::detail {

class Room;

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(ServerContext& context, Loop& loop, asio::ip::tcp::socket socket);

    void start();
    // Closes at once, logging why. Own loop only.
    void close(const std::string& reason);
    // Closes when nothing complete has arrived for the idle timeout. Own loop only.
    void closeIfIdle(Clock::time_point now);
    // Closes the socket and forgets the room; only once the loops have stopped.
    void abandon();

    // Thread-safe. `droppable` frames are skipped while this reader lags behind.
    void deliver(SharedFrame frame, bool droppable);
    void joined(std::shared_ptr<Room> room, int32_t actor, SharedFrame snapshot);
    void joinFailed(SharedFrame failure);
    void left();

private:
    enum class State { AwaitingHello, Lobby, Joining, InRoom, Leaving, Closed };

    void read();
    void drain();  // handles the complete messages read so far
    void handle(Message message);
    void hello(const msg::Hello& request);
    void createRoom(const msg::CreateRoom& request);
    void joinRoom(const msg::JoinRoom& request);
    void joinRandomRoom(const msg::JoinRandomRoom& request);
    void leaveRoom();
    void setPlayerProperties(const msg::SetPlayerProperties& request);
    void toRoom(Message message);
    void takeSeat(Lobby::Seat seat, Operation operation);
    void enterRoom();
    void handOver();  // to the room's loop, once no read or wait is under way
    bool mayJoin(Operation operation);

    void send(const Message& message);
    void refuse(Operation operation, ErrorCode code, std::string message);
    void enqueue(SharedFrame frame, bool droppable);
    void flush();

    ServerContext& context_;
    Loop* loop_;
    asio::ip::tcp::socket socket_;
    std::string peer_;
    State state_ = State::AwaitingHello;
    FrameReader reader_;
    Clock::time_point lastHeard_ = Clock::now();

    Lobby* lobby_ = nullptr;
    msg::Actor identity_;  // nick name and properties carried into the next room
    std::shared_ptr<Room> room_;
    int32_t actor_ = 0;
    std::shared_ptr<Room> joining_;  // holds a seat there until entered
    Operation joiningBy_ = Operation::JoinRoom;
    bool moving_ = false;

    TokenBucket messages_;
    TokenBucket failedJoins_;
    bool throttled_ = false;  // logs a flood once, not every dropped message

    Outbox outbox_;
    bool waitingToWrite_ = false;  // the socket was full; an async wait is under way
};

}  // namespace relay::detail
