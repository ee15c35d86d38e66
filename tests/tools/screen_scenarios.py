#!/usr/bin/env python3
"""The server side of the game's screens for the window tests: the game menu with its
leave button, the death screen with its respawn button, and the chat with command
suggestions. Built on the play scenarios' join and reader, written from the packet
tables; every packet the client sends for a screen is checked byte for byte.

The test that drives the window (tests/client/screens_window_test.cpp) and a scenario
take turns through the record (the server's events) and files in --signals (the
test's answers), as in the play-input scenario.

    screen_scenarios.py SCENARIO [--record FILE] [--seconds N] [--signals DIR]
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import login_scenarios as ls  # noqa: E402
import play_packets as pp  # noqa: E402
import play_scenarios as ps  # noqa: E402
import test_server as ts  # noqa: E402
from test_server import PLAY_CB, PLAY_SB, nbt_string_tag, scenario  # noqa: E402

KEEP_ALIVE_SECONDS = 5
# What the server says killed the player, and the chat lines it sends at the join.
DEATH_MESSAGE = "tester viel uit de wereld"
WELCOME_LINES = ["Welkom op de server", "Typ /gamemode om te wisselen"]
# The commands the server completes, by what was typed after the "/".
COMMANDS = ["gamemode", "give", "teleport", "tp"]


class ScreenReader(ps.InputReader):
    """The play-input reader with a keep-alive every five seconds while it waits for
    the client, so that a test that takes its time at the window is not kicked."""

    def __init__(self, conn, args):
        super().__init__(conn, args)
        self.next_keep_alive = time.monotonic() + KEEP_ALIVE_SECONDS

    def read(self):
        if time.monotonic() >= self.next_keep_alive:
            self.conn.send(PLAY_CB["keep_alive"], ps.KEEP_ALIVE)
            self.next_keep_alive = time.monotonic() + KEEP_ALIVE_SECONDS
        return super().read()

    def wait_signal(self, name):
        """Reads the client's frames until the test's file `name` appears."""
        path = os.path.join(self.args.signals or "", name)
        while not (self.args.signals and os.path.exists(path)):
            self.read()
        self.conn.recorder.write({"event": "signal", "name": name})

    def until_closed(self):
        """Reads until the client closes its side: {"event": "end_of_stream"}."""
        try:
            while True:
                self.read()
        except ts.Closed:
            self.conn.recorder.write({"event": "end_of_stream"})


def spawn(conn, args, **join):
    """The join and the placement, once the test has given the window the focus: a
    focus change after the spawn would open the game menu."""
    ps.join_world(conn, **join)
    reader = ScreenReader(conn, args)
    reader.signal("focused")
    reader.place(1, first=True)
    conn.recorder.write({"event": "spawned"})
    return reader


@scenario("play-pause", "the join in creative; whatever the client sends until it closes, which the "
                        "game menu's leave button does")
def play_pause(conn, args):
    reader = spawn(conn, args)
    reader.until_closed()


@scenario("play-death", "the join in survival with the death screen on; on the file 'die' in --signals "
                        "health 0 and the kill with a death message; then the respawn request, not "
                        "sooner than a second after, and whatever the client sends until it closes")
def play_death(conn, args):
    reader = spawn(conn, args, game_mode=0, respawn_screen=True)
    reader.wait_signal("die")
    conn.send(PLAY_CB["set_health"], pp.set_health(0.0, 20, 0.0))
    conn.send(PLAY_CB["player_combat_kill"], pp.player_combat_kill(ps.ENTITY_ID, DEATH_MESSAGE))
    killed = time.monotonic()
    conn.recorder.write({"event": "killed"})
    # The buttons wake a second after the screen opened, which is after the kill left.
    reader.expect("respawn request", PLAY_SB["client_command"], ps.u8(0))
    after = time.monotonic() - killed
    ls.check(after >= 1.0, "respawn requested %.3f s after the kill" % after)
    conn.recorder.write({"event": "respawn_requested", "after": round(after, 3)})
    reader.until_closed()


def answer_suggestions(conn, body):
    """A suggestion request: its id and line, answered with the commands that begin
    with what was typed after the "/" (none once a blank follows the name)."""
    request = ts.Reader(body)
    transaction_id = request.varint()
    text = request.string()
    ls.check(request.pos == len(body) and text.startswith("/"), "suggestion request %s" % body.hex())
    typed = text[1:]
    matches = [] if " " in typed else [c for c in COMMANDS if c.startswith(typed)]
    conn.send(PLAY_CB["command_suggestions"], pp.command_suggestions(transaction_id, 1, len(typed), matches))
    conn.recorder.write({"event": "suggestions_answered", "text": text, "matches": len(matches)})


@scenario("play-chat", "the join in creative; on the file 'lines' in --signals a command tree and two chat "
                       "lines; then the chat line \"hallo\", suggestion requests (answered from a list of "
                       "commands) and the command \"gamemode creative\", each checked; then whatever the "
                       "client sends until it closes")
def play_chat(conn, args):
    reader = spawn(conn, args)
    reader.wait_signal("lines")
    conn.send(PLAY_CB["commands"], ps.vanilla_like_tree())
    for line in WELCOME_LINES:
        conn.send(PLAY_CB["system_chat"], pp.system_chat(line, False))
    conn.recorder.write({"event": "lines_sent"})
    ps.check_chat_message(reader.relevant(), "hallo")
    conn.recorder.write({"event": "chat_ok"})
    while True:
        packet_id, body = reader.relevant()
        if packet_id == PLAY_SB["command_suggestion"]:
            answer_suggestions(conn, body)
            continue
        ls.check((packet_id, body) == (PLAY_SB["chat_command"], pp.chat_command("gamemode creative")),
                 "chat command: packet %d %s" % (packet_id, body.hex()))
        break
    conn.recorder.write({"event": "command_ok"})
    reader.until_closed()


if __name__ == "__main__":
    # The play scenarios' command line serves every registered scenario, these too.
    sys.exit(ps.main())
