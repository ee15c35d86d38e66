#!/usr/bin/env python3
"""The server side of the waypoints window test: the join in survival at the input
spawn looking south; on the file 'move' in --signals the player is placed 10 blocks
north of where it stood, still looking south; on the file 'die' health 0 and the kill
with a death message; then whatever the client sends until it closes.

    waypoint_scenarios.py play-waypoints [--record FILE] [--seconds N] [--signals DIR]
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import play_packets as pp  # noqa: E402
import play_scenarios as ps  # noqa: E402
import screen_scenarios as ss  # noqa: E402
from test_server import PLAY_CB, scenario  # noqa: E402

MOVED = (ps.INPUT_SPAWN[0], ps.INPUT_SPAWN[1], ps.INPUT_SPAWN[2] - 10.0)


@scenario("play-waypoints", "the join in survival; on 'move' the player 10 blocks north, looking south; "
                            "on 'die' the kill; then whatever the client sends until it closes")
def play_waypoints(conn, args):
    reader = ss.spawn(conn, args, game_mode=0, respawn_screen=True)
    reader.wait_signal("move")
    reader.place(2, at=MOVED)
    conn.recorder.write({"event": "moved"})
    reader.wait_signal("die")
    conn.send(PLAY_CB["set_health"], pp.set_health(0.0, 20, 0.0))
    conn.send(PLAY_CB["player_combat_kill"], pp.player_combat_kill(ps.ENTITY_ID, ss.DEATH_MESSAGE))
    conn.recorder.write({"event": "killed"})
    reader.until_closed()


if __name__ == "__main__":
    sys.exit(ps.main())
