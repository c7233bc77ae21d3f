// Wire format shared by the relay server and its clients: messages, hard bounds, frame codec.
//
// A frame is a 4-byte big-endian body length followed by the body: the protocol version byte,
// the message tag and the message's fields. Every bound below is checked both when encoding and
// when decoding, so a peer never produces a frame that the other side refuses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

namespace relay {

inline constexpr uint8_t kProtocolVersion = 1;
inline constexpr size_t kFrameHeaderBytes = 4;
inline constexpr size_t kMaxFrameBytes = 64 * 1024;  // body bytes, after the length prefix
inline constexpr size_t kMaxStringBytes = 8 * 1024;
inline constexpr size_t kMaxListItems = 256;  // strings in a payload, players, objects
inline constexpr size_t kMaxProperties = 64;  // keys in one property set
// A player's nick name and custom properties together, keys and values counted, so that a
// connection cannot park megabytes of properties on the server.
inline constexpr size_t kMaxPlayerBytes = 16 * 1024;
// Event codes from here on belong to the service itself; clients may not raise them.
inline constexpr uint8_t kFirstReservedEventCode = 200;

using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;
// Custom properties of rooms and players. Values are text and compared as text.
using Properties = std::map<std::string, std::string>;

enum class Receivers : uint8_t { All, Others, MasterClient };

// The request an OperationFailed answers.
enum class Operation : uint8_t {
    CreateRoom,
    JoinRoom,
    JoinRandomRoom,
    LeaveRoom,
    SetProperties,
    RaiseEvent,
    Instantiate,
    RemoteCall,
    LoadScene,
    Rejoin,
};

enum class ErrorCode : uint16_t {
    NoMatchingRoom = 1,
    NoSuchRoom = 2,
    RoomFull = 3,
    RoomClosed = 4,
    NameTaken = 5,
    TooManyAttempts = 6,
    NotAllowed = 7,  // e.g. room changes by someone who is not the master client
    InvalidRequest = 8,
    SeatExpired = 9,   // a rejoin came after the room gave the seat away
    Unavailable = 10,  // matchmaking shared with other relays cannot be reached right now
    // Never on the wire: the client's own answer when the node holding the room it was sent to
    // cannot be reached. The search can go on in a room of its own.
    Unreachable = 11,
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    static auto tie(auto& v) { return std::tie(v.x, v.y, v.z); }
    bool operator==(const Vec3&) const = default;
};

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    static auto tie(auto& q) { return std::tie(q.x, q.y, q.z, q.w); }
    bool operator==(const Quat&) const = default;
};

// Messages. Each lists its fields once in `tie`, which drives both directions of the codec.
namespace msg {

struct Actor {
    int32_t number = 0;
    std::string nickName;
    Properties properties;
    static auto tie(auto& m) { return std::tie(m.number, m.nickName, m.properties); }
    bool operator==(const Actor&) const = default;
};

struct Object {
    int32_t viewId = 0;
    int32_t owner = 0;
    std::string templateName;
    Vec3 position;
    Quat rotation;
    static auto tie(auto& m) {
        return std::tie(m.viewId, m.owner, m.templateName, m.position, m.rotation);
    }
    bool operator==(const Object&) const = default;
};

// Client to server.

// Clients of different application versions never see each other's rooms.
struct Hello {
    std::string appVersion;
    static auto tie(auto& m) { return std::tie(m.appVersion); }
    bool operator==(const Hello&) const = default;
};

struct SetNickName {
    std::string nickName;
    static auto tie(auto& m) { return std::tie(m.nickName); }
    bool operator==(const SetNickName&) const = default;
};

// Merged into the sender's properties, before or while in a room.
struct SetPlayerProperties {
    Properties properties;
    static auto tie(auto& m) { return std::tie(m.properties); }
    bool operator==(const SetPlayerProperties&) const = default;
};

struct CreateRoom {
    std::string name;  // empty: the server names the room
    bool isOpen = true;
    bool isVisible = true;
    uint8_t maxPlayers = 0;  // 0: no limit
    Properties properties;
    Strings lobbyProperties;  // keys that random joins may filter on
    static auto tie(auto& m) {
        return std::tie(m.name, m.isOpen, m.isVisible, m.maxPlayers, m.properties,
                        m.lobbyProperties);
    }
    bool operator==(const CreateRoom&) const = default;
};

struct JoinRoom {
    std::string name;
    static auto tie(auto& m) { return std::tie(m.name); }
    bool operator==(const JoinRoom&) const = default;
};

struct JoinRandomRoom {
    Properties expected;
    static auto tie(auto& m) { return std::tie(m.expected); }
    bool operator==(const JoinRandomRoom&) const = default;
};

struct LeaveRoom {
    static auto tie(auto&) { return std::tie(); }
    bool operator==(const LeaveRoom&) const = default;
};

struct SetRoomProperties {
    Properties properties;
    static auto tie(auto& m) { return std::tie(m.properties); }
    bool operator==(const SetRoomProperties&) const = default;
};

struct SetRoomFlags {
    bool isOpen = true;
    bool isVisible = true;
    static auto tie(auto& m) { return std::tie(m.isOpen, m.isVisible); }
    bool operator==(const SetRoomFlags&) const = default;
};

struct RaiseEvent {
    uint8_t code = 0;
    Receivers receivers = Receivers::All;
    bool reliable = true;  // unreliable events may be dropped for a receiver that lags behind
    Strings payload;
    static auto tie(auto& m) { return std::tie(m.code, m.receivers, m.reliable, m.payload); }
    bool operator==(const RaiseEvent&) const = default;
};

struct Instantiate {
    std::string templateName;
    Vec3 position;
    Quat rotation;
    static auto tie(auto& m) { return std::tie(m.templateName, m.position, m.rotation); }
    bool operator==(const Instantiate&) const = default;
};

struct RemoteCall {
    int32_t viewId = 0;
    std::string method;
    Strings args;
    static auto tie(auto& m) { return std::tie(m.viewId, m.method, m.args); }
    bool operator==(const RemoteCall&) const = default;
};

struct LoadScene {
    std::string name;
    static auto tie(auto& m) { return std::tie(m.name); }
    bool operator==(const LoadScene&) const = default;
};

struct Ping {
    static auto tie(auto&) { return std::tie(); }
    bool operator==(const Ping&) const = default;
};

// Server to client.

struct Welcome {
    static auto tie(auto&) { return std::tie(); }
    bool operator==(const Welcome&) const = default;
};

struct OperationFailed {
    Operation operation = Operation::CreateRoom;
    ErrorCode code = ErrorCode::InvalidRequest;
    std::string message;
    static auto tie(auto& m) { return std::tie(m.operation, m.code, m.message); }
    bool operator==(const OperationFailed&) const = default;
};

// Everything a client needs to take part in a room, including what happened before it came.
struct JoinedRoom {
    bool created = false;
    std::string name;
    bool isOpen = true;
    bool isVisible = true;
    uint8_t maxPlayers = 0;
    Properties properties;
    int32_t localActor = 0;
    int32_t masterActor = 0;
    std::vector<Actor> actors;
    std::vector<Object> objects;
    std::string scene;  // the master's last loaded scene, empty when none
    static auto tie(auto& m) {
        return std::tie(m.created, m.name, m.isOpen, m.isVisible, m.maxPlayers, m.properties,
                        m.localActor, m.masterActor, m.actors, m.objects, m.scene);
    }
    bool operator==(const JoinedRoom&) const = default;
};

struct LeftRoom {
    static auto tie(auto&) { return std::tie(); }
    bool operator==(const LeftRoom&) const = default;
};

struct PlayerEntered {
    Actor actor;
    static auto tie(auto& m) { return std::tie(m.actor); }
    bool operator==(const PlayerEntered&) const = default;
};

struct PlayerLeft {
    int32_t actor = 0;
    static auto tie(auto& m) { return std::tie(m.actor); }
    bool operator==(const PlayerLeft&) const = default;
};

struct PlayerUpdated {
    int32_t actor = 0;
    std::string nickName;
    Properties changed;
    static auto tie(auto& m) { return std::tie(m.actor, m.nickName, m.changed); }
    bool operator==(const PlayerUpdated&) const = default;
};

struct RoomUpdated {
    bool isOpen = true;
    bool isVisible = true;
    Properties changed;
    static auto tie(auto& m) { return std::tie(m.isOpen, m.isVisible, m.changed); }
    bool operator==(const RoomUpdated&) const = default;
};

struct MasterChanged {
    int32_t actor = 0;
    static auto tie(auto& m) { return std::tie(m.actor); }
    bool operator==(const MasterChanged&) const = default;
};

// `sender` is stamped by the server, never taken from the raising client.
struct EventReceived {
    int32_t sender = 0;
    uint8_t code = 0;
    Strings payload;
    static auto tie(auto& m) { return std::tie(m.sender, m.code, m.payload); }
    bool operator==(const EventReceived&) const = default;
};

struct ObjectInstantiated {
    Object object;
    static auto tie(auto& m) { return std::tie(m.object); }
    bool operator==(const ObjectInstantiated&) const = default;
};

struct ObjectsDestroyed {
    std::vector<int32_t> viewIds;
    static auto tie(auto& m) { return std::tie(m.viewIds); }
    bool operator==(const ObjectsDestroyed&) const = default;
};

struct RemoteCallReceived {
    int32_t sender = 0;
    int32_t viewId = 0;
    std::string method;
    Strings args;
    static auto tie(auto& m) { return std::tie(m.sender, m.viewId, m.method, m.args); }
    bool operator==(const RemoteCallReceived&) const = default;
};

struct SceneChanged {
    std::string name;
    static auto tie(auto& m) { return std::tie(m.name); }
    bool operator==(const SceneChanged&) const = default;
};

struct Pong {
    static auto tie(auto&) { return std::tie(); }
    bool operator==(const Pong&) const = default;
};

// Sent just before the server closes a connection, saying why.
struct Goodbye {
    std::string reason;
    static auto tie(auto& m) { return std::tie(m.reason); }
    bool operator==(const Goodbye&) const = default;
};

// Seat keeping. A client that can rejoin says so after its Hello; the server then keeps the seat
// of a member whose connection breaks (a room member, not one that left) for a while and sends
// the member the token that claims it back. Clients that never say so see none of these.

// Client to server.
struct KeepSeats {
    static auto tie(auto&) { return std::tie(); }
    bool operator==(const KeepSeats&) const = default;
};

// Server to client, after each JoinedRoom of a client that keeps seats.
struct SeatKept {
    std::string room;
    int32_t actor = 0;
    std::string token;
    static auto tie(auto& m) { return std::tie(m.room, m.actor, m.token); }
    bool operator==(const SeatKept&) const = default;
};

// Client to server, on a new connection after Hello and KeepSeats, in place of a join. Answered
// with JoinedRoom (as when the member first came, `created` false) and a SeatKept, followed by
// what the room sent the member while it was away; or OperationFailed with Operation::Rejoin:
// NoSuchRoom when the room is gone, SeatExpired when it gave the seat away.
struct Rejoin {
    std::string room;
    int32_t actor = 0;
    std::string token;
    static auto tie(auto& m) { return std::tie(m.room, m.actor, m.token); }
    bool operator==(const Rejoin&) const = default;
};

// Relay clusters. A client that can follow a redirect says so after its Hello (and KeepSeats);
// a relay that shares its lobby with other nodes then answers a join or create whose room lives
// on another node with Redirect instead of JoinedRoom. Clients that never say so are only ever
// placed in rooms of the node they reached, and see none of these.

// Client to server.
struct FollowRedirects {
    static auto tie(auto&) { return std::tie(); }
    bool operator==(const FollowRedirects&) const = default;
};

// Server to client: the room is on the node at `address` ("HOST:PORT", numeric), which keeps the
// seat for a few seconds for the connection that shows `ticket` there.
struct Redirect {
    std::string address;
    std::string ticket;
    static auto tie(auto& m) { return std::tie(m.address, m.ticket); }
    bool operator==(const Redirect&) const = default;
};

// Client to server, on the new connection after Hello (and KeepSeats, FollowRedirects), in place
// of a join. Answered as the join it completes: JoinedRoom (`created` false), or OperationFailed
// for the operation that was redirected.
struct JoinWithTicket {
    std::string ticket;
    static auto tie(auto& m) { return std::tie(m.ticket); }
    bool operator==(const JoinWithTicket&) const = default;
};

}  // namespace msg

// The wire tag of a message is its index here: append new messages, never reorder.
using Message =
    std::variant<msg::Hello, msg::SetNickName, msg::SetPlayerProperties, msg::CreateRoom,
                 msg::JoinRoom, msg::JoinRandomRoom, msg::LeaveRoom, msg::SetRoomProperties,
                 msg::SetRoomFlags, msg::RaiseEvent, msg::Instantiate, msg::RemoteCall,
                 msg::LoadScene, msg::Ping, msg::Welcome, msg::OperationFailed, msg::JoinedRoom,
                 msg::LeftRoom, msg::PlayerEntered, msg::PlayerLeft, msg::PlayerUpdated,
                 msg::RoomUpdated, msg::MasterChanged, msg::EventReceived, msg::ObjectInstantiated,
                 msg::ObjectsDestroyed, msg::RemoteCallReceived, msg::SceneChanged, msg::Pong,
                 msg::Goodbye, msg::KeepSeats, msg::SeatKept, msg::Rejoin, msg::FollowRedirects,
                 msg::Redirect, msg::JoinWithTicket>;

// What a property set weighs: its keys and values.
inline size_t propertyBytes(const Properties& properties) {
    size_t bytes = 0;
    for (const auto& [key, value] : properties) bytes += key.size() + value.size();
    return bytes;
}

// What a player's identity weighs against kMaxPlayerBytes.
inline size_t playerBytes(const std::string& nickName, const Properties& properties) {
    return nickName.size() + propertyBytes(properties);
}

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF) without control
// characters (C0, DEL, C1): what a name or key another client shows or compares may hold.
bool isCleanText(std::string_view text);

// Lambdas, one per message type, for std::visit over a Message.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;  // for compilers without aggregate deduction (clang 14)

// Outcome of an I/O step: a value, or a readable reason why there is none.
template <class T>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}
    static Result failure(std::string reason) { return Result(std::move(reason), 0); }

    explicit operator bool() const { return value_.has_value(); }
    T& value() { return *value_; }
    const T& value() const { return *value_; }
    const std::string& error() const { return error_; }

private:
    Result(std::string reason, int) : error_(std::move(reason)) {}
    std::optional<T> value_;
    std::string error_;
};

// Whole frame, length prefix included. Fails when a bound is exceeded.
Result<Bytes> encodeFrame(const Message& message);
// One frame body (after the length prefix). Fails on any malformed or out-of-bounds content.
Result<Message> decodeBody(std::span<const uint8_t> body);

// Cuts a byte stream into messages. After a failure the stream is unusable and the
// connection that fed it should be closed.
class FrameReader {
public:
    // Space for at least `bytes` more input; report what was filled with `commit`.
    std::span<uint8_t> prepare(size_t bytes);
    void commit(size_t bytes);
    void append(std::span<const uint8_t> bytes);

    // The next complete message. False when more input is needed or the stream failed.
    bool next(Message& out);
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    // Gives the buffer's memory back once everything in it has been read, so that an idle
    // stream holds none.
    void releaseIfDrained();

private:
    Bytes buffer_;
    size_t start_ = 0;  // first unread byte
    size_t end_ = 0;    // one past the last received byte
    std::string error_;
};

// Frames waiting to go out on a stream, and how much of the first one is out already. Writers
// try to send at once and keep here only what the socket would not take.
class Outbox {
public:
    void push(std::shared_ptr<const Bytes> frame);
    bool empty() const { return frames_.empty(); }
    size_t bytes() const { return bytes_; }
    // The unsent bytes of the first `maxFrames` frames, in order.
    std::vector<std::span<const uint8_t>> pending(size_t maxFrames) const;
    void consume(size_t sent);

private:
    std::deque<std::shared_ptr<const Bytes>> frames_;
    size_t sentOfFirst_ = 0;
    size_t bytes_ = 0;  // unsent
};

}  // namespace relay
