// One client connection: reads and checks its frames, applies lobby requests, hands room
// requests to its room and queues outgoing frames. It lives on one loop at a time and moves to
// its room's loop on making or entering a room; the functions marked thread-safe may be called
// from any loop.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "relay/server/context.h"
#include "relay/server/lobby.h"

namespace relay::detail {

class Room;

class Connection : public std::enable_shared_from_this<Connection> {
public:
    // `source` is the peer's address, already admitted by the context.
    Connection(ServerContext& context, Loop& loop, asio::ip::tcp::socket socket,
               std::string source);
    ~Connection();

    void start();
    // Closes at once, logging why. `broken`: the peer went away without leaving (it stopped
    // answering, the connection failed), so a room keeps its seat when it can rejoin. Own loop
    // only.
    void close(const std::string& reason, bool broken = false);
    // Whether nothing complete has arrived for the idle timeout, and closes then. Own loop
    // only.
    bool isIdle(Clock::time_point now) const;
    void closeIfIdle(Clock::time_point now);
    // Closes the socket and forgets the room; only once the loops have stopped.
    void abandon();
    // Writes what the loop turn queued. Own loop only.
    void flush();

    // Whether the client rejoins a lost seat. Fixed before it enters a room; thread-safe.
    bool keepsSeats() const { return keepsSeats_; }
    // The peer's address, the key of its per-address limits. Thread-safe.
    const std::string& source() const { return source_; }
    // Thread-safe. `droppable` frames are skipped while this reader lags behind.
    void deliver(SharedFrame frame, bool droppable);
    void joined(std::shared_ptr<Room> room, int32_t actor, std::vector<SharedFrame> frames);
    void joinFailed(SharedFrame failure);
    void left();
    // Closes without touching the room: a rejoin has taken the seat over.
    void dismiss(std::string reason);

private:
    enum class State { AwaitingHello, Lobby, Joining, InRoom, Leaving, Closed };

    void setState(State state);
    void read();
    void received();  // reads what the socket has into the loop's buffer
    // Takes what was read; false when reading stops here (see handleMessages).
    bool take(std::span<const uint8_t> bytes);
    // Handles the complete messages read so far; false when reading stops there (closed, or
    // moving to another loop).
    bool handleMessages();
    void handle(Message message);
    void hello(const msg::Hello& request);
    std::string createProblem(const msg::CreateRoom& request);
    void createRoom(msg::CreateRoom request);
    void joinRoom(const msg::JoinRoom& request);
    // The failed-join budgets a join by name or a rejoin draws on: whether it may try (refused
    // when not), and charging one that failed.
    bool mayGuess(Operation operation);
    void failedGuess();
    bool followsRedirects();
    void joinRandomRoom(const msg::JoinRandomRoom& request);
    void rejoin(const msg::Rejoin& request);
    // Matchmaking shared with other nodes decides; its answer comes back on this loop.
    void place(PlacementRequest request, Operation operation);
    void placed(const Placement& placement, Lobby::Seat seat, Operation operation);
    void answer(const Placement& placement, Lobby::Seat seat, Operation operation);
    void joinWithTicket(const msg::JoinWithTicket& request);
    void redeemed(const Redemption& redemption, Lobby::Seat seat);
    // Reading stops while the cluster decides; this goes on once it has.
    void resume();
    // A seat the shared matchmaking counted here but the local lobby did not give.
    void seatNotTaken(const std::string& room, ErrorCode code, bool created);
    void leaveRoom();
    void setNickName(msg::SetNickName request);
    void setPlayerProperties(const msg::SetPlayerProperties& request);
    bool changeIdentity(const std::string& nickName, Properties properties);
    size_t identityBytes() const;
    void roomRequest(Message message);
    void toRoom(Message message);
    void takeSeat(Lobby::Seat seat, Operation operation);
    void enterRoom();
    // Moves to `loop`, reading no further until there; `arrived` goes on there.
    void moveTo(Loop& loop);
    void arrived();
    void handOver();       // to movingTo_, once no read or write is under way
    void handOverIfDue();  // after a write, when a move waits for it
    bool mayJoin(Operation operation);

    void send(const Message& message);
    void refuse(Operation operation, ErrorCode code, std::string message);
    void enqueue(SharedFrame frame, bool droppable);
    asio::error_code writeQueued();
    void waitToWrite();

    ServerContext& context_;
    Loop* loop_;
    asio::ip::tcp::socket socket_;
    std::string source_;  // the peer's address, the key of its per-address limits
    std::string peer_;
    State state_ = State::AwaitingHello;
    FrameReader reader_;
    // What the reactor reads into while the connection waits for input: room for the usual
    // message or two, so that a quiet connection costs little; more is read at once into the
    // loop's buffer.
    std::array<uint8_t, 512> inbox_;
    Clock::time_point lastHeard_;

    std::shared_ptr<Lobby> lobby_;
    bool keepsSeats_ = false;
    bool followsRedirects_ = false;
    msg::Actor identity_;  // nick name and properties carried into the next room
    std::shared_ptr<Room> room_;
    int32_t actor_ = 0;
    std::shared_ptr<Room> joining_;  // holds a seat there until entered
    Operation joiningBy_ = Operation::JoinRoom;
    msg::Rejoin claim_;  // the seat a rejoin asks for
    // A room to make once moved to the loop chosen for it, so that the creator is in the room
    // before anyone can join.
    std::optional<msg::CreateRoom> creating_;
    Loop* movingTo_ = nullptr;
    bool moving_ = false;
    bool placing_ = false;      // waiting for the shared matchmaking's answer
    bool ticketTaken_ = false;  // the placement under way holds one of the address's tickets
    std::string ticket_;        // of the last redirect, while its seat may be reserved

    TokenBucket messages_;
    bool throttled_ = false;  // logs a flood once, not every dropped message

    Outbox outbox_;
    bool flushQueued_ = false;     // listed in the loop's toFlush
    bool waitingToWrite_ = false;  // the socket was full; an async wait is under way
};

}  // namespace relay::detail
