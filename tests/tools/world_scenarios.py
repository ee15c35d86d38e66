#!/usr/bin/env python3
"""The server side of the world view's window tests: a hill of stone with a sealed cave
for the cave culling, and a grass floor whose biome colours the server changes in a
reconfiguration. Built on the play scenarios' join helpers, written from the packet
tables.

The test that drives the window (tests/client/world_view_window_test.cpp) moves the
scenario on with files in --signals, as in the play-weather scenario.

    world_scenarios.py SCENARIO [--record FILE] [--seconds N] [--signals DIR]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import login_scenarios as ls  # noqa: E402
import nbt_reference as nbt  # noqa: E402
import play_scenarios as ps  # noqa: E402
from test_server import CONFIG_CB, CONFIG_SB, PLAY_CB, PLAY_SB, scenario, varint  # noqa: E402

AIR = 0
SPECTATOR = 3

# The cave: air at x 4..11, y 18..25 and z 36..43, inside the section of column (0, 2)
# from y 16 to 31, which it does not touch at any side: every other block below the
# floor is stone. From a camera in the stone of the section in front of it (column
# (0, 1)) the cave's section is a neighbour; from the one before that (column (0, 0))
# a whole sealed section lies between them.
CAVE_LOW = (4, 18, 36)
CAVE_HIGH = (11, 25, 43)
CAVE_NEAR = (8.5, 20.0, 24.5, 0.0, 0.0)  # yaw 0 looks along +z
CAVE_FAR = (8.5, 20.0, 8.5, 0.0, 0.0)
CAVE_COLUMNS = [(x, z) for x in (-1, 0, 1) for z in (-1, 0, 1, 2, 3)]


def in_cave(x, y, z):
    return all(low <= v <= high for v, low, high in zip((x, y, z), CAVE_LOW, CAVE_HIGH))


def cave_column(chunk_x, chunk_z):
    """The overworld column of the play scenarios (stone to y 63, grass at 64), with the
    cave's air cut out of the stone where it lies in this column."""
    sections = b""
    for index in range(ps.OVERWORLD_HEIGHT // 16):
        base_y = ps.OVERWORLD_MIN_Y + index * 16
        if base_y < 64:
            states = [ps.STONE] * 4096
            for cell in range(4096):
                x, y, z = chunk_x * 16 + (cell & 15), base_y + (cell >> 8), chunk_z * 16 + ((cell >> 4) & 15)
                if in_cave(x, y, z):
                    states[cell] = AIR
            if AIR in states:
                sections += ps.section(sum(1 for s in states if s), ps.indirect_states(states))
            else:
                sections += ps.section(4096, ps.single_value(ps.STONE))
        elif base_y == 64:
            states = [ps.GRASS] * 256 + [AIR] * (4096 - 256)
            sections += ps.section(256, ps.indirect_states(states))
        else:
            sections += ps.section(0, ps.single_value(AIR))
    no_light = varint(0) * 6
    return (ps.i32(chunk_x) + ps.i32(chunk_z) + varint(0) + varint(len(sections)) + sections +
            varint(0) + no_light)


def until_teleport_answer(conn, teleport_id, at):
    """Reads the client's frames until its answer to the teleport, which must repeat it."""
    wanted = ps.varint(teleport_id) + b"".join(ps.f64(v) for v in at[:3]) + ps.f32(at[3]) + ps.f32(at[4])
    while True:
        packet_id, body = conn.read_frame()
        if packet_id == PLAY_SB["accept_teleportation"]:
            ls.check(body == wanted, "teleport answer %s, wanted %s" % (body.hex(), wanted.hex()))
            return


@scenario("play-cave", "the join in spectator inside the stone of a hill, 15 columns with a sealed cave "
                       "at x 4..11, y 18..25, z 36..43, looking at it from z 24.5; on the file 'far' in "
                       "--signals a teleport back to z 8.5; then whatever the client sends until it closes")
def play_cave(conn, args):
    ls.offline_login_and_configure(conn, frames=[ps.dimension_type_registry()])
    ps.expect_play_start(conn)
    conn.send(PLAY_CB["login"], ps.join_game(respawn_screen=False, game_mode=SPECTATOR))
    conn.send(PLAY_CB["chunk_batch_start"])
    for chunk_x, chunk_z in CAVE_COLUMNS:
        conn.send(PLAY_CB["level_chunk_with_light"], cave_column(chunk_x, chunk_z))
    conn.send(PLAY_CB["chunk_batch_finished"], varint(len(CAVE_COLUMNS)))
    ps.expect(conn, PLAY_SB["chunk_batch_received"], ps.f32(64.0))
    conn.send(PLAY_CB["player_position"], ps.player_position(1, *CAVE_NEAR))
    ps.expect_teleport_answer(conn, 1, *CAVE_NEAR)
    ps.expect(conn, PLAY_SB["player_loaded"], b"")
    conn.recorder.write({"event": "spawned"})
    ps.wait_signal_reading(conn, args, "far")
    conn.send(PLAY_CB["player_position"], ps.player_position(2, *CAVE_FAR))
    until_teleport_answer(conn, 2, CAVE_FAR)
    conn.recorder.write({"event": "teleported"})
    # Keep-alives, so that the client stays in the world while the test looks.
    ps.serve_ticks_until_closed(conn)
    ls.ok(conn)


# The grass floor: the play scenarios' columns, seen straight down under the hand
# test's sky, whose light the test knows. No biome registry at first, so the floor has
# the default (plains) colours; at the file 'recolour' a reconfiguration brings a
# biome registry whose first biome has a grass colour of its own, and the loaded floor
# must take it without a chunk being sent again.
GRASS_SPAWN = (ps.SPAWN[0], ps.SPAWN[1], ps.SPAWN[2], 0.0, 90.0)
RECOLOURED_GRASS = 0x4080C0


def biome_registry(grass):
    """The biome registry with one biome, plains, whose effects give the grass colour."""
    effects = [(b"grass_color", (nbt.INT, grass)), (b"water_color", (nbt.INT, 0x3F76E4))]
    data = [(b"temperature", (nbt.FLOAT, 0.8)), (b"downfall", (nbt.FLOAT, 0.4)),
            (b"has_precipitation", (nbt.BYTE, 1)), (b"effects", (nbt.COMPOUND, effects))]
    network_nbt = bytes([nbt.COMPOUND]) + nbt.write_payload(nbt.COMPOUND, data)
    return (CONFIG_CB["registry_data"], ls.registry_body("minecraft:worldgen/biome", [("minecraft:plains", network_nbt)]))


def reconfigure_with(conn, frames):
    """Start-configuration, the client's acknowledgement after whatever play frames
    were still on their way, the frames, and the finish and its acknowledgement."""
    conn.send(PLAY_CB["start_configuration"])
    while True:
        packet_id, _ = conn.read_frame()
        if packet_id == PLAY_SB["configuration_acknowledged"]:
            break
    conn.state = "configuration"
    for packet_id, body in frames:
        conn.send(packet_id, body)
    conn.send(CONFIG_CB["finish_configuration"])
    ps.expect(conn, CONFIG_SB["finish_configuration"], b"")
    conn.state = "play"


def join_floor_at_noon(conn, spawn):
    """The play start on the nine grass-floor columns at noon (time stopped), the player
    placed at spawn (x, y, z, yaw, pitch) and loaded."""
    ps.expect_play_start(conn)
    conn.send(PLAY_CB["login"], ps.join_game(respawn_screen=False))
    conn.send(PLAY_CB["chunk_batch_start"])
    for chunk_x in (-1, 0, 1):
        for chunk_z in (-1, 0, 1):
            conn.send(PLAY_CB["level_chunk_with_light"], ps.overworld_column(chunk_x, chunk_z))
    conn.send(PLAY_CB["chunk_batch_finished"], varint(9))
    ps.expect(conn, PLAY_SB["chunk_batch_received"], ps.f32(64.0))
    conn.send(PLAY_CB["set_time"], ps.set_time_stopped(1000, 6000))
    conn.send(PLAY_CB["player_position"], ps.player_position(1, *spawn))
    ps.expect_teleport_answer(conn, 1, *spawn)
    ps.expect(conn, PLAY_SB["player_loaded"], b"")


@scenario("play-grass", "the join under the hand test's sky at noon, looking straight down at the grass "
                        "floor without a biome registry; on the file 'recolour' in --signals a "
                        "reconfiguration with a biome registry whose plains grass is #4080c0; then "
                        "whatever the client sends until it closes")
def play_grass(conn, args):
    ls.offline_login_and_configure(conn, frames=ps.weather_registries(ps.HAND_DIMENSION_ATTRIBUTES))
    join_floor_at_noon(conn, GRASS_SPAWN)
    conn.recorder.write({"event": "spawned"})
    ps.wait_signal_reading(conn, args, "recolour")
    reconfigure_with(conn, [biome_registry(RECOLOURED_GRASS)])
    conn.recorder.write({"event": "recoloured"})
    ps.serve_ticks_until_closed(conn)
    ls.ok(conn)


# Rain around the player and a particle before the eyes: the grass floor of plains (a
# biome that rains), the player at noon looking level along +z; then rain at level 1,
# and a flame 3 blocks ahead at eye height every five ticks, so that one always burns.
RAIN_SPAWN = (ps.SPAWN[0], ps.SPAWN[1], ps.SPAWN[2], 0.0, 0.0)
FLAME_AT = (ps.SPAWN[0], ps.SPAWN[1] + 1.62, ps.SPAWN[2] + 3.0)


@scenario("play-rain", "the join at noon into plains, looking level along +z; then rain at level 1 and "
                       "a flame 3 blocks ahead at eye height every five ticks until the client closes")
def play_rain(conn, args):
    frames = ps.weather_registries(ps.HAND_DIMENSION_ATTRIBUTES) + [biome_registry(0x7CBD6B)]
    ls.offline_login_and_configure(conn, frames=frames)
    join_floor_at_noon(conn, RAIN_SPAWN)
    conn.send(PLAY_CB["game_event"], ps.pp.game_event(1, 0.0))
    conn.send(PLAY_CB["game_event"], ps.pp.game_event(7, 1.0))
    conn.recorder.write({"event": "raining"})

    def flame(ticks):
        if ticks % 5 == 0:
            conn.send(PLAY_CB["level_particles"], ps.pp.level_particles(ps.pp.particle("flame"), *FLAME_AT, 0))

    ps.serve_ticks_until_closed(conn, flame)


# The minimap's ground: the play scenarios' grass floor (stone to y 63, grass at 64)
# with a pond, water 5 deep (y 60..64) over sand at x 0..7, z -8..-1, and a covered
# cave, air at x 2..13, y 40..43, z 2..13, under 20 blocks of stone and the grass. The
# player stands on the cave's floor. The server first switches the cave view off on
# "zarn:features", and on the file 'allow' in --signals sends an empty list.
MINIMAP_WATER = 89
MINIMAP_SAND = 121
MINIMAP_SPAWN = (8.5, 40.0, 8.5, 180.0, 0.0)
MINIMAP_COLUMNS = [(x, z) for x in (-1, 0, 1) for z in (-1, 0, 1)]


def minimap_block(x, y, z):
    if 2 <= x <= 13 and 2 <= z <= 13 and 40 <= y <= 43:
        return AIR
    if 0 <= x <= 7 and -8 <= z <= -1:
        if 60 <= y <= 64:
            return MINIMAP_WATER
        if y == 59:
            return MINIMAP_SAND
    if y < 64:
        return ps.STONE
    return ps.GRASS if y == 64 else AIR


def minimap_column(chunk_x, chunk_z):
    sections = b""
    for index in range(ps.OVERWORLD_HEIGHT // 16):
        base_y = ps.OVERWORLD_MIN_Y + index * 16
        states = [minimap_block(chunk_x * 16 + (cell & 15), base_y + (cell >> 8), chunk_z * 16 + ((cell >> 4) & 15))
                  for cell in range(4096)]
        non_air = sum(1 for s in states if s != AIR)
        if len(set(states)) == 1:
            sections += ps.section(non_air, ps.single_value(states[0]))
        else:
            sections += ps.section(non_air, ps.indirect_states(states))
    no_light = varint(0) * 6
    return (ps.i32(chunk_x) + ps.i32(chunk_z) + varint(0) + varint(len(sections)) + sections +
            varint(0) + no_light)


def features(names):
    body = varint(len(names)) + b"".join(ps.string(name) for name in names)
    return ps.pp.plugin_message("zarn:features", body)


@scenario("play-minimap", "the join in creative on the floor of a covered cave beside a grass floor with a "
                          "pond of water over sand, the cave view switched off on \"zarn:features\"; on the "
                          "file 'allow' in --signals an empty list; then whatever the client sends until it closes")
def play_minimap(conn, args):
    ls.offline_login_and_configure(conn, frames=[ps.dimension_type_registry()])
    ps.expect_play_start(conn)
    conn.send(PLAY_CB["login"], ps.join_game(respawn_screen=False))
    conn.send(PLAY_CB["custom_payload"], features(["cave"]))
    conn.send(PLAY_CB["chunk_batch_start"])
    for chunk_x, chunk_z in MINIMAP_COLUMNS:
        conn.send(PLAY_CB["level_chunk_with_light"], minimap_column(chunk_x, chunk_z))
    conn.send(PLAY_CB["chunk_batch_finished"], varint(len(MINIMAP_COLUMNS)))
    ps.expect(conn, PLAY_SB["chunk_batch_received"], ps.f32(64.0))
    conn.send(PLAY_CB["player_position"], ps.player_position(1, *MINIMAP_SPAWN))
    ps.expect_teleport_answer(conn, 1, *MINIMAP_SPAWN)
    ps.expect(conn, PLAY_SB["player_loaded"], b"")
    conn.recorder.write({"event": "spawned"})
    ps.wait_signal_reading(conn, args, "allow")
    conn.send(PLAY_CB["custom_payload"], features([]))
    conn.recorder.write({"event": "allowed"})
    ps.serve_ticks_until_closed(conn)
    ls.ok(conn)


if __name__ == "__main__":
    # The play scenarios' command line serves every registered scenario, these too.
    sys.exit(ps.main())
