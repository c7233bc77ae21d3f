// Client of the relay: connection, matchmaking, rooms, events, network objects and scene sync.
//
// Non-blocking and single-threaded: the owner calls service() once per frame, and every
// callback runs inside that call, on the caller's thread (also those that disconnect() causes).
// Operations return false (and log) when the client is not in a state that allows them; the
// server's refusals come back as callbacks with an ErrorCode and a readable message.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "relay/protocol/protocol.h"

namespace relay {

enum class ClientState {
    Disconnected,
    Connecting,         // TCP connection under way
    Connected,          // connected, waiting for the server's welcome
    ConnectedToMaster,  // ready for matchmaking
    Joining,            // a create or join request is on its way
    InRoom,
    Leaving,
};

enum class DisconnectCause {
    ClientRequest,   // disconnect() was called
    ConnectFailed,   // the server could not be reached in time
    ServerTimeout,   // nothing heard from the server for the timeout
    ConnectionLost,  // the connection broke
    ServerClosed,    // the server closed the connection and said why (logged)
    InvalidData,     // the server sent something this client cannot read
    // The connection broke in a room and the seat could not be rejoined (see onReconnecting):
    SeatExpired,  // the relay was reached again, but the room had given the seat away
    RoomGone,     // the relay was reached again, but it no longer has the room (it restarted)
    RelayLost,    // the relay could not be reached again in time; the room's fate is unknown
};

const char* toString(DisconnectCause cause);

struct Player {
    int actorNumber = 0;  // 0 outside a room
    std::string nickName;
    Properties customProperties;
};

struct NetworkObject {
    int viewId = 0;
    int ownerActor = 0;
    std::string templateName;
    Vec3 position;
    Quat rotation;
    bool isMine = false;  // owned by the local player
};

struct Room {
    std::string name;
    bool isOpen = true;
    bool isVisible = true;
    uint8_t maxPlayers = 0;  // 0: no limit
    Properties customProperties;
    int masterClientActor = 0;
    std::map<int, Player> players;         // by actor number, the local player included
    std::map<int, NetworkObject> objects;  // by view id
    std::string scene;                     // the master's last loaded scene, empty when none

    int playerCount() const { return static_cast<int>(players.size()); }
};

struct RoomOptions {
    bool isOpen = true;
    bool isVisible = true;
    uint8_t maxPlayers = 0;  // 0: no limit
    Properties customProperties;
    Strings lobbyProperties;  // keys a random join may filter on
};

struct SendOptions {
    Receivers receivers = Receivers::All;
    bool reliable = true;  // unreliable events may be dropped for a receiver that lags behind
};

struct Event {
    uint8_t code = 0;
    int sender = 0;  // actor number, stamped by the server
    Strings payload;
};

struct RemoteCall {
    int viewId = 0;
    int sender = 0;  // actor number, stamped by the server
    std::string method;
    Strings args;
};

// Callbacks a component overrides as it needs; register it while it is enabled. References
// passed in are valid for the duration of the call only.
class Listener {
public:
    virtual ~Listener() = default;

    virtual void onConnected() {}
    virtual void onConnectedToMaster() {}
    virtual void onDisconnected(DisconnectCause) {}

    // Seat keeping, with ClientOptions::rejoinSeconds above 0: the connection broke while in a
    // room (`why` says how) and the client is reconnecting to rejoin its seat by itself. Meanwhile
    // room() and inRoom() stay as they were and room operations are held, then sent once rejoined.
    // The relay keeps the seat for a while (10 s by default) and the others see this player leave
    // only when it expires. Ends in onRejoined, or in onDisconnected with SeatExpired, RoomGone or
    // RelayLost.
    virtual void onReconnecting(DisconnectCause /*why*/) {}
    // Back in the seat. What the room did meanwhile follows as the usual callbacks (players
    // that entered or left, events, calls); events sent to this player while it was away
    // arrive after this call, but frames lost with the broken connection itself do not.
    virtual void onRejoined() {}

    // ClientOptions::fullRoomStartSeconds passed in a full room without the master client
    // starting the match (loading a scene), so the client left the room. Comes after
    // onLeftRoom, with the client ready for matchmaking again.
    virtual void onStartTimedOut() {}

    virtual void onCreatedRoom() {}
    virtual void onJoinedRoom() {}
    virtual void onLeftRoom() {}
    virtual void onCreateRoomFailed(ErrorCode, const std::string& /*message*/) {}
    virtual void onJoinRoomFailed(ErrorCode, const std::string& /*message*/) {}
    virtual void onJoinRandomFailed(ErrorCode, const std::string& /*message*/) {}
    // The relay refused a room request (an event, a remote call, an instantiation, a property,
    // flag or scene change): over the message budget (TooManyAttempts; it was not sent, so a
    // reliable event must be sent again), not allowed, or invalid.
    virtual void onRequestRefused(Operation, ErrorCode, const std::string& /*message*/) {}

    virtual void onPlayerEntered(const Player&) {}
    virtual void onPlayerLeft(const Player&) {}
    virtual void onPlayerPropertiesChanged(const Player&, const Properties& /*changed*/) {}
    virtual void onRoomPropertiesChanged(const Properties& /*changed*/) {}
    virtual void onMasterClientChanged(const Player& /*newMaster*/) {}

    virtual void onEvent(const Event&) {}
    virtual void onInstantiated(const NetworkObject&) {}
    virtual void onObjectDestroyed(const NetworkObject&) {}
    virtual void onRemoteCall(const RemoteCall&) {}
};

// Drops events and remote calls whose argument at `argument` is not the sender's value of the
// custom property `property` (for example a login id claimed in a payload).
struct IdentityRule {
    std::string property;
    size_t argument = 0;
};

struct ClientOptions {
    // Monotonic seconds; the engine passes its real-time clock. Default: the steady clock.
    std::function<double()> clock;
    // The connection is given up when nothing arrives from the server for this long.
    double timeoutSeconds = 10;
    // A quiet connection pings this often: at least twice inside the timeout, so that one
    // late answer does not end it, and rarely enough that an idle phone sends little and one
    // relay core carries tens of thousands of idle players (each ping and its answer cost the
    // relay about 15 us of kernel time).
    double heartbeatSeconds = 4;
    // After the connection breaks in a room, how long to keep trying to rejoin the seat (the
    // relay keeps it 10 s by default), and how long to wait between connection attempts.
    // 0 seconds: no rejoin, the loss is final and the relay gives the seat away at once.
    double rejoinSeconds = 0;
    double reconnectIntervalSeconds = 0.5;
    // A member other than the master leaves a full room (maxPlayers reached) whose master has
    // not loaded a scene this long after it filled, and reports onStartTimedOut. 0: waits.
    double fullRoomStartSeconds = 0;
    // Asks a clustered relay to send this client to the node that holds its room; the client
    // follows by itself inside service(), and listeners see the join as if it were local.
    bool followRedirects = true;
    std::function<void(const std::string&)> log;  // plain lines; default: standard error
    std::optional<IdentityRule> identityRule;
};

class Client {
public:
    explicit Client(ClientOptions options = {});
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // False when refused at once (already connected, unusable host); otherwise the outcome
    // comes as onConnected + onConnectedToMaster, or onDisconnected.
    bool connect(const std::string& host, uint16_t port, const std::string& appVersion);
    void disconnect();
    // All network I/O, timers and callbacks; never blocks.
    void service();
    // For tools and tests: waits up to `max` for network activity, then services.
    void waitForTraffic(std::chrono::milliseconds max);

    // Asks the server for an answer on this connection (false when none is open). The server
    // answers in order, so once no ping is unanswered, everything it sent this client before
    // it read the ping has arrived: what it fanned out to the room meanwhile included.
    bool ping();
    int unansweredPings() const;

    ClientState state() const;
    bool isConnectedAndReady() const { return state() == ClientState::ConnectedToMaster; }
    bool inRoom() const { return state() == ClientState::InRoom; }
    // In a room whose connection broke: rejoining (see Listener::onReconnecting).
    bool reconnecting() const;

    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    // The local player's identity, kept across rooms and sent with every join. Changes apply
    // here at once and reach the room's copy when the server has broadcast them.
    void setNickName(const std::string& nickName);
    void setLocalPlayerProperties(const Properties& changed);
    const Player& localPlayer() const;

    bool createRoom(const std::string& name,
                    const RoomOptions& options);  // "" lets the server name it
    bool joinRoom(const std::string& name);
    // Joins the oldest open, visible, not full room whose lobby properties equal every
    // expected key and value (text compare).
    bool joinRandomRoom(const Properties& expected);
    bool leaveRoom();

    const Room* room() const;  // null outside a room
    const Player* player(int actorNumber) const;
    bool isMasterClient() const;
    // Master client only.
    bool setRoomProperties(const Properties& changed);
    bool setRoomOpen(bool isOpen);
    bool setRoomVisible(bool isVisible);

    // Codes from kFirstReservedEventCode up are the service's own and refused.
    bool raiseEvent(uint8_t code, const Strings& payload, const SendOptions& options = {});
    // The object arrives through onInstantiated, on every client, the owner's included.
    bool instantiate(const std::string& templateName, Vec3 position, Quat rotation);
    // Reaches every client, the caller's included, in order with events.
    bool remoteCall(int viewId, const std::string& method, const Strings& args);

    // When on, scenes the master client loads are loaded here too, also on joining a room.
    void setAutomaticSceneSync(bool on);
    bool automaticSceneSync() const;
    void setSceneLoader(std::function<void(const std::string&)> loader);
    // Loads through the scene loader; the master client also carries it to the room.
    void loadScene(const std::string& name);

    // True when `actor` is in the room and its custom property `property` equals `claimed`.
    bool isSenderIdentity(int actor, std::string_view property, std::string_view claimed) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace relay
