#!/usr/bin/env python3
"""Scenarios of the scripted test server for the dragon fight and auto-GG tests:

play-autogg: the join in survival looking up, then the system message
"WINNER: Team Blauw"; every chat message the client sends is recorded as
{"event": "chat", "message": TEXT} (tests/client/autogg_window_test.cpp).

play-end: the join into "minecraft:the_end" in survival looking up, the player at the
spawn facing -x; on the test's file 'dragon' in --signals an ender dragon (health 200,
phase 0) appears 100 blocks behind the player with four end crystals beaming at it; on
'kill' one crystal is removed, an explosion goes off beside them, the dragon's health
drops to 0 and its phase to 9, and after 30 client ticks the dragon is removed
(tests/client/dragon_window_test.cpp).

Each then reads whatever the client sends until it closes, with a keep-alive now and
then so that the client does not give up on a quiet server.

    dragon_scenarios.py SCENARIO [--record FILE] [--seconds N] [--signals DIR]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import login_scenarios as ls  # noqa: E402
import play_packets as pp  # noqa: E402
import play_scenarios as ps  # noqa: E402
import test_server as ts  # noqa: E402
from test_server import PLAY_CB, PLAY_SB, scenario  # noqa: E402


def read_varint(body, at):
    value, shift = 0, 0
    while True:
        byte = body[at]
        at += 1
        value |= (byte & 0x7F) << shift
        if not byte & 0x80:
            return value, at
        shift += 7


def chat_text(body):
    """The message of a serverbound chat body: a length-prefixed UTF-8 string first."""
    length, at = read_varint(body, 0)
    return body[at:at + length].decode("utf-8", "replace")


def record_chats_until_closed(conn):
    """Records each chat message, answers with keep-alives every 100 tick ends, until
    the client closes its side."""
    ticks = 0
    try:
        while True:
            packet_id, body = conn.read_frame()
            if packet_id == PLAY_SB["chat"]:
                conn.recorder.write({"event": "chat", "message": chat_text(body)})
            elif packet_id == PLAY_SB["client_tick_end"]:
                ticks += 1
                if ticks % 100 == 0:
                    conn.send(PLAY_CB["keep_alive"], ps.KEEP_ALIVE)
    except ts.Closed:
        conn.recorder.write({"event": "end_of_stream"})
    except (OSError, ValueError):
        pass


@scenario("play-autogg", "the join in survival looking up, then the system message \"WINNER: Team Blauw\"; "
                         "every chat message the client sends is recorded")
def play_autogg(conn, args):
    ps.join_world(conn, game_mode=0)
    conn.send(PLAY_CB["player_position"], ps.player_position(1, *ps.HUD_SPAWN))
    ps.expect_teleport_answer(conn, 1, *ps.HUD_SPAWN)
    ps.expect(conn, PLAY_SB["player_loaded"], b"")
    conn.send(PLAY_CB["system_chat"], pp.system_chat("WINNER: Team Blauw", False))
    conn.recorder.write({"event": "match_end_sent"})
    record_chats_until_closed(conn)
    ls.ok(conn)


# Entity types of the 26.3 registry and the synced data serializers used.
ENDER_DRAGON, END_CRYSTAL = 44, 46
INT_DATA, FLOAT_DATA, OPTIONAL_BLOCK_POS_DATA = 1, 3, 11
DRAGON_ID = 500
CRYSTAL_IDS = (501, 502, 503, 504)
# Behind the player (who faces -x from x 8.5), so that nothing of the fight covers the
# probes; inside the 160 blocks around the origin where crystals count.
DRAGON_AT = (108.0, 80.0, 8.0)
CRYSTALS_AT = ((100.0, 70.0, 0.0), (100.0, 70.0, 16.0), (116.0, 70.0, 0.0), (116.0, 70.0, 16.0))
BEAM_TARGET = (108, 90, 8)


def dragon_data(health, phase):
    return pp.set_entity_data(DRAGON_ID, [(9, FLOAT_DATA, pp.f32(health)), (16, INT_DATA, ts.varint(phase))])


def crystal_beam(crystal_id):
    return pp.set_entity_data(crystal_id, [(8, OPTIONAL_BLOCK_POS_DATA,
                                            ts.boolean(True) + pp.position(*BEAM_TARGET))])


def read_ticks_with_keep_alives(conn, ticks):
    seen = 0
    while seen < ticks:
        packet_id, _ = conn.read_frame()
        if packet_id == PLAY_SB["client_tick_end"]:
            seen += 1
            if seen % 20 == 0:
                conn.send(PLAY_CB["keep_alive"], ps.KEEP_ALIVE)


@scenario("play-end", "the join into the End; at 'dragon' a dragon with four beaming crystals, at 'kill' "
                      "one crystal gone, an explosion, the dragon dying and then removed")
def play_end(conn, args):
    ls.offline_login_and_configure(conn, frames=[ps.dimension_type_registry()])
    ps.expect_play_start(conn)
    conn.send(PLAY_CB["login"], ps.join_game(respawn_screen=False, dimension="minecraft:the_end", game_mode=0))
    conn.send(PLAY_CB["chunk_batch_start"])
    for chunk_x in (-1, 0, 1):
        for chunk_z in (-1, 0, 1):
            conn.send(PLAY_CB["level_chunk_with_light"], ps.overworld_column(chunk_x, chunk_z))
    conn.send(PLAY_CB["chunk_batch_finished"], ts.varint(9))
    ps.expect(conn, PLAY_SB["chunk_batch_received"], ps.f32(64.0))
    conn.send(PLAY_CB["player_position"], ps.player_position(1, *ps.HUD_SPAWN))
    ps.expect_teleport_answer(conn, 1, *ps.HUD_SPAWN)
    ps.expect(conn, PLAY_SB["player_loaded"], b"")
    # The client answers the first position from its network thread, before the frame
    # that first draws the world. Its ticks come from the frame loop: three of them
    # later that frame is on the screen, so the test's first readings see the sky and
    # not the screen shown while joining.
    read_ticks_with_keep_alives(conn, 3)
    conn.recorder.write({"event": "spawned"})

    ps.wait_signal_reading(conn, args, "dragon")
    conn.send(PLAY_CB["add_entity"], pp.add_entity(DRAGON_ID, 0x3000, ENDER_DRAGON, *DRAGON_AT, 0, 0, 0, 0))
    conn.send(PLAY_CB["set_entity_data"], dragon_data(200.0, 0))
    for n, (crystal_id, at) in enumerate(zip(CRYSTAL_IDS, CRYSTALS_AT)):
        conn.send(PLAY_CB["add_entity"], pp.add_entity(crystal_id, 0x3001 + n, END_CRYSTAL, *at, 0, 0, 0, 0))
        conn.send(PLAY_CB["set_entity_data"], crystal_beam(crystal_id))
    conn.recorder.write({"event": "dragon_sent"})

    ps.wait_signal_reading(conn, args, "kill")
    conn.send(PLAY_CB["remove_entities"], pp.remove_entities([CRYSTAL_IDS[3]]))
    conn.send(PLAY_CB["explode"], pp.explode(116.0, 70.0, 16.0, 4.0))
    conn.send(PLAY_CB["set_entity_data"], dragon_data(0.0, 9))
    read_ticks_with_keep_alives(conn, 30)
    conn.send(PLAY_CB["remove_entities"], pp.remove_entities([DRAGON_ID]))
    conn.recorder.write({"event": "dragon_removed"})
    ps.serve_ticks_until_closed(conn)
    ls.ok(conn)


if __name__ == "__main__":
    sys.exit(ps.main())
