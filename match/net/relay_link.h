// The App's one connection to the relay. RelayLink is an App extension: it owns the relay
// client, services it once per frame in the input phase (so every relay callback runs on the
// main thread with its App current), loads the scenes the room's master loads, and turns the
// room's network objects into scene objects carrying a NetworkView.
//
//   auto& link = match::RelayLink::of(app);
//   link.configure({"127.0.0.1", port});
//   link.connect("0.5");
//
// Operations that the server answers to this client itself (create, join, leave, events and
// remote calls raised to all, instantiations, room flags, nick names in a room) are counted
// until their answer arrives, so that a headless runner can let the network settle between
// frames (settle below) and stay deterministic on the virtual clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "relay/client/client.h"

namespace match {

struct RelaySettings {
    std::string host = "127.0.0.1";  // numeric address
    std::uint16_t port = 0;          // 0: not configured, connect refuses
    // Nothing heard from the server for this long (real seconds of the App's clock) ends
    // the connection.
    double timeoutSeconds = 10;
};

class NetworkView;

class RelayLink : public relay::Listener {
public:
    explicit RelayLink(engine::App& app);
    ~RelayLink() override;
    RelayLink(const RelayLink&) = delete;
    RelayLink& operator=(const RelayLink&) = delete;

    static RelayLink& of(engine::App& app) { return app.extension<RelayLink>(); }

    // Applies to the next connect.
    void configure(RelaySettings settings) { settings_ = std::move(settings); }
    const RelaySettings& settings() const { return settings_; }

    // Read-only view of the client: state, room, players, master role.
    const relay::Client& client() const { return *client_; }
    bool isConnectedAndReady() const { return client_->isConnectedAndReady(); }
    bool inRoom() const { return client_->inRoom(); }
    bool isDisconnected() const { return client_->state() == relay::ClientState::Disconnected; }
    const relay::Room* room() const { return client_->room(); }
    bool isMasterClient() const { return client_->isMasterClient(); }
    int localActor() const { return client_->localPlayer().actorNumber; }

    // Listeners are called from the frame's service, in registration order, after the link's
    // own bookkeeping for the same callback. They stay registered across reconnections.
    void addListener(relay::Listener* listener);
    void removeListener(relay::Listener* listener);

    bool connect(const std::string& appVersion);
    void disconnect() { client_->disconnect(); }
    void setLocalPlayerProperties(const relay::Properties& properties);
    void setNickName(const std::string& nickName);
    bool createRoom(const std::string& name, const relay::RoomOptions& options);
    bool joinRoom(const std::string& name);
    bool joinRandomRoom(const relay::Properties& expected);
    bool leaveRoom();
    bool setRoomOpen(bool isOpen);
    // To every player of the room, the sender included, reliably.
    bool raiseEvent(std::uint8_t code, const relay::Strings& payload);
    bool instantiate(const std::string& templatePath);

    void setAutomaticSceneSync(bool on) { client_->setAutomaticSceneSync(on); }
    bool automaticSceneSync() const { return client_->automaticSceneSync(); }
    // Loads here; the master client also carries the scene to the room.
    void loadScene(const std::string& name);
    // A scene the room's master loads reaches this client only when the framework waits for
    // exactly that scene, and once: a master that loads it again (or loads anything else)
    // is ignored, so it cannot start a match the players did not agree to. Leaving the room
    // forgets the expectation.
    void expectSceneLoad(const std::string& name) { expectedScene_ = name; }
    const std::string& expectedScene() const { return expectedScene_; }
    // A scene finished loading: called before the network objects and calls held during the
    // load are delivered, so a handler sees the room as the scene began.
    engine::Event<const std::string&>& sceneReady() { return sceneReady_; }
    // The master loaded a scene this client did not wait for (and so did not load). The relay
    // takes the room's network objects down with any load of the master's, so a match under
    // way cannot go on.
    engine::Event<const std::string&>& sceneRefused() { return sceneRefused_; }

    // The scene object of a network object, null when it has none (yet).
    NetworkView* view(int viewId) const;

    // Answers this client still waits for; 0 once the server has answered everything.
    int awaitingReplies() const;
    // Services the client once, waiting up to `max` for traffic first; callbacks run with
    // this link's App current.
    void waitForTraffic(std::chrono::milliseconds max);

private:
    friend class NetworkView;
    friend void settle(std::span<RelayLink* const>, std::chrono::milliseconds);

    std::unique_ptr<relay::Client> makeClient();
    void loadSynced(const std::string& name);
    bool remoteCall(int viewId, const std::string& method, const relay::Strings& args);
    void spawn(const relay::NetworkObject& object);
    void dispatch(const relay::RemoteCall& call);
    void flushHeld();
    void forgetReplies() { awaiting_ = 0; }
    template <class F>
    void notify(F&& call);

    void onConnected() override;
    void onConnectedToMaster() override;
    void onDisconnected(relay::DisconnectCause cause) override;
    void onReconnecting(relay::DisconnectCause why) override;
    void onRejoined() override;
    void onStartTimedOut() override;
    void onCreatedRoom() override;
    void onJoinedRoom() override;
    void onLeftRoom() override;
    void onCreateRoomFailed(relay::ErrorCode code, const std::string& message) override;
    void onJoinRoomFailed(relay::ErrorCode code, const std::string& message) override;
    void onJoinRandomFailed(relay::ErrorCode code, const std::string& message) override;
    void onPlayerEntered(const relay::Player& player) override;
    void onPlayerLeft(const relay::Player& player) override;
    void onPlayerPropertiesChanged(const relay::Player& player,
                                   const relay::Properties& changed) override;
    void onRoomPropertiesChanged(const relay::Properties& changed) override;
    void onMasterClientChanged(const relay::Player& newMaster) override;
    void onEvent(const relay::Event& event) override;
    void onInstantiated(const relay::NetworkObject& object) override;
    void onObjectDestroyed(const relay::NetworkObject& object) override;
    void onRemoteCall(const relay::RemoteCall& call) override;

    engine::App& app_;
    RelaySettings settings_;
    double clientTimeout_ = 0;
    std::unique_ptr<relay::Client> client_;
    std::vector<relay::Listener*> listeners_;
    int awaiting_ = 0;
    // Sent something since the last settle that the server passes on without answering it.
    bool fannedOutUnanswered_ = false;
    // Between a scene change the relay asked for and the end of that load, objects and calls
    // wait here: the old scene would take them down with it.
    bool sceneLoading_ = false;
    std::string expectedScene_;
    bool ownLoad_ = false;  // inside loadScene: this client's own load, not the master's
    std::vector<relay::NetworkObject> heldObjects_;
    std::vector<relay::RemoteCall> heldCalls_;
    std::vector<engine::Ref<NetworkView>> views_;
    engine::Subscription sceneLoaded_;
    engine::Event<const std::string&> sceneReady_;
    engine::Event<const std::string&> sceneRefused_;
};

// The network identity of a scene object that stands for a relay network object.
class NetworkView : public engine::Component {
public:
    int viewId() const { return viewId_; }
    int ownerActor() const { return ownerActor_; }
    bool isMine() const { return isMine_; }

    using CallHandler = std::function<void(const relay::RemoteCall&)>;
    // Calls on this object are accepted from its owner only; others are dropped and logged.
    void registerCall(std::string method, CallHandler handler);
    // To every client, the caller's included.
    bool call(const std::string& method, const relay::Strings& args);

private:
    friend class RelayLink;
    void receive(const relay::RemoteCall& call);

    int viewId_ = 0;
    int ownerActor_ = 0;
    bool isMine_ = false;
    std::vector<std::pair<std::string, CallHandler>> handlers_;
};

// Services every link until none awaits an answer, then, with several links, until each has
// its answer to a ping, so that what the server fanned out to the others has landed too.
// Gives up when nothing has moved for `limit` of wall time (a refused request gets no answer,
// or the relay is gone); the frame loop then goes on as it would on a phone.
void settle(std::span<RelayLink* const> links,
            std::chrono::milliseconds limit = std::chrono::milliseconds(1000));

}  // namespace match
