#!/usr/bin/env python3
"""Scenarios of the scripted test server with entities that are not mobs around the
spawn, under the hand test's sky at noon with full sky light (so that the tests know
the lightmap):

play-neighbours: two other players in the player list whose textures properties name
one skin on the texture server, one facing the spawn and one with its back to it; a
two-block painting of a registered variant, an item frame holding a diamond, a
minecart, an oak boat, a text display and a lightning bolt
(tests/client/neighbours_window_test.cpp). It then reads whatever the client sends,
with a keep-alive every 100 ticks, until it closes.

    entity_scenarios.py SCENARIO [--record FILE] [--seconds N] [--signals DIR]
"""

import base64
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import login_scenarios as ls  # noqa: E402
import nbt_reference as nbt  # noqa: E402
import play_packets as pp  # noqa: E402
import play_scenarios as ps  # noqa: E402
import scene_scenarios as ss  # noqa: E402
from test_server import CONFIG_CB, PLAY_CB, scenario, varint  # noqa: E402

# The eye at the spawn looks along +z and a little down; east (+x) is on the left.
NEIGHBOURS_SPAWN = (8.5, 65.0, 8.5, 0.0, 10.0)

# Entity types and an item id of the 26.3 registries.
ITEM_FRAME, LIGHTNING_BOLT, MINECART, OAK_BOAT, PAINTING, TEXT_DISPLAY, PLAYER = 74, 78, 86, 90, 94, 135, 159
DIAMOND = 1012
# Synced data serializers: a byte, a text component, an item stack, a painting variant.
BYTE_DATA, TEXT_DATA, ITEM_STACK_DATA, PAINTING_VARIANT_DATA = 0, 5, 7, 34
BILLBOARD_CENTRE = 3  # a display's billboard byte: it turns to face the camera
NORTH = 2  # the direction a hanging entity's front faces: towards the spawn

# The two players share one skin; the second wears a cape from the vendor's service.
FACING_UUID = 0x5A524E00000000000000000000000053
TURNED_UUID = 0x5A524E00000000000000000000000054
SKIN_TEXTURE_ID = "5a524e0c0ded5c1e"

FACING_AT = (8.5, 65.0, 12.5)
TURNED_AT = (10.0, 65.0, 12.5)
PAINTING_AT = (6.0, 67.5, 15.0)
FRAME_AT = (11.5, 68.5, 15.0)
MINECART_AT = (5.5, 65.0, 13.5)
BOAT_AT = (12.0, 65.0, 13.5)
TEXT_AT = (8.5, 68.2, 15.0)
LIGHTNING_AT = (-15.0, 65.0, 45.0)
TEXT = "XXXX"  # the test's font has that one glyph


def textures_property(player_uuid, name):
    textures = {"timestamp": 1, "profileId": "%032x" % player_uuid, "profileName": name,
                "textures": {"SKIN": {"url": "http://textures.minecraft.net/texture/" + SKIN_TEXTURE_ID}}}
    return base64.b64encode(json.dumps(textures).encode()).decode()


def painting_variants():
    """One registered painting, two blocks wide and one high: "minecraft:kebab"."""
    data = [(b"asset_id", (nbt.STRING, b"minecraft:kebab")), (b"width", (nbt.INT, 2)), (b"height", (nbt.INT, 1))]
    network_nbt = bytes([nbt.COMPOUND]) + nbt.write_payload(nbt.COMPOUND, data)
    return (CONFIG_CB["registry_data"], ls.registry_body("minecraft:painting_variant", [("minecraft:kebab", network_nbt)]))


@scenario("play-neighbours", "the join in creative into the hand test's sky at noon, looking south and a "
                             "little down; 'Gekleurd' facing the spawn and 'Omgedraaid' with its back to it, "
                             "both listed with one skin on the texture server; a 2 x 1 painting, an item frame "
                             "with a diamond, a minecart, an oak boat, a text display and a lightning bolt; "
                             "then whatever the client sends until it closes")
def play_neighbours(conn, args):
    ss.join_scene(conn, {}, registries=[painting_variants()])

    conn.send(PLAY_CB["player_info_update"], pp.player_info_add_with_textures([
        (FACING_UUID, "Gekleurd", 1, textures_property(FACING_UUID, "Gekleurd")),
        (TURNED_UUID, "Omgedraaid", 1, textures_property(TURNED_UUID, "Omgedraaid"))]))
    conn.send(PLAY_CB["add_entity"], pp.add_entity(301, FACING_UUID, PLAYER, *FACING_AT, 0, 180, 180, 0))
    conn.send(PLAY_CB["add_entity"], pp.add_entity(302, TURNED_UUID, PLAYER, *TURNED_AT, 0, 0, 0, 0))

    conn.send(PLAY_CB["add_entity"], pp.add_entity(303, 0x3030, PAINTING, *PAINTING_AT, 0, 0, 0, NORTH))
    conn.send(PLAY_CB["set_entity_data"], pp.set_entity_data(303, [(9, PAINTING_VARIANT_DATA, varint(1))]))
    conn.send(PLAY_CB["add_entity"], pp.add_entity(304, 0x3040, ITEM_FRAME, *FRAME_AT, 0, 0, 0, NORTH))
    conn.send(PLAY_CB["set_entity_data"], pp.set_entity_data(304, [(9, ITEM_STACK_DATA, pp.item(DIAMOND, 1))]))
    conn.send(PLAY_CB["add_entity"], pp.add_entity(305, 0x3050, MINECART, *MINECART_AT, 0, 0, 0, 0))
    conn.send(PLAY_CB["add_entity"], pp.add_entity(306, 0x3060, OAK_BOAT, *BOAT_AT, 0, 0, 0, 0))
    conn.send(PLAY_CB["add_entity"], pp.add_entity(307, 0x3070, TEXT_DISPLAY, *TEXT_AT, 0, 0, 0, 0))
    conn.send(PLAY_CB["set_entity_data"], pp.set_entity_data(307, [(15, BYTE_DATA, pp.u8(BILLBOARD_CENTRE)),
                                                                   (23, TEXT_DATA, pp.text(TEXT))]))
    conn.send(PLAY_CB["add_entity"], pp.add_entity(308, 0x3080, LIGHTNING_BOLT, *LIGHTNING_AT, 0, 0, 0, 0))

    conn.send(PLAY_CB["player_position"], ps.player_position(1, *NEIGHBOURS_SPAWN))
    ps.expect_teleport_answer(conn, 1, *NEIGHBOURS_SPAWN)
    ps.expect(conn, ps.PLAY_SB["player_loaded"], b"")
    conn.recorder.write({"event": "spawned"})
    ps.serve_ticks_until_closed(conn)
    ls.ok(conn)


if __name__ == "__main__":
    sys.exit(ps.main())
