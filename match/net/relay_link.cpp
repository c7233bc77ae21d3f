#include "match/net/relay_link.h"

#include <algorithm>

namespace match {
namespace {

// The login id is the first string of every match event and of the set-player call; the relay
// client drops any whose claim is not the sending actor's own "loginID".
relay::ClientOptions clientOptions(engine::App& app) {
    relay::ClientOptions options;
    // The lambdas hold the App by reference, so it must outlive the client made from these
    // options.
    options.clock = [&app] { return app.time().unscaledTime(); };
    options.log = [&app](const std::string& line) { app.log().info(line); };
    options.identityRule = relay::IdentityRule{"loginID", 0};
    // A connection that breaks in a room tries to get its seat back for as long as the relay
    // keeps it.
    options.rejoinSeconds = 10;
    // A full room whose master never starts the match (an idle or hostile client) is left.
    options.fullRoomStartSeconds = 10;
    return options;
}

// True for states the client passes through while an answer is pending. Connected counts as such a
// state, since the connection is ready for requests at ConnectedToMaster.
bool isTransitional(relay::ClientState state) {
    switch (state) {
        case relay::ClientState::Connecting:
        case relay::ClientState::Connected:
        case relay::ClientState::Joining:
        case relay::ClientState::Leaving:
            return true;
        case relay::ClientState::Disconnected:
        case relay::ClientState::ConnectedToMaster:
        case relay::ClientState::InRoom:
            return false;
    }
    return false;
}

}  // namespace

RelayLink::RelayLink(engine::App& app) : app_(app), client_(makeClient()) {
    sceneLoaded_ = app_.sceneLoaded().subscribe([this](const std::string& scene) {
        sceneLoading_ = false;
        sceneReady_.emit(scene);
        flushHeld();
    });
    app_.addFramePump([this] { client_->service(); });
}

RelayLink::~RelayLink() = default;

std::unique_ptr<relay::Client> RelayLink::makeClient() {
    relay::ClientOptions options = clientOptions(app_);
    options.timeoutSeconds = clientTimeout_ = settings_.timeoutSeconds;
    auto client = std::make_unique<relay::Client>(std::move(options));
    client->addListener(this);
    client->setSceneLoader([this](const std::string& name) { loadSynced(name); });
    return client;
}

void RelayLink::loadScene(const std::string& name) {
    ownLoad_ = true;
    client_->loadScene(name);
    ownLoad_ = false;
    // The relay answers a scene change to the others only.
    if (isMasterClient()) fannedOutUnanswered_ = true;
}

void RelayLink::loadSynced(const std::string& name) {
    if (!ownLoad_) {
        // A load that reaches a client on its way out of the room (it gave up waiting for the
        // start) would start a match in a room it no longer plays in.
        if (name != expectedScene_ || !inRoom()) {
            app_.log().warning("relay: the master loaded scene \"" + name +
                               "\", which this client did not wait for; ignored");
            sceneRefused_.emit(name);
            return;
        }
        expectedScene_.clear();
    }
    if (app_.loadScene(name)) sceneLoading_ = true;
}

// Adding a listener twice has no effect. The pointers are not owned, so a listener must be removed
// before it is destroyed.
void RelayLink::addListener(relay::Listener* listener) {
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
        listeners_.push_back(listener);
    }
}

void RelayLink::removeListener(relay::Listener* listener) {
    std::erase(listeners_, listener);
}

template <class F>
void RelayLink::notify(F&& call) {
    // A listener may add or remove listeners while it is called.
    const std::vector<relay::Listener*> snapshot = listeners_;
    for (relay::Listener* listener : snapshot) {
        // The live list is checked again because an earlier listener may have removed this one,
        // and perhaps destroyed it. With A and B registered, if A removes B, B is skipped; a
        // listener that A adds is first called at the next callback.
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) {
            call(*listener);
        }
    }
}

bool RelayLink::connect(const std::string& appVersion) {
    if (settings_.port == 0) {
        app_.log().warning("relay: no relay address configured");
        return false;
    }
    // Past this check there is no live connection, so the client may be replaced below.
    if (!isDisconnected()) return false;
    if (settings_.timeoutSeconds != clientTimeout_) {
        // The timeout is fixed when a client is made: a fresh one takes it and keeps what the
        // old one knew of us. (Settings change before the first connect, never inside a relay
        // callback, where the old client is still on the stack.)
        const relay::Player identity = client_->localPlayer();
        const bool sceneSync = client_->automaticSceneSync();
        // The old client is destroyed by this assignment, which is why the player and the scene
        // flag were copied out beforehand.
        client_ = makeClient();
        client_->setNickName(identity.nickName);
        client_->setLocalPlayerProperties(identity.customProperties);
        client_->setAutomaticSceneSync(sceneSync);
    }
    // Answers still owed from an earlier connection would otherwise keep settle waiting.
    forgetReplies();
    return client_->connect(settings_.host, settings_.port, appVersion);
}

void RelayLink::setLocalPlayerProperties(const relay::Properties& properties) {
    // Counted in a room only, where the server sends the change back; onPlayerPropertiesChanged
    // for the local actor lowers the count again.
    if (inRoom()) ++awaiting_;
    client_->setLocalPlayerProperties(properties);
}

void RelayLink::setNickName(const std::string& nickName) {
    if (inRoom()) ++awaiting_;
    client_->setNickName(nickName);
}

// Creating, joining and leaving do not touch awaiting_. The client's transitional state stands for
// their pending answer in awaitingReplies.
bool RelayLink::createRoom(const std::string& name, const relay::RoomOptions& options) {
    return client_->createRoom(name, options);
}

bool RelayLink::joinRoom(const std::string& name) {
    return client_->joinRoom(name);
}

bool RelayLink::joinRandomRoom(const relay::Properties& expected) {
    return client_->joinRandomRoom(expected);
}

bool RelayLink::leaveRoom() {
    return client_->leaveRoom();
}

bool RelayLink::setRoomOpen(bool isOpen) {
    // The count goes up only once the client has accepted the request. Counting a refused one
    // would make settle run into its limit, as no answer would come.
    if (!client_->setRoomOpen(isOpen)) return false;
    ++awaiting_;
    return true;
}

bool RelayLink::raiseEvent(std::uint8_t code, const relay::Strings& payload) {
    if (!client_->raiseEvent(code, payload, relay::SendOptions{})) return false;
    ++awaiting_;
    return true;
}

bool RelayLink::instantiate(const std::string& templatePath) {
    if (!client_->instantiate(templatePath, {}, {})) return false;
    ++awaiting_;
    return true;
}

bool RelayLink::remoteCall(int viewId, const std::string& method, const relay::Strings& args) {
    if (!client_->remoteCall(viewId, method, args)) return false;
    ++awaiting_;
    return true;
}

NetworkView* RelayLink::view(int viewId) const {
    for (const auto& view : views_) {
        // An entry may have gone empty when its object was destroyed with a scene, so the Ref is
        // tested before it is read.
        if (view && view->viewId() == viewId) return view.get();
    }
    return nullptr;
}

int RelayLink::awaitingReplies() const {
    // A transition adds one to the counted requests: two events in flight while the client is
    // Leaving give 3.
    return awaiting_ + (isTransitional(client_->state()) ? 1 : 0);
}

void RelayLink::waitForTraffic(std::chrono::milliseconds max) {
    // This can run outside a frame, so the App is made current here for the callbacks.
    engine::App::Scope scope(app_);
    app_.guarded("relay", [&] { client_->waitForTraffic(max); });
}

// --- the link's own share of the callbacks

void RelayLink::onConnected() {
    notify([](relay::Listener& l) { l.onConnected(); });
}

void RelayLink::onConnectedToMaster() {
    forgetReplies();
    notify([](relay::Listener& l) { l.onConnectedToMaster(); });
}

void RelayLink::onDisconnected(relay::DisconnectCause cause) {
    // The count is cleared before the listeners are told, so that a request sent from inside their
    // callback is still counted. Held objects and calls go too, as they belong to the room that
    // was lost.
    forgetReplies();
    heldObjects_.clear();
    heldCalls_.clear();
    notify([&](relay::Listener& l) { l.onDisconnected(cause); });
}

void RelayLink::onReconnecting(relay::DisconnectCause why) {
    // Answers on the broken connection never come; what is held goes out after the rejoin.
    forgetReplies();
    notify([&](relay::Listener& l) { l.onReconnecting(why); });
}

void RelayLink::onRejoined() {
    notify([](relay::Listener& l) { l.onRejoined(); });
}

void RelayLink::onStartTimedOut() {
    notify([](relay::Listener& l) { l.onStartTimedOut(); });
}

void RelayLink::onCreatedRoom() {
    notify([](relay::Listener& l) { l.onCreatedRoom(); });
}

void RelayLink::onJoinedRoom() {
    notify([](relay::Listener& l) { l.onJoinedRoom(); });
}

void RelayLink::onLeftRoom() {
    forgetReplies();
    expectedScene_.clear();
    heldObjects_.clear();
    heldCalls_.clear();
    notify([](relay::Listener& l) { l.onLeftRoom(); });
}

void RelayLink::onCreateRoomFailed(relay::ErrorCode code, const std::string& message) {
    notify([&](relay::Listener& l) { l.onCreateRoomFailed(code, message); });
}

void RelayLink::onJoinRoomFailed(relay::ErrorCode code, const std::string& message) {
    notify([&](relay::Listener& l) { l.onJoinRoomFailed(code, message); });
}

void RelayLink::onJoinRandomFailed(relay::ErrorCode code, const std::string& message) {
    notify([&](relay::Listener& l) { l.onJoinRandomFailed(code, message); });
}

void RelayLink::onPlayerEntered(const relay::Player& player) {
    notify([&](relay::Listener& l) { l.onPlayerEntered(player); });
}

void RelayLink::onPlayerLeft(const relay::Player& player) {
    notify([&](relay::Listener& l) { l.onPlayerLeft(player); });
}

void RelayLink::onPlayerPropertiesChanged(const relay::Player& player,
                                          const relay::Properties& changed) {
    // The test for a positive count keeps it from going below zero when a late answer follows
    // forgetReplies, or when a change was not counted at all.
    if (awaiting_ > 0 && player.actorNumber == localActor()) --awaiting_;
    notify([&](relay::Listener& l) { l.onPlayerPropertiesChanged(player, changed); });
}

void RelayLink::onRoomPropertiesChanged(const relay::Properties& changed) {
    // The callback names no sender, so being the master client stands for having made the request.
    if (awaiting_ > 0 && isMasterClient()) --awaiting_;
    notify([&](relay::Listener& l) { l.onRoomPropertiesChanged(changed); });
}

void RelayLink::onMasterClientChanged(const relay::Player& newMaster) {
    notify([&](relay::Listener& l) { l.onMasterClientChanged(newMaster); });
}

void RelayLink::onEvent(const relay::Event& event) {
    if (awaiting_ > 0 && event.sender == localActor()) --awaiting_;
    notify([&](relay::Listener& l) { l.onEvent(event); });
}

void RelayLink::onInstantiated(const relay::NetworkObject& object) {
    if (awaiting_ > 0 && object.isMine) --awaiting_;
    // Listeners are told below even when the object is held, so view() may still return null for
    // it inside their onInstantiated.
    if (sceneLoading_) {
        heldObjects_.push_back(object);
    } else {
        spawn(object);
    }
    notify([&](relay::Listener& l) { l.onInstantiated(object); });
}

void RelayLink::onObjectDestroyed(const relay::NetworkObject& object) {
    // An object destroyed during the load must leave the queue, or flushHeld would spawn it after
    // its end.
    std::erase_if(heldObjects_,
                  [&](const relay::NetworkObject& held) { return held.viewId == object.viewId; });
    if (NetworkView* gone = view(object.viewId)) app_.destroy(gone->gameObject());
    notify([&](relay::Listener& l) { l.onObjectDestroyed(object); });
}

void RelayLink::onRemoteCall(const relay::RemoteCall& call) {
    if (awaiting_ > 0 && call.sender == localActor()) --awaiting_;
    if (sceneLoading_) {
        heldCalls_.push_back(call);
    } else {
        dispatch(call);
    }
    notify([&](relay::Listener& l) { l.onRemoteCall(call); });
}

void RelayLink::spawn(const relay::NetworkObject& object) {
    engine::GameObject* made = app_.instantiate(object.templateName);
    if (!made) return;
    NetworkView* netView = made->getComponent<NetworkView>();
    // A template may bring its own NetworkView; it is reused, so that the object does not carry
    // two.
    if (!netView) netView = &made->addComponent<NetworkView>();
    netView->viewId_ = object.viewId;
    netView->ownerActor_ = object.ownerActor;
    netView->isMine_ = object.isMine;
    // Empty entries are dropped here, which keeps the list from growing as scenes come and go.
    std::erase_if(views_, [](const engine::Ref<NetworkView>& v) { return !v; });
    views_.emplace_back(netView);
}

void RelayLink::dispatch(const relay::RemoteCall& call) {
    // There is no view when the template could not be instantiated or the object is already gone;
    // the call is then logged and dropped.
    NetworkView* target = view(call.viewId);
    if (!target) {
        app_.log().warning("relay: call " + call.method + " for unknown object " +
                           std::to_string(call.viewId));
        return;
    }
    target->receive(call);
}

void RelayLink::flushHeld() {
    // Spawning may start components that call out again; take the queues first.
    const auto objects = std::exchange(heldObjects_, {});
    const auto calls = std::exchange(heldCalls_, {});
    // Objects go first because a held call may be aimed at a held object. Order of arrival is kept
    // within each queue, but not between the two.
    for (const auto& object : objects) spawn(object);
    for (const auto& call : calls) dispatch(call);
}

// --- NetworkView

void NetworkView::registerCall(std::string method, CallHandler handler) {
    // Registering a method again adds a second handler, and both run in order of registration.
    handlers_.emplace_back(std::move(method), std::move(handler));
}

bool NetworkView::call(const std::string& method, const relay::Strings& args) {
    return RelayLink::of(app()).remoteCall(viewId_, method, args);
}

void NetworkView::receive(const relay::RemoteCall& call) {
    if (call.sender != ownerActor_) {
        app().log().warning("relay: dropped " + call.method + " on object " +
                            std::to_string(viewId_) + " from actor " + std::to_string(call.sender) +
                            ", who does not own it");
        return;
    }
    for (const auto& [method, handler] : handlers_) {
        if (method == call.method) app().guarded(method, [&call, &run = handler] { run(call); });
    }
}

// --- settling the network between frames

namespace {

// Services every link until `outstanding` reads 0; false when it stood still for `limit` of
// wall time.
template <class Count>
bool serviceUntilAnswered(std::span<RelayLink* const> links, std::chrono::milliseconds limit,
                          Count outstanding) {
    using Clock = std::chrono::steady_clock;
    int last = outstanding();
    auto progressAt = Clock::now();
    while (last > 0) {
        for (RelayLink* link : links) link->waitForTraffic(std::chrono::milliseconds(1));
        const int now = outstanding();
        if (now != last) {
            last = now;
            progressAt = Clock::now();
        } else if (Clock::now() - progressAt > limit) {
            return false;
        }
    }
    return true;
}

}  // namespace

void settle(std::span<RelayLink* const> links, std::chrono::milliseconds limit) {
    const auto replies = [links] {
        int total = 0;
        for (const RelayLink* link : links) total += link->awaitingReplies();
        return total;
    };
    const auto pings = [links] {
        int total = 0;
        for (const RelayLink* link : links) total += link->client_->unansweredPings();
        return total;
    };
    // What arrives may make a client send again (a master seating the one who entered), so
    // the waits repeat until a round sends nothing; a game that answers every message with
    // another one would never settle, hence the bound.
    constexpr int kMaxRounds = 16;
    for (int round = 0; round < kMaxRounds; ++round) {
        bool fannedOut = false;
        for (RelayLink* link : links) fannedOut |= std::exchange(link->fannedOutUnanswered_, false);
        if (replies() == 0 && !fannedOut) return;
        if (!serviceUntilAnswered(links, limit, replies)) {
            // A refused request never gets its answer; stop waiting for it.
            for (RelayLink* link : links) link->forgetReplies();
            return;
        }
        // The answers are in; what the server fanned out to the others may still be on its
        // way. A lone link has no others, and what came with its answers arrived in the same
        // writes. The server answers a ping after everything it queued for that connection
        // before, so once every link's ping is answered, the fan-out has landed.
        if (links.size() < 2) return;
        for (RelayLink* link : links) link->client_->ping();
        if (!serviceUntilAnswered(links, limit, pings)) return;
    }
}

}  // namespace match
