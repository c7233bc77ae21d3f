#!/usr/bin/env python3
"""A whole public Zandor match between a stranger's client, written from docs/protocol.md alone,
and our own client (arcade-sim on real time), through a real arcade-relay process; both sides
must agree on both scores. As master, the stranger opens the public room and our client finds
it; as joiner, our client opens it and the stranger finds it.

    public_zandor_match.py --relay PATH/arcade-relay --sim PATH/arcade-sim --role master|joiner
"""

import argparse
import json
import os
import re
import select
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # the source folder stays as checked out
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import relay_wire as wire  # noqa: E402

APP_VERSION = "0.5"
STAKE, OVERS = "10", "1"
BALLS = int(OVERS) * 6
SCENE = "swipecricketGame"
TEMPLATE = "RelayPrefabs/cricketRPCPlayer"
SET_PLAYER = "RPC_Zandor_SetPlayer"
PREPARE_START = "RPC_Zandor_GamePrepareStart"
REQUEST_SCORE, FINISH_GAME = 0, 1
BALL_RESULTS = {0, 1, 2, 3, 4, 6, 7}  # 7: a wicket
START_PAUSE = 3  # seconds from a full room to the scene load, as our master waits
SEARCH_PAUSE = 0.2  # between random joins while our client has no room yet
NO_MATCHING_ROOM = 1

ME = {"loginID": "stranger-1", "playerName": "Stranger", "playerProfile": "avatar_01"}
MY_INNINGS = [1, 4, 0, 6, 7, 2]  # a single, a four, a dot, a six, a wicket, two

MATCH_SECONDS = 240  # menus, 6 balls each and the result, with room to spare
EXIT_SECONDS = 60
START_SECONDS = 15
SEARCH_SECONDS = 60  # our client's start-up and menus, on real time
COINS = 1000


def runs(results):
    """Zandor's score: runs 1 to 6 count, a dot ball and a wicket add nothing."""
    return sum(result for result in results if 1 <= result <= 6)


def identity():
    return [ME["loginID"], ME["playerName"], ME["playerProfile"]]


class Stranger:
    """The stranger's side of the match: master of the room it opens, or the joiner of ours."""

    def __init__(self, conn):
        self.conn = conn
        self.actor = None
        self.master = None  # actor number
        self.opponent = None  # actor number
        self.opponent_login = None
        self.load_at = None
        self.view = None
        self.innings_sent = False
        self.theirs = []  # the opponent's ball results, as its events told them
        self.their_finish = False
        self.my_echoes = 0  # my own events back from the relay
        self.my_finish_back = False

    def open_public_room(self):
        self.conn.send("SetPlayerProperties", ME)
        self.conn.send("JoinRandomRoom", {"bet": STAKE, "over": OVERS})
        _, fields = self.expect({"OperationFailed"})
        assert fields[1] == NO_MATCHING_ROOM, "a random join into an empty relay: %r" % fields
        self.conn.send("CreateRoom", "", True, True, 2, {"bet": STAKE, "over": OVERS},
                       ["bet", "over"])
        _, fields = self.expect({"JoinedRoom"})
        assert fields[0], "the room was created"
        self.enter(fields)
        assert self.master == self.actor, "the creator is the master"

    def join_public_room(self):
        """Random joins until our client's room is there; our client seats a bot after 5 s
        alone, so the search goes on all the while."""
        self.conn.send("SetPlayerProperties", ME)
        deadline = time.monotonic() + SEARCH_SECONDS
        while True:
            self.conn.send("JoinRandomRoom", {"bet": STAKE, "over": OVERS})
            name, fields = self.expect({"OperationFailed", "JoinedRoom"})
            if name == "JoinedRoom":
                break
            assert fields[1] == NO_MATCHING_ROOM, "a random join: %r" % fields
            assert time.monotonic() < deadline, "no room of our client's in %d s" % SEARCH_SECONDS
            pause = time.monotonic() + SEARCH_PAUSE
            while (message := self.conn.next(pause)):
                self.handle(*message)
        assert not fields[0], "the room was found, not made"
        assert fields[5] == {"bet": STAKE, "over": OVERS}, "the room's terms: %r" % fields[5]
        self.enter(fields)
        assert self.master != self.actor, "our client made the room and is its master"
        (opponent,) = [a for a in fields[8] if a["number"] != self.actor]
        self.seat_opponent(opponent)

    def enter(self, joined):
        self.actor, self.master = joined[6], joined[7]

    def seat_opponent(self, actor):
        assert self.opponent is None, "a third player entered a room of two"
        self.opponent = actor["number"]
        self.opponent_login = actor["properties"].get("loginID")
        assert self.opponent_login, "the opponent came in without a loginID"

    def expect(self, names):
        deadline = time.monotonic() + START_SECONDS
        while True:
            message = self.conn.next(deadline)
            assert message, "no %s within %d s" % ("/".join(sorted(names)), START_SECONDS)
            if message[0] in names:
                return message
            self.handle(*message)

    def done(self):
        return self.their_finish and self.my_finish_back

    def play(self, deadline):
        while not self.done():
            now = time.monotonic()
            assert now < deadline, "the match did not end within %d s: %s" % (
                MATCH_SECONDS, self.progress())
            if self.load_at is not None and now >= self.load_at:
                self.start_match()
            wake = min(deadline, self.load_at) if self.load_at is not None else deadline
            message = self.conn.next(wake)
            if message:
                self.handle(*message)

    def progress(self):
        return "opponent %r, view %r, their balls %r, their finish %r, my echoes %d" % (
            self.opponent_login, self.view, self.theirs, self.their_finish, self.my_echoes)

    def start_match(self):
        self.load_at = None
        self.conn.send("LoadScene", SCENE)
        self.conn.send("Instantiate", TEMPLATE, (0.0, 0.0, 0.0), (0.0, 0.0, 0.0, 1.0))

    def handle(self, name, fields):
        if name == "PlayerEntered":
            self.seat_opponent(fields[0])
            self.conn.send("SetRoomFlags", False, True)
            self.load_at = time.monotonic() + START_PAUSE
        elif name == "SceneChanged":
            assert fields[0] == SCENE and self.view is None, "a scene load of %r" % fields[0]
            self.conn.send("Instantiate", TEMPLATE, (0.0, 0.0, 0.0), (0.0, 0.0, 0.0, 1.0))
        elif name == "ObjectInstantiated":
            obj = fields[0]
            if obj["owner"] == self.actor:
                self.view = obj["viewId"]
                self.conn.send("RemoteCall", self.view, SET_PLAYER, identity() + ["123456789"])
                if self.master == self.actor:
                    self.conn.send("RemoteCall", self.view, PREPARE_START, [])
            else:
                assert obj["templateName"] == TEMPLATE, obj
        elif name == "RemoteCallReceived":
            self.on_call(*fields)
        elif name == "EventReceived":
            self.on_event(*fields)
        elif name == "PlayerLeft":
            assert self.done(), "the opponent left before the match ended: " + self.progress()
        elif name == "OperationFailed":
            raise AssertionError("the relay refused a request: %r" % fields)

    def on_call(self, sender, view, method, args):
        if method == PREPARE_START:
            assert sender == self.master, "a prepare-start from actor %d" % sender
        if sender != self.opponent or method != SET_PLAYER:
            return
        assert args[0] == self.opponent_login, "its set-player names its own login: %r" % args
        assert len(args) == 4 and args[3].isdigit(), "login, name, picture, uid: %r" % args
        if not self.innings_sent:
            self.send_innings()

    def send_innings(self):
        self.innings_sent = True
        for ball, result in enumerate(MY_INNINGS):
            self.conn.send("RaiseEvent", REQUEST_SCORE, wire.RECEIVERS_ALL, True,
                           identity() + [str(result), str(ball)])
        self.conn.send("RaiseEvent", FINISH_GAME, wire.RECEIVERS_ALL, True, identity())

    def on_event(self, sender, code, payload):
        if sender == self.actor:
            self.my_echoes += 1
            if code == FINISH_GAME:
                self.my_finish_back = True
            return
        assert sender == self.opponent, "an event from actor %d, who has no seat" % sender
        # Held to the rules our client holds us to.
        assert payload[0] == self.opponent_login, "event names %r" % payload[0]
        assert not self.their_finish, "an event after its finish: %d %r" % (code, payload)
        if code == REQUEST_SCORE:
            assert len(payload) == 5, "a score is five strings: %r" % payload
            result, ball = int(payload[3]), int(payload[4])
            assert ball == len(self.theirs), "ball %d where %d was due" % (ball, len(self.theirs))
            assert ball < BALLS, "ball %d past the innings" % ball
            assert result in BALL_RESULTS, "a ball result of %d" % result
            self.theirs.append(result)
        elif code == FINISH_GAME:
            assert len(payload) == 3, "a finish is three strings: %r" % payload
            assert len(self.theirs) == BALLS, "a finish after %d balls" % len(self.theirs)
            self.their_finish = True


def relay_address(relay):
    """HOST, PORT from arcade-relay's ready line."""
    deadline = time.monotonic() + START_SECONDS
    line = b""
    while not line.endswith(b"\n"):
        left = deadline - time.monotonic()
        readable, _, _ = select.select([relay.stdout], [], [], max(left, 0))
        assert readable, "arcade-relay did not say it listens within %d s" % START_SECONDS
        byte = relay.stdout.read(1)
        assert byte, "arcade-relay ended before it listened"
        line += byte
    found = re.search(rb"listening on ([0-9.]+):([0-9]+)", line)
    assert found, "arcade-relay's ready line: %r" % line
    return found.group(1).decode(), int(found.group(2))


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def check(report, stranger):
    assert report["ended"], "our client's match did not end"
    (ours,) = report["clients"]
    login = ours["login_id"]
    assert login == stranger.opponent_login, "the stranger played %r, the report is of %r" % (
        stranger.opponent_login, login)
    assert ours["opponent"] == {"id": ME["loginID"], "name": ME["playerName"], "bot": False}, \
        ours["opponent"]
    mine, theirs = runs(MY_INNINGS), runs(stranger.theirs)
    assert ours["scores"] == {ME["loginID"]: mine, login: theirs}, (
        "our client shows %r; the stranger counted itself %d and our client %d"
        % (ours["scores"], mine, theirs))
    assert ours["ball_results"] == stranger.theirs, (ours["ball_results"], stranger.theirs)
    result = "win" if theirs > mine else "lost" if theirs < mine else "draw"
    assert ours["result"] == result, (ours["result"], result)
    paid = {"win": 20, "draw": 10, "lost": 0}[result]
    assert ours["coins_end"] == COINS - int(STAKE) + paid, ours["coins_end"]
    return "%s %d - %d %s: our client %s" % (ME["loginID"], mine, theirs, login, result)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--relay", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--role", choices=["master", "joiner"], required=True)
    args = parser.parse_args()
    # A test runner's timeout ends this script with SIGTERM: the programs it started go too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    with tempfile.TemporaryDirectory(prefix="arcade-protocol-") as folder:
        relay_log = open(os.path.join(folder, "relay.log"), "wb")
        sim_out = open(os.path.join(folder, "sim.out"), "w+")
        sim_err = open(os.path.join(folder, "sim.err"), "w+")
        # Unbuffered, so that select() sees every byte of the ready line not yet read.
        relay = subprocess.Popen([args.relay, "--port", "0"], stdout=subprocess.PIPE,
                                 stderr=relay_log, bufsize=0)
        sim = None
        conn = None
        try:
            host, port = relay_address(relay)
            conn = wire.Connection(host, port, APP_VERSION)
            stranger = Stranger(conn)
            if args.role == "master":
                stranger.open_public_room()
            sim = subprocess.Popen(
                [args.sim, "match", "--game", "cricket", "--mode", "public", "--realtime",
                 "--relay", "%s:%d" % (host, port), "--json"], stdout=sim_out, stderr=sim_err)
            if args.role == "joiner":
                stranger.join_public_room()
            stranger.play(time.monotonic() + MATCH_SECONDS)
            # Until our client is done, the stranger stays in the room and keeps it alive.
            deadline = time.monotonic() + EXIT_SECONDS
            while sim.poll() is None:
                assert time.monotonic() < deadline, "arcade-sim did not end after the match"
                message = conn.next(min(deadline, time.monotonic() + 0.5))
                if message:
                    stranger.handle(*message)
            sim_out.seek(0)
            lines = sim_out.read().splitlines()
            assert sim.returncode == 0 and lines, "arcade-sim ended with %d: %s" % (
                sim.returncode, open(sim_err.name).read()[-2000:])
            print(check(json.loads(lines[-1]), stranger))
        except (AssertionError, wire.ProtocolError, OSError) as failure:
            print("FAILED: %s: %s" % (type(failure).__name__, failure), file=sys.stderr)
            sim_out.seek(0)
            print("arcade-sim said:\n" + sim_out.read()[-3000:], file=sys.stderr)
            return 1
        finally:
            if conn:
                conn.close()
            if sim:
                stop(sim)
            stop(relay)
            relay.stdout.close()
            for log in (relay_log, sim_out, sim_err):
                log.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
