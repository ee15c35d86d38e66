#!/usr/bin/env python3
"""Scenarios of the scripted test server that put things in front of the player for
the window tests to look at, under the hand test's sky at noon with full sky light
(so that the tests know the lightmap):

play-block-entities: a chest, a sign with text, a banner with two patterns and a
bell just in front of the spawn; on the test's file 'open' in --signals the chest's
block event opens its lid, on 'ring' the bell's rings it
(tests/client/block_entity_window_test.cpp).

play-worn: a zombie in dyed leather armour, a wolf leashed to it and a dropped stack
(tests/client/worn_window_test.cpp).

Both then read whatever the client sends until it closes, with a keep-alive every 100
ticks so that the client does not give up on a quiet server.

    scene_scenarios.py SCENARIO [--record FILE] [--seconds N] [--signals DIR]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import login_scenarios as ls  # noqa: E402
import play_packets as pp  # noqa: E402
import play_scenarios as ps  # noqa: E402
from test_server import PLAY_CB, PLAY_SB, i32, scenario, varint  # noqa: E402

# The spawn, looking along +z and down a little at what stands on the floor.
SCENE_SPAWN = (ps.SPAWN[0], ps.SPAWN[1], ps.SPAWN[2], 0.0, 25.0)

# Block states of the 26.3 block table.
CHEST_NORTH = 5544      # single, facing north (its front towards the player), dry
OAK_SIGN_NORTH = 6908   # rotation 8: the front faces north, dry
RED_BANNER_NORTH = 15006  # rotation 8
BELL_FLOOR = 24163      # on the floor, facing north, not powered

# Block ids of the 26.3 block registry, as block events name them.
CHEST_BLOCK, BELL_BLOCK = 245, 938
# Block-entity types of the 26.3 registry.
SIGN_TYPE, BANNER_TYPE = 7, 20

CHEST_AT = (8, 65, 11)
SIGN_AT = (10, 65, 11)
BANNER_AT = (11, 65, 13)
BELL_AT = (6, 65, 11)

SIGN_TEXT = {"front_text": {"messages": ["XXXXX", "XXXXX", "XXXXX", ""], "color": "blue",
                            "has_glowing_text": False}}
BANNER_PATTERNS = {"patterns": [{"pattern": "minecraft:stripe_top", "color": "blue"},
                                {"pattern": "minecraft:border", "color": "yellow"}]}


def join_scene(conn, cells, registries=()):
    """The hand test's sky and light (and the further registry frames given), the 3 x 3
    columns with `cells` ((x, y, z) -> state) in column (0, 0), time 6000 stopped."""
    extra = {(x, y - 64, z): state for (x, y, z), state in cells.items()}
    ls.offline_login_and_configure(conn, frames=ps.weather_registries(ps.HAND_DIMENSION_ATTRIBUTES) + list(registries))
    ps.expect_play_start(conn)
    conn.send(PLAY_CB["login"], ps.join_game(respawn_screen=False))
    conn.send(PLAY_CB["chunk_batch_start"])
    for chunk_x in (-1, 0, 1):
        for chunk_z in (-1, 0, 1):
            column = extra if (chunk_x, chunk_z) == (0, 0) else None
            conn.send(PLAY_CB["level_chunk_with_light"], ps.overworld_column(chunk_x, chunk_z, column))
    conn.send(PLAY_CB["chunk_batch_finished"], varint(9))
    ps.expect(conn, PLAY_SB["chunk_batch_received"], ps.f32(64.0))
    conn.send(PLAY_CB["set_time"], ps.set_time_stopped(1000, 6000))


def place_player(conn):
    conn.send(PLAY_CB["player_position"], ps.player_position(1, *SCENE_SPAWN))
    ps.expect_teleport_answer(conn, 1, *SCENE_SPAWN)
    ps.expect(conn, PLAY_SB["player_loaded"], b"")
    conn.recorder.write({"event": "spawned"})


@scenario("play-block-entities", "the join in creative before a chest, a blue-lettered sign, a red banner "
                                 "with a blue top stripe and a yellow border, and a bell; on the test's file "
                                 "'open' the chest's block event (action 1, one viewer), on 'ring' the bell's "
                                 "(action 1, towards east); then whatever the client sends until it closes")
def play_block_entities(conn, args):
    join_scene(conn, {CHEST_AT: CHEST_NORTH, SIGN_AT: OAK_SIGN_NORTH, BANNER_AT: RED_BANNER_NORTH,
                      BELL_AT: BELL_FLOOR})
    conn.send(PLAY_CB["block_entity_data"], pp.block_entity_data(SIGN_AT, SIGN_TYPE, SIGN_TEXT))
    conn.send(PLAY_CB["block_entity_data"], pp.block_entity_data(BANNER_AT, BANNER_TYPE, BANNER_PATTERNS))
    place_player(conn)
    ps.wait_signal_reading(conn, args, "open")
    conn.send(PLAY_CB["block_event"], pp.block_event(CHEST_AT, 1, 1, CHEST_BLOCK))
    ps.wait_signal_reading(conn, args, "ring")
    conn.send(PLAY_CB["block_event"], pp.block_event(BELL_AT, 1, 5, BELL_BLOCK))
    ps.serve_ticks_until_closed(conn)
    ls.ok(conn)


# Entity types and item ids of the 26.3 registries; synced data serializers.
WOLF, ITEM_ENTITY, ZOMBIE = 152, 72, 154
DIAMOND, LEATHER_CHESTPLATE = 1012, 1069
DYED_COLOR = 47          # the item component: an int colour
ITEM_STACK_DATA = 7      # the synced data serializer of an item stack
CHEST_SLOT = 4
ZOMBIE_ID, WOLF_ID, DROPPED_ID = 201, 202, 203
ZOMBIE_AT = (8.5, 65.0, 11.5)
WOLF_AT = (10.5, 65.0, 12.5)
DROPPED_AT = (7.5, 65.0, 11.0)
ARMOUR_DYE = 0x3050E0


@scenario("play-worn", "the join in creative holding a diamond, before a zombie facing the player in a "
                       "leather chestplate dyed #3050E0, a wolf leashed to the zombie and a dropped stack "
                       "of 20 diamonds; then whatever the client sends until it closes")
def play_worn(conn, args):
    join_scene(conn, {})
    hotbar = [pp.item(DIAMOND, 1) if slot == 36 else pp.empty_item() for slot in range(46)]
    conn.send(PLAY_CB["container_set_content"], pp.container_set_content(0, 1, hotbar, pp.empty_item()))
    conn.send(PLAY_CB["set_held_slot"], pp.set_held_slot(0))
    conn.send(PLAY_CB["add_entity"], pp.add_entity(ZOMBIE_ID, 0x2010, ZOMBIE, *ZOMBIE_AT, 0, 180, 180, 0))
    chestplate = pp.item(LEATHER_CHESTPLATE, 1, varint(DYED_COLOR) + i32(ARMOUR_DYE), added=1)
    conn.send(PLAY_CB["set_equipment"], pp.set_equipment(ZOMBIE_ID, [(CHEST_SLOT, chestplate)]))
    conn.send(PLAY_CB["add_entity"], pp.add_entity(WOLF_ID, 0x2020, WOLF, *WOLF_AT, 0, 180, 180, 0))
    conn.send(PLAY_CB["set_entity_link"], pp.set_entity_link(WOLF_ID, ZOMBIE_ID))
    conn.send(PLAY_CB["add_entity"], pp.add_entity(DROPPED_ID, 0x2030, ITEM_ENTITY, *DROPPED_AT,
                                                   0, 0, 0, 0))
    conn.send(PLAY_CB["set_entity_data"], pp.set_entity_data(DROPPED_ID, [(8, ITEM_STACK_DATA, pp.item(DIAMOND, 20))]))
    place_player(conn)
    ps.serve_ticks_until_closed(conn)
    ls.ok(conn)


if __name__ == "__main__":
    sys.exit(ps.main())
