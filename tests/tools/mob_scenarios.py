#!/usr/bin/env python3
"""Scenarios of the scripted test server that put mobs in front of the player, under
the hand test's sky at noon with full sky light (so that the tests know the lightmap):

play-mobs: a zombie, a baby zombie and a sheep whose wool is dyed red, each facing
the player a few blocks ahead (tests/client/mobs_window_test.cpp); then whatever the
client sends until it closes.

    mob_scenarios.py SCENARIO [--record FILE] [--seconds N] [--signals DIR]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import login_scenarios as ls  # noqa: E402
import play_packets as pp  # noqa: E402
import play_scenarios as ps  # noqa: E402
import scene_scenarios as ss  # noqa: E402
from test_server import PLAY_CB, scenario  # noqa: E402

# Entity types of the 26.3 registry; synced data serializers.
SHEEP, ZOMBIE = 114, 154
BYTE_DATA, BOOLEAN_DATA = 0, 8
# Synced data indices: a zombie's baby flag, a sheep's wool byte (dye in the low
# nibble, 0x10 when sheared).
ZOMBIE_BABY, SHEEP_WOOL = 16, 18
RED_WOOL = 14

ZOMBIE_ID, BABY_ID, SHEEP_ID = 301, 302, 303
ZOMBIE_AT = (7.0, 65.0, 12.5)
BABY_AT = (9.0, 65.0, 11.5)
SHEEP_AT = (10.5, 65.0, 14.0)


@scenario("play-mobs", "the join in creative before a zombie, a baby zombie and a sheep with red wool, "
                       "all facing the player; then whatever the client sends until it closes")
def play_mobs(conn, args):
    ss.join_scene(conn, {})
    for entity_id, kind, at, uuid in ((ZOMBIE_ID, ZOMBIE, ZOMBIE_AT, 0x3010), (BABY_ID, ZOMBIE, BABY_AT, 0x3020),
                                      (SHEEP_ID, SHEEP, SHEEP_AT, 0x3030)):
        conn.send(PLAY_CB["add_entity"], pp.add_entity(entity_id, uuid, kind, *at, 0, 180, 180, 0))
    conn.send(PLAY_CB["set_entity_data"], pp.set_entity_data(BABY_ID, [(ZOMBIE_BABY, BOOLEAN_DATA, b"\x01")]))
    conn.send(PLAY_CB["set_entity_data"],
              pp.set_entity_data(SHEEP_ID, [(SHEEP_WOOL, BYTE_DATA, bytes([RED_WOOL]))]))
    ss.place_player(conn)
    ps.wait_for_end(conn)
    ls.ok(conn)


if __name__ == "__main__":
    sys.exit(ps.main())
