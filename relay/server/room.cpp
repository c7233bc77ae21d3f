#include "relay/server/room.h"

#include <algorithm>

#include "relay/server/connection.h"
#include "relay/server/lobby.h"

namespace relay::detail {

Room::Room(ServerContext& context, Lobby& lobby, Loop& loop, std::string name,
           const msg::CreateRoom& options)
    : context_(context),
      lobby_(lobby),
      loop_(loop),
      name_(std::move(name)),
      isOpen_(options.isOpen),
      isVisible_(options.isVisible),
      maxPlayers_(options.maxPlayers),
      properties_(options.properties),
      lobbyKeys_(options.lobbyProperties) {}

Properties Room::listedProperties() const {
    Properties listed;
    for (const std::string& key : lobbyKeys_) {
        auto found = properties_.find(key);
        if (found != properties_.end()) listed.insert(*found);
    }
    return listed;
}

void Room::enter(std::shared_ptr<Connection> connection, msg::Actor identity, Operation operation) {
    identity.number = nextActor_++;
    const int32_t actor = identity.number;
    if (master_ == 0) master_ = actor;
    members_.emplace(actor, Member{connection, identity});
    SharedFrame joined =
        makeFrame(snapshot(actor, operation == Operation::CreateRoom), context_.options.log);
    if (!joined) {
        members_.erase(actor);
        if (master_ == actor) master_ = 0;
        lobby_.releaseSeat(name_);
        connection->joinFailed(makeFrame(
            msg::OperationFailed{operation, ErrorCode::InvalidRequest, "Room is too large to join"},
            context_.options.log));
        return;
    }
    connection->joined(shared_from_this(), actor, std::move(joined));
    broadcast(msg::PlayerEntered{identity}, actor);
}

void Room::leave(int32_t actor, bool confirm) {
    auto found = members_.find(actor);
    if (found == members_.end()) return;
    std::shared_ptr<Connection> connection = std::move(found->second.connection);
    members_.erase(found);
    // The last one out makes the lobby drop the room, unless a joiner holds a seat already.
    lobby_.releaseSeat(name_);
    if (confirm) connection->left();

    broadcast(msg::PlayerLeft{actor});
    std::vector<int32_t> owned;
    for (const msg::Object& object : objects_) {
        if (object.owner == actor) owned.push_back(object.viewId);
    }
    destroyObjects(std::move(owned));
    if (master_ == actor) {
        master_ = members_.empty() ? 0 : members_.begin()->first;
        if (master_ != 0) broadcast(msg::MasterChanged{master_});
    }
}

void Room::handle(int32_t actor, Message message) {
    auto found = members_.find(actor);
    if (found == members_.end()) return;  // left while the request was on its way
    Member& sender = found->second;
    std::visit(Overloaded{
                   [&](const msg::SetNickName& m) { updatePlayer(sender, m); },
                   [&](const msg::SetPlayerProperties& m) { updatePlayer(sender, m); },
                   [&](const msg::RaiseEvent& m) { raiseEvent(sender, m); },
                   [&](const msg::Instantiate& m) { instantiate(sender, m); },
                   [&](const msg::RemoteCall& m) { remoteCall(sender, m); },
                   [&](const msg::SetRoomProperties& m) { setProperties(sender, m); },
                   [&](const msg::SetRoomFlags& m) { setFlags(sender, m); },
                   [&](const msg::LoadScene& m) { loadScene(sender, m); },
                   [](const auto&) {},
               },
               message);
}

void Room::clear() {
    members_.clear();
}

void Room::updatePlayer(Member& member, const msg::SetNickName& request) {
    member.actor.nickName = request.nickName;
    broadcast(msg::PlayerUpdated{member.actor.number, member.actor.nickName, {}});
}

void Room::updatePlayer(Member& member, const msg::SetPlayerProperties& request) {
    // The connection has checked that the merged set stays within bounds.
    for (const auto& [key, value] : request.properties) member.actor.properties[key] = value;
    broadcast(msg::PlayerUpdated{member.actor.number, member.actor.nickName, request.properties});
}

void Room::raiseEvent(const Member& sender, const msg::RaiseEvent& request) {
    if (request.code >= kFirstReservedEventCode) {
        return fail(sender, Operation::RaiseEvent, ErrorCode::NotAllowed,
                    "Event codes from 200 up are reserved");
    }
    SharedFrame frame =
        makeFrame(msg::EventReceived{sender.actor.number, request.code, request.payload},
                  context_.options.log);
    if (!frame)
        return fail(sender, Operation::RaiseEvent, ErrorCode::InvalidRequest, "Event too large");
    for (const auto& [number, member] : members_) {
        const bool wanted =
            request.receivers == Receivers::All ||
            (request.receivers == Receivers::Others && number != sender.actor.number) ||
            (request.receivers == Receivers::MasterClient && number == master_);
        if (wanted) member.connection->deliver(frame, !request.reliable);
    }
}

void Room::instantiate(const Member& sender, const msg::Instantiate& request) {
    if (objects_.size() >= context_.options.maxObjectsPerRoom) {
        return fail(sender, Operation::Instantiate, ErrorCode::InvalidRequest,
                    "Too many network objects in the room");
    }
    msg::Object object{nextViewId_++, sender.actor.number, request.templateName, request.position,
                       request.rotation};
    objects_.push_back(object);
    broadcast(msg::ObjectInstantiated{std::move(object)});
}

void Room::remoteCall(const Member& sender, const msg::RemoteCall& request) {
    const bool known = std::any_of(objects_.begin(), objects_.end(), [&](const msg::Object& o) {
        return o.viewId == request.viewId;
    });
    if (!known) {
        return fail(sender, Operation::RemoteCall, ErrorCode::InvalidRequest,
                    "No network object " + std::to_string(request.viewId));
    }
    broadcast(
        msg::RemoteCallReceived{sender.actor.number, request.viewId, request.method, request.args});
}

void Room::setProperties(const Member& sender, const msg::SetRoomProperties& request) {
    if (!requireMaster(sender, Operation::SetProperties)) return;
    Properties merged = properties_;
    for (const auto& [key, value] : request.properties) merged[key] = value;
    if (merged.size() > kMaxProperties) {
        return fail(sender, Operation::SetProperties, ErrorCode::InvalidRequest,
                    "Too many room properties");
    }
    properties_ = std::move(merged);
    publishListing();
    broadcast(msg::RoomUpdated{isOpen_, isVisible_, request.properties});
}

void Room::setFlags(const Member& sender, const msg::SetRoomFlags& request) {
    if (!requireMaster(sender, Operation::SetProperties)) return;
    isOpen_ = request.isOpen;
    isVisible_ = request.isVisible;
    publishListing();
    broadcast(msg::RoomUpdated{isOpen_, isVisible_, {}});
}

void Room::loadScene(const Member& sender, const msg::LoadScene& request) {
    if (!requireMaster(sender, Operation::LoadScene)) return;
    // Network objects belong to the scene they were made in.
    std::vector<int32_t> all;
    for (const msg::Object& object : objects_) all.push_back(object.viewId);
    destroyObjects(std::move(all));
    scene_ = request.name;
    broadcast(msg::SceneChanged{scene_}, sender.actor.number);
}

bool Room::requireMaster(const Member& sender, Operation operation) {
    if (sender.actor.number == master_) return true;
    fail(sender, operation, ErrorCode::NotAllowed, "Only the master client may change the room");
    return false;
}

void Room::fail(const Member& member, Operation operation, ErrorCode code, std::string message) {
    context_.log("relay: room " + name_ + " refused actor " + std::to_string(member.actor.number) +
                 ": " + message);
    SharedFrame frame =
        makeFrame(msg::OperationFailed{operation, code, std::move(message)}, context_.options.log);
    if (frame) member.connection->deliver(std::move(frame), false);
}

void Room::destroyObjects(std::vector<int32_t> viewIds) {
    if (viewIds.empty()) return;
    std::erase_if(objects_, [&](const msg::Object& o) {
        return std::find(viewIds.begin(), viewIds.end(), o.viewId) != viewIds.end();
    });
    broadcast(msg::ObjectsDestroyed{std::move(viewIds)});
}

msg::JoinedRoom Room::snapshot(int32_t localActor, bool created) const {
    msg::JoinedRoom joined{created,    name_,   isOpen_, isVisible_, maxPlayers_, properties_,
                           localActor, master_, {},      objects_,   scene_};
    for (const auto& [number, member] : members_) joined.actors.push_back(member.actor);
    return joined;
}

void Room::broadcast(const Message& message, int32_t except) {
    SharedFrame frame = makeFrame(message, context_.options.log);
    if (!frame) return;
    for (const auto& [number, member] : members_) {
        if (number != except) member.connection->deliver(frame, false);
    }
}

void Room::publishListing() {
    lobby_.publish(name_, isOpen_, isVisible_, listedProperties());
}

}  // namespace relay::detail
