/*
 * Keeps the cluster's rooms, seats and tickets consistent in Redis. A node has to register through
 * `heartbeat` before `place` gives it seats. A seat on the room's own node is counted in `seats`
 * at once; one for a redirected client waits in the pending set until `redeem` moves it to `seats`
 * or it expires. Free seats are the cap less both: cap 4, seats 2 and one live ticket leave 1.
 * Scripts that change seats or flags call relist afterwards, which keeps the lobby in step, and
 * the owned sets let `reap` and `leave` find an incarnation's rooms.
 */
#include "relay/cluster/scripts.h"

namespace relay::cluster::scripts {
namespace {

// Keys. A room is known by its id: the length-prefixed app version followed by the name, so
// that no version and name pair can spell another's.
//   arcade:node:<node>           "<incarnation> <address>", expiring unless refreshed
//   arcade:nodes                 set of "<node> <incarnation>" ever registered and not reaped
//   arcade:owned:<node> <inc>    set of the ids of the rooms that incarnation holds
//   arcade:room:<id>             hash: v, name, node, inc, seq, cap, seats, open, visible,
//                                np (lobby property count), p:<key> (lobby properties),
//                                unreached (ms until which random joins from other nodes skip
//                                it: a client sent there could not reach its node)
//   arcade:pending:<id>          sorted set: hashed tickets by expiry (ms), seats on their way
//   arcade:lobby:<len>:<v>       sorted set: names of open, visible rooms not yet full,
//                                by creation (oldest first)
//   arcade:ticket:<sha1>         hash: v, name, op, from (the node that gave it); expires with
//                                the seat it reserves
//   arcade:seq                   creation counter
//   arcade:settling              present while nodes list their rooms again (see heartbeat)
const char* kCommon = R"LUA(
local function vkey(v) return #v .. ':' .. v end
local function roomKey(id) return 'arcade:room:' .. id end
local function pendingKey(id) return 'arcade:pending:' .. id end
local function lobbyKey(v) return 'arcade:lobby:' .. vkey(v) end
local function nowMs()
  local t = redis.call('TIME')
  return tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
end
local function registration(node) return redis.call('GET', 'arcade:node:' .. node) end
local function alive(node, inc)
  local reg = registration(node)
  return reg and string.sub(reg, 1, #inc + 1) == inc .. ' '
end
local function dropRoom(id)
  local r = roomKey(id)
  local f = redis.call('HMGET', r, 'v', 'name', 'node', 'inc')
  if f[1] then
    redis.call('ZREM', lobbyKey(f[1]), f[2])
    redis.call('SREM', 'arcade:owned:' .. f[3] .. ' ' .. f[4], id)
  end
  redis.call('DEL', r, pendingKey(id))
end
local function freeSeats(r, id, now)
  redis.call('ZREMRANGEBYSCORE', pendingKey(id), '-inf', now)
  local f = redis.call('HMGET', r, 'cap', 'seats')
  return tonumber(f[1]) - tonumber(f[2]) - redis.call('ZCARD', pendingKey(id))
end
-- Seats on their way keep a room listed: their tickets may expire unused, and a room dropped
-- from the list would not come back by itself.
local function relist(r, id)
  local f = redis.call('HMGET', r, 'v', 'name', 'open', 'visible', 'seq', 'cap', 'seats')
  if not f[1] then return end
  if f[3] == '1' and f[4] == '1' and tonumber(f[6]) > tonumber(f[7]) then
    redis.call('ZADD', lobbyKey(f[1]), tonumber(f[5]), f[2])
  else
    redis.call('ZREM', lobbyKey(f[1]), f[2])
  end
end
-- Replaces the room's lobby properties by the pairs in ARGV from `first` on; their count.
local function setListed(r, first)
  for _, field in ipairs(redis.call('HKEYS', r)) do
    if string.sub(field, 1, 2) == 'p:' then redis.call('HDEL', r, field) end
  end
  local count = 0
  for i = first, #ARGV, 2 do
    redis.call('HSET', r, 'p:' .. ARGV[i], ARGV[i + 1])
    count = count + 1
  end
  return count
end
local function ours(r, node, inc)
  local f = redis.call('HMGET', r, 'node', 'inc')
  return f[1] == node and f[2] == inc
end
)LUA";

// Puts the helpers and a body into one chunk, because the helpers are Lua locals and Redis scripts
// may not define globals. kCommon is a constant pointer to a literal, so it is ready before the
// strings below are built at start-up. With its vkey, version "1.0" and room "a" give the id
// "3:1.0a".
std::string withCommon(const char* body) {
    return std::string(kCommon) + body;
}

}  // namespace

// Answers {'here', name, created}, {'there', address} or {'err', code, text}. The abandoned ticket
// goes first, so its seat is free for this request and is given back even if the node is no longer
// registered. An unnamed, open and visible create takes an exact match before it makes a room:
// with cap 4 and one property, only a room with cap 4 and that single property fits. A full room
// can still be listed: cap 4, seats 3 and one pending ticket leave 0 free, so oldestMatch passes
// it by. Settling holds back only joins by name and named creates.
const std::string place = withCommon(R"LUA(
local kind, v, node, inc = ARGV[1], ARGV[2], ARGV[3], ARGV[4]
local onlyHere, ticket, ticketMs = ARGV[5] == '1', ARGV[6], tonumber(ARGV[7])
local name, freshName, cap = ARGV[8], ARGV[9], tonumber(ARGV[10])
local open, visible, op, abandoned = ARGV[11], ARGV[12], ARGV[13], ARGV[14]
local props = {}
for i = 15, #ARGV, 2 do props[#props + 1] = {ARGV[i], ARGV[i + 1]} end
local now = nowMs()

-- The seat of a ticket its connection will not use: it asked for another placement.
if abandoned ~= '' then
  local hashed = redis.sha1hex(abandoned)
  local t = redis.call('HMGET', 'arcade:ticket:' .. hashed, 'v', 'name', 'from')
  if t[1] and t[3] == node then
    local id = vkey(t[1]) .. t[2]
    redis.call('ZREM', pendingKey(id), hashed)
    redis.call('DEL', 'arcade:ticket:' .. hashed)
    relist(roomKey(id), id)
  end
end

-- A node whose registration is gone does not know what Redis still holds of the cluster.
if not alive(node, inc) then
  return {'err', '10', 'Matchmaking is unavailable: this relay node is not registered in its cluster'}
end
if (kind == 'join' or (kind == 'create' and name ~= '')) and redis.call('EXISTS', 'arcade:settling') == 1 then
  return {'err', '10', 'Matchmaking is unavailable for a moment: the relay cluster is listing its rooms again'}
end

local function reserve(r, id)
  local f = redis.call('HMGET', r, 'node', 'inc', 'name')
  if f[1] == node and f[2] == inc then
    redis.call('HINCRBY', r, 'seats', 1)
    relist(r, id)
    return {'here', f[3], '0'}
  end
  local hashed = redis.sha1hex(ticket)
  redis.call('ZADD', pendingKey(id), now + ticketMs, hashed)
  redis.call('HSET', 'arcade:ticket:' .. hashed, 'v', v, 'name', f[3], 'op', op, 'from', node)
  redis.call('PEXPIRE', 'arcade:ticket:' .. hashed, ticketMs)
  relist(r, id)
  local reg = registration(f[1])
  return {'there', string.sub(reg, string.find(reg, ' ', 1, true) + 1)}
end

-- The room of that id when its node lives; a dead node's room is dropped on sight.
local function live(id)
  local r = roomKey(id)
  local f = redis.call('HMGET', r, 'node', 'inc')
  if not f[1] then return nil end
  if not alive(f[1], f[2]) then dropRoom(id) return nil end
  if onlyHere and not (f[1] == node and f[2] == inc) then return nil, true end
  return r
end

-- The oldest open room whose lobby properties hold every wanted pair (`exact`: and no other
-- property, and as many seats): what a random join takes and what a public create joins.
local function oldestMatch(exact)
  local names = redis.call('ZRANGE', lobbyKey(v), 0, -1)
  for _, candidate in ipairs(names) do
    local id = vkey(v) .. candidate
    local r = live(id)
    if not r and redis.call('EXISTS', roomKey(id)) == 0 then
      redis.call('ZREM', lobbyKey(v), candidate)
    elseif r and freeSeats(r, id, now) > 0 and
           (ours(r, node, inc) or tonumber(redis.call('HGET', r, 'unreached') or '0') <= now) then
      local fits = true
      for _, kv in ipairs(props) do
        if redis.call('HGET', r, 'p:' .. kv[1]) ~= kv[2] then fits = false break end
      end
      if fits and exact then
        local f = redis.call('HMGET', r, 'np', 'cap')
        fits = tonumber(f[1]) == #props and tonumber(f[2]) == cap
      end
      if fits then return r, id end
    end
  end
  return nil
end

if kind == 'random' then
  local r, id = oldestMatch(false)
  if r then return reserve(r, id) end
  return {'err', '1', 'No open room matches the expected properties'}
end

if kind == 'join' then
  local id = vkey(v) .. name
  local r, elsewhere = live(id)
  if elsewhere then return {'err', '2', 'Room is on another relay node, which this client cannot follow'} end
  if not r then return {'err', '2', 'Room does not exist'} end
  if redis.call('HGET', r, 'open') ~= '1' then return {'err', '4', 'Room is closed'} end
  if freeSeats(r, id, now) <= 0 then return {'err', '3', 'Room is full'} end
  return reserve(r, id)
end

-- create
if name == '' and open == '1' and visible == '1' then
  local r, id = oldestMatch(true)
  if r then return reserve(r, id) end
  name = freshName
end
local id = vkey(v) .. name
local r = roomKey(id)
if redis.call('EXISTS', r) == 1 then
  local f = redis.call('HMGET', r, 'node', 'inc')
  if alive(f[1], f[2]) then return {'err', '5', 'A room with this name exists already'} end
  dropRoom(id)
end
local seq = redis.call('INCR', 'arcade:seq')
redis.call('HSET', r, 'v', v, 'name', name, 'node', node, 'inc', inc, 'seq', seq, 'cap', cap,
           'seats', 1, 'open', open, 'visible', visible, 'np', #props)
for _, kv in ipairs(props) do redis.call('HSET', r, 'p:' .. kv[1], kv[2]) end
redis.call('SADD', 'arcade:owned:' .. node .. ' ' .. inc, id)
relist(r, id)
return {'here', name, '1'}
)LUA");

// The ticket is deleted before any check, so it works once, even when it is then refused. Its
// pending entry goes next, which frees the seat if the client was brought back; on the room's own
// node `seats` rises in exchange, so the free count stays the same. A seat due at exactly the
// current millisecond has expired. ARGV[5] is the pause in ms: 30000 set at 100000 makes random
// joins from other nodes skip the room until 130000, while the room's own node and joins by name
// ignore the mark.
const std::string redeem = withCommon(R"LUA(
local ticket, v, node, inc = ARGV[1], ARGV[2], ARGV[3], ARGV[4]
local hashed = redis.sha1hex(ticket)
local key = 'arcade:ticket:' .. hashed
local f = redis.call('HMGET', key, 'v', 'name', 'op', 'from')
redis.call('DEL', key)
if not f[1] or f[1] ~= v then return {'err', '9', 'The ticket is unknown or has expired'} end
local id = vkey(v) .. f[2]
local r = roomKey(id)
local now = nowMs()
local due = redis.call('ZSCORE', pendingKey(id), hashed)
redis.call('ZREM', pendingKey(id), hashed)
if not due or tonumber(due) <= now then return {'err', '9', 'The reserved seat has expired'} end
if not ours(r, node, inc) then
  -- Brought back to the node that gave it: the client could not reach the room's node. The
  -- seat is free again, and random joins from other nodes pass the room by for a while.
  if f[4] == node and redis.call('EXISTS', r) == 1 then
    redis.call('HSET', r, 'unreached', now + tonumber(ARGV[5]))
    relist(r, id)
  end
  return {'err', '2', 'Room does not exist'}
end
redis.call('HINCRBY', r, 'seats', 1)
relist(r, id)
return {'ok', f[2], f[3]}
)LUA");

// The ownership test makes a late call harmless when the name meanwhile belongs to another node or
// incarnation: it returns 0 and changes nothing. Removing the room also deletes its pending set,
// so tickets still out for it fail in `redeem`. Otherwise relist puts a room that was full back in
// the lobby under its old `seq`, so it keeps its place by age.
const std::string release = withCommon(R"LUA(
local v, name, removed, node, inc = ARGV[1], ARGV[2], ARGV[3], ARGV[4], ARGV[5]
local id = vkey(v) .. name
local r = roomKey(id)
if not ours(r, node, inc) then return 0 end
if removed == '1' then
  dropRoom(id)
else
  redis.call('HINCRBY', r, 'seats', -1)
  relist(r, id)
end
return 1
)LUA");

// Property pairs start at ARGV[7]: ten arguments hold two pairs, so `np` becomes 2. setListed
// clears the old p: fields first; a leftover one could match a random join wrongly. `np` has to be
// stored with them, since an exact match compares it with the number of wanted properties.
const std::string listing = withCommon(R"LUA(
local v, name, node, inc, open, visible = ARGV[1], ARGV[2], ARGV[3], ARGV[4], ARGV[5], ARGV[6]
local id = vkey(v) .. name
local r = roomKey(id)
if not ours(r, node, inc) then return 0 end
redis.call('HSET', r, 'open', open, 'visible', visible, 'np', setListed(r, 7))
relist(r, id)
return 1
)LUA");

// Another incarnation's registration is returned as a string before anything is written, which
// tells a conflict from the integers 1 and 2. The comparison includes the space after the
// incarnation, so 12 does not pass for 123. `reg` holds the state before the SET, so it still
// shows whether the key had lapsed. A first registration returns 2 without settling, because
// wasRegistered is not '1'. The entry in arcade:nodes does not expire, so `reap` can find the node
// after its key has gone.
const std::string heartbeat = withCommon(R"LUA(
local node, inc, address, ttl, wasRegistered = ARGV[1], ARGV[2], ARGV[3], ARGV[4], ARGV[5]
local reg = registration(node)
if reg and string.sub(reg, 1, #inc + 1) ~= inc .. ' ' then return reg end
redis.call('SET', 'arcade:node:' .. node, inc .. ' ' .. address, 'PX', ttl)
redis.call('SADD', 'arcade:nodes', node .. ' ' .. inc)
if reg then return 1 end
if wasRegistered == '1' then redis.call('SET', 'arcade:settling', node, 'PX', ttl) end
return 2
)LUA");

// Overwrites the room's hash with the node's own figures but keeps a surviving `seq`, so the room
// does not lose its age in the lobby. A missing field comes back from HMGET as false, and then
// INCR gives a new number. A room left by a dead holder is dropped first, along with its pending
// tickets, and its `seq` is not taken over. Returns 0, with nothing changed, when a live node
// holds the name.
const std::string restore = withCommon(R"LUA(
local v, name, node, inc, cap, seats, open, visible = ARGV[1], ARGV[2], ARGV[3], ARGV[4],
  ARGV[5], ARGV[6], ARGV[7], ARGV[8]
local id = vkey(v) .. name
local r = roomKey(id)
local f = redis.call('HMGET', r, 'node', 'inc', 'seq')
if f[1] and not (f[1] == node and f[2] == inc) then
  if alive(f[1], f[2]) then return 0 end
  dropRoom(id)
  f[3] = false
end
local seq = f[3] or redis.call('INCR', 'arcade:seq')
redis.call('HSET', r, 'v', v, 'name', name, 'node', node, 'inc', inc, 'seq', seq, 'cap', cap,
           'seats', seats, 'open', open, 'visible', visible, 'np', setListed(r, 9))
redis.call('SADD', 'arcade:owned:' .. node .. ' ' .. inc, id)
relist(r, id)
return 1
)LUA");

// A member splits at its first space: "eu-1 77" is node eu-1, incarnation 77. Both must match the
// registration, so a node that came back under the same id does not keep its former incarnation's
// rooms alive. The whole member is also the ending of the owned set's key. Returns how many
// incarnations were removed.
const std::string reap = withCommon(R"LUA(
local reaped = 0
for _, member in ipairs(redis.call('SMEMBERS', 'arcade:nodes')) do
  local space = string.find(member, ' ', 1, true)
  if not alive(string.sub(member, 1, space - 1), string.sub(member, space + 1)) then
    for _, id in ipairs(redis.call('SMEMBERS', 'arcade:owned:' .. member)) do dropRoom(id) end
    redis.call('DEL', 'arcade:owned:' .. member)
    redis.call('SREM', 'arcade:nodes', member)
    reaped = reaped + 1
  end
end
return reaped
)LUA");

// Deletes the registration only while it is this incarnation's, so a successor that already took
// the id stays registered. Running it again does no harm: the owned set is then empty and the
// deletions find nothing.
const std::string leave = withCommon(R"LUA(
local node, inc = ARGV[1], ARGV[2]
if alive(node, inc) then redis.call('DEL', 'arcade:node:' .. node) end
for _, id in ipairs(redis.call('SMEMBERS', 'arcade:owned:' .. node .. ' ' .. inc)) do dropRoom(id) end
redis.call('DEL', 'arcade:owned:' .. node .. ' ' .. inc)
redis.call('SREM', 'arcade:nodes', node .. ' ' .. inc)
return 1
)LUA");

}  // namespace relay::cluster::scripts
