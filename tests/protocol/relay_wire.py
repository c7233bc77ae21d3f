"""A client of arcade-relay written from docs/protocol.md alone: frames, field types and the
messages, with a connection that reads them under deadlines. Standard library only."""

import select
import socket
import struct
import time

VERSION = 1
MAX_BODY = 65536
HEARTBEAT_SECONDS = 4

# Each message as its tag, name and field types, in the order of the document's table.
MESSAGES = [
    ("Hello", ["string"]),
    ("SetNickName", ["string"]),
    ("SetPlayerProperties", ["props"]),
    ("CreateRoom", ["string", "bool", "bool", "u8", "props", "list:string"]),
    ("JoinRoom", ["string"]),
    ("JoinRandomRoom", ["props"]),
    ("LeaveRoom", []),
    ("SetRoomProperties", ["props"]),
    ("SetRoomFlags", ["bool", "bool"]),
    ("RaiseEvent", ["u8", "u8", "bool", "list:string"]),
    ("Instantiate", ["string", "vec3", "quat"]),
    ("RemoteCall", ["i32", "string", "list:string"]),
    ("LoadScene", ["string"]),
    ("Ping", []),
    ("Welcome", []),
    ("OperationFailed", ["u8", "u16", "string"]),
    ("JoinedRoom", ["bool", "string", "bool", "bool", "u8", "props", "i32", "i32",
                    "list:actor", "list:object", "string"]),
    ("LeftRoom", []),
    ("PlayerEntered", ["actor"]),
    ("PlayerLeft", ["i32"]),
    ("PlayerUpdated", ["i32", "string", "props"]),
    ("RoomUpdated", ["bool", "bool", "props"]),
    ("MasterChanged", ["i32"]),
    ("EventReceived", ["i32", "u8", "list:string"]),
    ("ObjectInstantiated", ["object"]),
    ("ObjectsDestroyed", ["list:i32"]),
    ("RemoteCallReceived", ["i32", "i32", "string", "list:string"]),
    ("SceneChanged", ["string"]),
    ("Pong", []),
    ("Goodbye", ["string"]),
    ("KeepSeats", []),
    ("SeatKept", ["string", "i32", "string"]),
    ("Rejoin", ["string", "i32", "string"]),
    ("FollowRedirects", []),
    ("Redirect", ["string", "string"]),
    ("JoinWithTicket", ["string"]),
]
TAGS = {name: tag for tag, (name, _) in enumerate(MESSAGES)}

RECEIVERS_ALL = 0


class ProtocolError(Exception):
    pass


def _encode(kind, value, out):
    if kind.startswith("list:"):
        out += struct.pack(">H", len(value))
        for item in value:
            _encode(kind[5:], item, out)
    elif kind == "u8":
        out += struct.pack(">B", value)
    elif kind == "u16":
        out += struct.pack(">H", value)
    elif kind == "i32":
        out += struct.pack(">i", value)
    elif kind == "bool":
        out += b"\x01" if value else b"\x00"
    elif kind == "f32":
        out += struct.pack(">f", value)
    elif kind == "string":
        data = value.encode("utf-8")
        out += struct.pack(">H", len(data)) + data
    elif kind == "props":
        out += struct.pack(">H", len(value))
        for key, item in value.items():
            _encode("string", key, out)
            _encode("string", item, out)
    elif kind in ("vec3", "quat"):
        for number in value:
            _encode("f32", number, out)
    else:
        raise ProtocolError("no field type " + kind)


class _Reader:
    def __init__(self, body):
        self.body, self.at = body, 0

    def take(self, count):
        if self.at + count > len(self.body):
            raise ProtocolError("truncated field")
        piece = self.body[self.at:self.at + count]
        self.at += count
        return piece

    def read(self, kind):
        if kind.startswith("list:"):
            return [self.read(kind[5:]) for _ in range(self.read("u16"))]
        if kind == "u8":
            return self.take(1)[0]
        if kind == "u16":
            return struct.unpack(">H", self.take(2))[0]
        if kind == "i32":
            return struct.unpack(">i", self.take(4))[0]
        if kind == "bool":
            flag = self.take(1)[0]
            if flag > 1:
                raise ProtocolError("bool of %d" % flag)
            return flag == 1
        if kind == "f32":
            return struct.unpack(">f", self.take(4))[0]
        if kind == "string":
            return self.take(self.read("u16")).decode("utf-8")
        if kind == "props":
            pairs = {}
            for _ in range(self.read("u16")):
                key = self.read("string")
                pairs[key] = self.read("string")
            return pairs
        if kind == "vec3":
            return tuple(self.read("f32") for _ in range(3))
        if kind == "quat":
            return tuple(self.read("f32") for _ in range(4))
        if kind == "actor":
            return {"number": self.read("i32"), "nickName": self.read("string"),
                    "properties": self.read("props")}
        if kind == "object":
            return {"viewId": self.read("i32"), "owner": self.read("i32"),
                    "templateName": self.read("string"), "position": self.read("vec3"),
                    "rotation": self.read("quat")}
        raise ProtocolError("no field type " + kind)


def encode_frame(name, *fields):
    tag = TAGS[name]
    kinds = MESSAGES[tag][1]
    if len(fields) != len(kinds):
        raise ProtocolError("%s takes %d fields" % (name, len(kinds)))
    body = bytearray([VERSION, tag])
    for kind, value in zip(kinds, fields):
        _encode(kind, value, body)
    return struct.pack(">I", len(body)) + bytes(body)


def decode_body(body):
    """(name, fields) of one frame's body."""
    if len(body) < 2 or body[0] != VERSION:
        raise ProtocolError("not a version %d frame" % VERSION)
    if body[1] >= len(MESSAGES):
        raise ProtocolError("unknown tag %d" % body[1])
    name, kinds = MESSAGES[body[1]]
    reader = _Reader(body[2:])
    fields = [reader.read(kind) for kind in kinds]
    if reader.at != len(reader.body):
        raise ProtocolError("bytes after the last field of " + name)
    return name, fields


class Connection:
    """One player's connection: send(name, fields...) and next(deadline) -> (name, fields)."""

    def __init__(self, host, port, app_version, timeout=10):
        self.sock = socket.create_connection((host, port), timeout=timeout)
        self.sock.setblocking(False)
        self.inbox = bytearray()
        self.last_sent = time.monotonic()
        self.send("Hello", app_version)
        name, fields = self.next(time.monotonic() + timeout)
        if name != "Welcome":
            raise ProtocolError("expected Welcome, got %s %r" % (name, fields))

    def send(self, name, *fields):
        self.sock.setblocking(True)
        try:
            self.sock.sendall(encode_frame(name, *fields))
        finally:
            self.sock.setblocking(False)
        self.last_sent = time.monotonic()

    def _frame(self):
        if len(self.inbox) < 4:
            return None
        length = struct.unpack(">I", self.inbox[:4])[0]
        if length == 0 or length > MAX_BODY:
            raise ProtocolError("frame length %d" % length)
        if len(self.inbox) < 4 + length:
            return None
        body = bytes(self.inbox[4:4 + length])
        del self.inbox[:4 + length]
        return decode_body(body)

    def next(self, deadline):
        """The next message, or None once `deadline` (time.monotonic()) has passed. Pings
        while waiting, so that a quiet stretch does not end the connection."""
        while True:
            message = self._frame()
            if message:
                if message[0] == "Goodbye":
                    raise ProtocolError("the relay said goodbye: " + message[1][0])
                return message
            now = time.monotonic()
            if now >= deadline:
                return None
            if now - self.last_sent >= HEARTBEAT_SECONDS:
                self.send("Ping")
            wait = min(deadline, self.last_sent + HEARTBEAT_SECONDS) - now
            readable, _, _ = select.select([self.sock], [], [], max(wait, 0))
            if readable:
                data = self.sock.recv(65536)
                if not data:
                    raise ProtocolError("the relay closed the connection")
                self.inbox += data

    def close(self):
        self.sock.close()
