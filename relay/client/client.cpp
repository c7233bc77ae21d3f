#include "relay/client/client.h"

#include <algorithm>
#include <asio.hpp>
#include <cstdio>

namespace relay {
namespace {

constexpr size_t kReadChunk = 16 * 1024;
constexpr size_t kMaxGather = 64;  // frames handed to one write call
constexpr size_t kMaxQueuedBytes = 1024 * 1024;

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void logToStderr(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

const char* toString(DisconnectCause cause) {
    switch (cause) {
        case DisconnectCause::ClientRequest:
            return "client request";
        case DisconnectCause::ConnectFailed:
            return "connect failed";
        case DisconnectCause::ServerTimeout:
            return "server timeout";
        case DisconnectCause::ConnectionLost:
            return "connection lost";
        case DisconnectCause::ServerClosed:
            return "closed by server";
        case DisconnectCause::InvalidData:
            return "invalid data from server";
    }
    return "unknown";
}

struct Client::Impl {
    explicit Impl(ClientOptions opts) : options(std::move(opts)) {
        if (!options.clock) options.clock = steadySeconds;
        if (!options.log) options.log = logToStderr;
    }

    // --- connection ---

    bool connect(const std::string& host, uint16_t port, const std::string& version) {
        if (state != ClientState::Disconnected) return refuse("connect", "already connected");
        asio::error_code ec;
        const auto address = asio::ip::make_address(host == "localhost" ? "127.0.0.1" : host, ec);
        if (ec) return refuse("connect", "host must be a numeric address: " + host);
        appVersion = version;
        socket = asio::ip::tcp::socket(io);
        reader = FrameReader();
        outbox = Outbox();
        waitingToWrite = false;
        writeFailure.clear();
        goodbye.clear();
        state = ClientState::Connecting;
        lastHeard = options.clock();
        const uint64_t attempt = ++generation;
        socket.async_connect({address, port}, [this, attempt](const asio::error_code& error) {
            if (attempt != generation) return;
            if (error) return lose(DisconnectCause::ConnectFailed, error.message());
            asio::error_code ignored;
            socket.set_option(asio::ip::tcp::no_delay(true), ignored);
            socket.non_blocking(true, ignored);
            state = ClientState::Connected;
            lastHeard = lastSent = lastPing = options.clock();
            send(msg::Hello{appVersion});
            if (!identity.nickName.empty()) send(msg::SetNickName{identity.nickName});
            if (!identity.customProperties.empty()) {
                send(msg::SetPlayerProperties{identity.customProperties});
            }
            notify([](Listener& l) { l.onConnected(); });
            read(attempt);
        });
        return true;
    }

    void read(uint64_t attempt) {
        std::span<uint8_t> space = reader.prepare(kReadChunk);
        socket.async_read_some(asio::buffer(space.data(), space.size()),
                               [this, attempt](const asio::error_code& error, size_t bytes) {
                                   if (attempt != generation) return;
                                   if (error) return lostConnection(error);
                                   reader.commit(bytes);
                                   received(attempt);
                               });
    }

    void received(uint64_t attempt) {
        Message message;
        while (attempt == generation && reader.next(message)) {
            lastHeard = options.clock();
            apply(std::move(message));
        }
        if (attempt != generation) return;
        if (reader.failed()) return lose(DisconnectCause::InvalidData, reader.error());
        read(attempt);
    }

    void lostConnection(const asio::error_code& error) {
        if (!goodbye.empty()) return lose(DisconnectCause::ServerClosed, goodbye);
        lose(DisconnectCause::ConnectionLost, error.message());
    }

    // Ends the connection and tells the listeners; the socket's pending handlers are ignored
    // from here on because the generation moves.
    void lose(DisconnectCause cause, const std::string& detail) {
        if (state == ClientState::Disconnected) return;
        ++generation;
        asio::error_code ignored;
        socket.close(ignored);
        state = ClientState::Disconnected;
        currentRoom.reset();
        identity.actorNumber = 0;
        options.log("relay client: disconnected (" + std::string(toString(cause)) + ")" +
                    (detail.empty() ? "" : ": " + detail));
        notify([cause](Listener& l) { l.onDisconnected(cause); });
    }

    void service() {
        io.restart();
        io.poll();
        if (!writeFailure.empty()) return lose(DisconnectCause::ConnectionLost, writeFailure);
        const double now = options.clock();
        if (state == ClientState::Disconnected) return;
        if (now - lastHeard > options.timeoutSeconds) {
            const bool connecting = state == ClientState::Connecting;
            return lose(
                connecting ? DisconnectCause::ConnectFailed : DisconnectCause::ServerTimeout,
                "nothing heard for " + std::to_string(options.timeoutSeconds) + " s");
        }
        // Traffic both ways proves liveness; pings fill only the quiet stretches, so a busy
        // room does not add a burst of them.
        const double beat = options.heartbeatSeconds;
        const bool quiet = now - lastSent >= beat || now - lastHeard >= beat;
        if (state != ClientState::Connecting && quiet && now - lastPing >= beat) {
            lastPing = now;
            send(msg::Ping{});
        }
    }

    // --- sending ---

    bool send(const Message& message) {
        Result<Bytes> frame = encodeFrame(message);
        if (!frame) return refuse("send", frame.error());
        if (outbox.bytes() + frame.value().size() > kMaxQueuedBytes) {
            return refuse("send", "send queue full");
        }
        outbox.push(std::make_shared<const Bytes>(std::move(frame.value())));
        lastSent = options.clock();
        if (!waitingToWrite) flush();
        return true;
    }

    // Writes at once what the socket takes, so a frame raised mid-frame does not wait for the
    // next service(); only a full socket waits. A failure is reported from service(), never
    // from inside the operation that sent.
    void flush() {
        while (!outbox.empty() && writeFailure.empty()) {
            std::vector<asio::const_buffer> buffers;
            for (std::span<const uint8_t> piece : outbox.pending(kMaxGather)) {
                buffers.push_back(asio::buffer(piece.data(), piece.size()));
            }
            asio::error_code error;
            outbox.consume(socket.write_some(buffers, error));
            if (error == asio::error::would_block || error == asio::error::try_again) break;
            if (error) writeFailure = error.message();
        }
        if (outbox.empty() || !writeFailure.empty()) return;
        waitingToWrite = true;
        socket.async_wait(asio::ip::tcp::socket::wait_write,
                          [this, attempt = generation](const asio::error_code& error) {
                              if (attempt != generation) return;
                              waitingToWrite = false;
                              if (error) return lostConnection(error);
                              flush();
                          });
    }

    bool refuse(const char* operation, const std::string& why) {
        options.log(std::string("relay client: ") + operation + " refused: " + why);
        return false;
    }

    bool inRoomOrRefuse(const char* operation) {
        return state == ClientState::InRoom || refuse(operation, "not in a room");
    }

    bool join(const Message& request, const char* operation) {
        if (state != ClientState::ConnectedToMaster) return refuse(operation, "not ready");
        if (!send(request)) return false;
        state = ClientState::Joining;
        return true;
    }

    // --- receiving ---

    template <class F>
    void notify(F call) {
        // A listener may add or remove listeners while it is called.
        const std::vector<Listener*> snapshot = listeners;
        for (Listener* listener : snapshot) {
            if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end()) {
                call(*listener);
            }
        }
    }

    void apply(Message message) {
        std::visit(
            Overloaded{
                [&](const msg::Welcome&) {
                    state = ClientState::ConnectedToMaster;
                    notify([](Listener& l) { l.onConnectedToMaster(); });
                },
                [&](const msg::OperationFailed& m) { failed(m); },
                [&](msg::JoinedRoom& m) { joined(std::move(m)); },
                [&](const msg::LeftRoom&) {
                    currentRoom.reset();
                    identity.actorNumber = 0;
                    state = ClientState::ConnectedToMaster;
                    notify([](Listener& l) { l.onLeftRoom(); });
                },
                [&](msg::PlayerEntered& m) {
                    if (!currentRoom) return;
                    const Player& p = currentRoom->players[m.actor.number] = toPlayer(m.actor);
                    notify([&](Listener& l) { l.onPlayerEntered(p); });
                },
                [&](const msg::PlayerLeft& m) { playerLeft(m.actor); },
                [&](const msg::PlayerUpdated& m) { playerUpdated(m); },
                [&](const msg::RoomUpdated& m) { roomUpdated(m); },
                [&](const msg::MasterChanged& m) {
                    if (!currentRoom) return;
                    currentRoom->masterClientActor = m.actor;
                    if (const Player* master = findPlayer(m.actor)) {
                        notify([&](Listener& l) { l.onMasterClientChanged(*master); });
                    }
                },
                [&](msg::EventReceived& m) {
                    Event event{m.code, m.sender, std::move(m.payload)};
                    if (!claimIsGenuine(event.sender, event.payload, "event")) return;
                    notify([&](Listener& l) { l.onEvent(event); });
                },
                [&](const msg::ObjectInstantiated& m) { instantiated(m.object); },
                [&](const msg::ObjectsDestroyed& m) { destroyed(m.viewIds); },
                [&](msg::RemoteCallReceived& m) {
                    RemoteCall call{m.viewId, m.sender, std::move(m.method), std::move(m.args)};
                    if (!claimIsGenuine(call.sender, call.args, call.method.c_str())) return;
                    notify([&](Listener& l) { l.onRemoteCall(call); });
                },
                [&](const msg::SceneChanged& m) {
                    if (!currentRoom) return;
                    currentRoom->scene = m.name;
                    if (sceneSync) loadLocally(m.name);
                },
                [&](const msg::Pong&) {},
                [&](msg::Goodbye& m) { goodbye = std::move(m.reason); },
                [&](const auto&) {
                    lose(DisconnectCause::InvalidData, "unexpected message from the server");
                },
            },
            message);
    }

    void failed(const msg::OperationFailed& m) {
        const ErrorCode code = m.code;
        const std::string& text = m.message;
        switch (m.operation) {
            case Operation::CreateRoom:
                state = ClientState::ConnectedToMaster;
                return notify([&](Listener& l) { l.onCreateRoomFailed(code, text); });
            case Operation::JoinRoom:
                state = ClientState::ConnectedToMaster;
                return notify([&](Listener& l) { l.onJoinRoomFailed(code, text); });
            case Operation::JoinRandomRoom:
                state = ClientState::ConnectedToMaster;
                return notify([&](Listener& l) { l.onJoinRandomFailed(code, text); });
            default:
                options.log("relay client: request refused by the server: " + text);
        }
    }

    void joined(msg::JoinedRoom m) {
        Room joinedRoom{m.name,        m.isOpen, m.isVisible, m.maxPlayers, std::move(m.properties),
                        m.masterActor, {},       {},          m.scene};
        for (const msg::Actor& actor : m.actors) joinedRoom.players[actor.number] = toPlayer(actor);
        currentRoom = std::move(joinedRoom);
        identity.actorNumber = m.localActor;
        state = ClientState::InRoom;
        if (m.created) notify([](Listener& l) { l.onCreatedRoom(); });
        notify([](Listener& l) { l.onJoinedRoom(); });
        if (sceneSync && !m.scene.empty() && !isMaster()) loadLocally(m.scene);
        for (const msg::Object& object : m.objects) instantiated(object);
    }

    void playerLeft(int actor) {
        if (!currentRoom) return;
        auto found = currentRoom->players.find(actor);
        if (found == currentRoom->players.end()) return;
        const Player gone = std::move(found->second);
        currentRoom->players.erase(found);
        notify([&](Listener& l) { l.onPlayerLeft(gone); });
    }

    void playerUpdated(const msg::PlayerUpdated& m) {
        if (!currentRoom) return;
        auto found = currentRoom->players.find(m.actor);
        if (found == currentRoom->players.end()) return;
        Player& p = found->second;
        p.nickName = m.nickName;
        for (const auto& [key, value] : m.changed) p.customProperties[key] = value;
        notify([&](Listener& l) { l.onPlayerPropertiesChanged(p, m.changed); });
    }

    void roomUpdated(const msg::RoomUpdated& m) {
        if (!currentRoom) return;
        currentRoom->isOpen = m.isOpen;
        currentRoom->isVisible = m.isVisible;
        for (const auto& [key, value] : m.changed) currentRoom->customProperties[key] = value;
        notify([&](Listener& l) { l.onRoomPropertiesChanged(m.changed); });
    }

    void instantiated(const msg::Object& o) {
        if (!currentRoom) return;
        const NetworkObject& object = currentRoom->objects[o.viewId] =
            NetworkObject{o.viewId,   o.owner,    o.templateName,
                          o.position, o.rotation, o.owner == identity.actorNumber};
        notify([&](Listener& l) { l.onInstantiated(object); });
    }

    void destroyed(const std::vector<int32_t>& viewIds) {
        for (int32_t viewId : viewIds) {
            if (!currentRoom) return;
            auto found = currentRoom->objects.find(viewId);
            if (found == currentRoom->objects.end()) continue;
            const NetworkObject gone = std::move(found->second);
            currentRoom->objects.erase(found);
            notify([&](Listener& l) { l.onObjectDestroyed(gone); });
        }
    }

    bool claimIsGenuine(int sender, const Strings& args, const char* what) {
        if (!options.identityRule || args.size() <= options.identityRule->argument) return true;
        const std::string& claimed = args[options.identityRule->argument];
        if (isSenderIdentity(sender, options.identityRule->property, claimed)) return true;
        options.log(std::string("relay client: dropped ") + what + " from actor " +
                    std::to_string(sender) + " claiming the identity \"" + claimed + "\"");
        return false;
    }

    bool isSenderIdentity(int actor, std::string_view property, std::string_view claimed) const {
        const Player* sender = findPlayer(actor);
        if (!sender) return false;
        auto found = sender->customProperties.find(std::string(property));
        return found != sender->customProperties.end() && found->second == claimed;
    }

    // --- room state ---

    static Player toPlayer(const msg::Actor& actor) {
        return Player{actor.number, actor.nickName, actor.properties};
    }

    const Player* findPlayer(int actor) const {
        if (!currentRoom) return nullptr;
        auto found = currentRoom->players.find(actor);
        return found == currentRoom->players.end() ? nullptr : &found->second;
    }

    bool isMaster() const {
        return currentRoom && currentRoom->masterClientActor == identity.actorNumber;
    }

    void loadLocally(const std::string& scene) {
        if (sceneLoader) return sceneLoader(scene);
        options.log("relay client: no scene loader for scene " + scene);
    }

    ClientOptions options;
    asio::io_context io{1};
    asio::ip::tcp::socket socket{io};
    uint64_t generation = 0;  // bumped per connection attempt and on loss
    ClientState state = ClientState::Disconnected;
    std::string appVersion;
    FrameReader reader;
    Outbox outbox;
    bool waitingToWrite = false;  // the socket was full; an async wait is under way
    std::string writeFailure;
    std::string goodbye;  // the server's reason, when it gave one before closing
    double lastHeard = 0;
    double lastSent = 0;
    double lastPing = 0;

    std::vector<Listener*> listeners;
    Player identity;
    std::optional<Room> currentRoom;
    bool sceneSync = false;
    std::function<void(const std::string&)> sceneLoader;
};

Client::Client(ClientOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
Client::~Client() = default;

bool Client::connect(const std::string& host, uint16_t port, const std::string& appVersion) {
    return impl_->connect(host, port, appVersion);
}

void Client::disconnect() {
    impl_->lose(DisconnectCause::ClientRequest, "");
}

void Client::service() {
    impl_->service();
}

void Client::waitForTraffic(std::chrono::milliseconds max) {
    impl_->io.restart();
    impl_->io.run_one_for(max);
    impl_->service();
}

ClientState Client::state() const {
    return impl_->state;
}

void Client::addListener(Listener* listener) {
    auto& all = impl_->listeners;
    if (std::find(all.begin(), all.end(), listener) == all.end()) all.push_back(listener);
}

void Client::removeListener(Listener* listener) {
    std::erase(impl_->listeners, listener);
}

void Client::setNickName(const std::string& nickName) {
    impl_->identity.nickName = nickName;
    if (impl_->state >= ClientState::Connected) impl_->send(msg::SetNickName{nickName});
}

void Client::setLocalPlayerProperties(const Properties& changed) {
    Properties merged = impl_->identity.customProperties;
    for (const auto& [key, value] : changed) merged[key] = value;
    if (merged.size() > kMaxProperties) {
        impl_->refuse("setLocalPlayerProperties", "too many properties");
        return;
    }
    impl_->identity.customProperties = std::move(merged);
    if (impl_->state >= ClientState::Connected) impl_->send(msg::SetPlayerProperties{changed});
}

const Player& Client::localPlayer() const {
    return impl_->identity;
}

bool Client::createRoom(const std::string& name, const RoomOptions& options) {
    return impl_->join(msg::CreateRoom{name, options.isOpen, options.isVisible, options.maxPlayers,
                                       options.customProperties, options.lobbyProperties},
                       "createRoom");
}

bool Client::joinRoom(const std::string& name) {
    return impl_->join(msg::JoinRoom{name}, "joinRoom");
}

bool Client::joinRandomRoom(const Properties& expected) {
    return impl_->join(msg::JoinRandomRoom{expected}, "joinRandomRoom");
}

bool Client::leaveRoom() {
    if (!impl_->inRoomOrRefuse("leaveRoom") || !impl_->send(msg::LeaveRoom{})) return false;
    impl_->state = ClientState::Leaving;
    return true;
}

const Room* Client::room() const {
    return impl_->currentRoom ? &*impl_->currentRoom : nullptr;
}

const Player* Client::player(int actorNumber) const {
    return impl_->findPlayer(actorNumber);
}

bool Client::isMasterClient() const {
    return impl_->isMaster();
}

bool Client::setRoomProperties(const Properties& changed) {
    if (!impl_->inRoomOrRefuse("setRoomProperties")) return false;
    if (!isMasterClient()) return impl_->refuse("setRoomProperties", "not the master client");
    return impl_->send(msg::SetRoomProperties{changed});
}

bool Client::setRoomOpen(bool isOpen) {
    if (!impl_->inRoomOrRefuse("setRoomOpen")) return false;
    if (!isMasterClient()) return impl_->refuse("setRoomOpen", "not the master client");
    return impl_->send(msg::SetRoomFlags{isOpen, impl_->currentRoom->isVisible});
}

bool Client::setRoomVisible(bool isVisible) {
    if (!impl_->inRoomOrRefuse("setRoomVisible")) return false;
    if (!isMasterClient()) return impl_->refuse("setRoomVisible", "not the master client");
    return impl_->send(msg::SetRoomFlags{impl_->currentRoom->isOpen, isVisible});
}

bool Client::raiseEvent(uint8_t code, const Strings& payload, const SendOptions& options) {
    if (!impl_->inRoomOrRefuse("raiseEvent")) return false;
    if (code >= kFirstReservedEventCode) {
        return impl_->refuse("raiseEvent", "code " + std::to_string(code) + " is reserved");
    }
    return impl_->send(msg::RaiseEvent{code, options.receivers, options.reliable, payload});
}

bool Client::instantiate(const std::string& templateName, Vec3 position, Quat rotation) {
    if (!impl_->inRoomOrRefuse("instantiate")) return false;
    return impl_->send(msg::Instantiate{templateName, position, rotation});
}

bool Client::remoteCall(int viewId, const std::string& method, const Strings& args) {
    if (!impl_->inRoomOrRefuse("remoteCall")) return false;
    return impl_->send(msg::RemoteCall{viewId, method, args});
}

void Client::setAutomaticSceneSync(bool on) {
    impl_->sceneSync = on;
}

bool Client::automaticSceneSync() const {
    return impl_->sceneSync;
}

void Client::setSceneLoader(std::function<void(const std::string&)> loader) {
    impl_->sceneLoader = std::move(loader);
}

void Client::loadScene(const std::string& name) {
    if (impl_->state == ClientState::InRoom && isMasterClient()) impl_->send(msg::LoadScene{name});
    impl_->loadLocally(name);
}

bool Client::isSenderIdentity(int actor, std::string_view property,
                              std::string_view claimed) const {
    return impl_->isSenderIdentity(actor, property, claimed);
}

}  // namespace relay
