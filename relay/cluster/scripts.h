// The cluster's Lua scripts: each runs atomically inside Redis, so a decision and the seat it
// takes are one step for every node at once.
#pragma once

#include <string>

namespace relay::cluster::scripts {

// Join-random, join-by-name and create (create-if-none for public rooms), reserving the seat.
extern const std::string place;
// Claims the seat a redirect's ticket reserved on this node. Shown back at the node that gave
// it, it frees the seat and marks the room as not reached (see place).
extern const std::string redeem;
// A seat given back on its node; `removed`: the room is gone.
extern const std::string release;
// A room's open and visible flags and lobby properties changed.
extern const std::string listing;
// Registers or refreshes this node: 1 refreshed, 2 registered anew (its rooms may have been
// reaped meanwhile), or the registration of another live node that holds the id. A node that
// was registered before and finds itself gone (Redis lost its keys, or the registration
// lapsed) marks the cluster as settling for a time to live: meanwhile every live node lists
// its rooms again, and no room name is given or looked up, so that no two nodes hold one.
extern const std::string heartbeat;
// Lists a room of this node again, as the node knows it, unless another live node took its name.
extern const std::string restore;
// Removes nodes whose registration expired, and their rooms.
extern const std::string reap;
// A node that stops takes itself and its rooms out.
extern const std::string leave;

}  // namespace relay::cluster::scripts
