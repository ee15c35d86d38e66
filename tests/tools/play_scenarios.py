#!/usr/bin/env python3
"""The server side of the play phase for the client's tests, on top of the scripted
test server (frames, recorder, serving loop) and its login and configuration helpers.

Written from the protocol's packet tables: every play packet is built here from its
fields with struct, and every answer the client sends is checked byte for byte in the
order it must come. A scenario raises ValueError (recorded as
{"event": "protocol_error"}) on the first difference and records
{"event": "scenario_ok"} when everything matched.

    play_scenarios.py SCENARIO [--record FILE] [--seconds N]
"""

import argparse
import os
import select
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import login_scenarios as ls  # noqa: E402
import nbt_reference as nbt  # noqa: E402
import play_packets as pp  # noqa: E402
import test_server as ts  # noqa: E402
from test_server import CONFIG_CB, CONFIG_SB, PLAY_CB, PLAY_SB, boolean, i32, i64, nbt_string_tag, scenario, string, varint  # noqa: E402

ENTITY_ID = 17
KEEP_ALIVE = bytes.fromhex("0102030405060708")
CHAT = "\u00a7aHallo\u00a7r \x1b[2Jwereld"


def f32(value):
    return struct.pack(">f", value)


def f64(value):
    return struct.pack(">d", value)


def u8(value):
    return bytes([value])


def join_game(respawn_screen, dimension="minecraft:overworld", game_mode=1):
    return (i32(ENTITY_ID) + boolean(False) + varint(1) + string("minecraft:overworld") +
            varint(20) + varint(10) + varint(8) + boolean(False) + boolean(respawn_screen) +
            boolean(False) + varint(0) + string(dimension) + i64(1234) + u8(game_mode) +
            u8(255) + boolean(False) + boolean(False) + boolean(False) + varint(0) + varint(63) +
            boolean(False) + boolean(False))


def respawn(dimension):
    return (varint(0) + string(dimension) + i64(99) + u8(0) + u8(255) + boolean(False) +
            boolean(True) + boolean(False) + varint(0) + varint(63) + u8(3))


def player_position(teleport_id, x, y, z, yaw, pitch, flags=0):
    return (varint(teleport_id) + f64(x) + f64(y) + f64(z) + f64(0) + f64(0) + f64(0) +
            f32(yaw) + f32(pitch) + i32(flags))


def expect(conn, wanted_id, wanted_body):
    packet_id, body = conn.read_frame()
    ls.check((packet_id, body) == (wanted_id, wanted_body),
             "play answer %d %s, wanted %d %s" % (packet_id, body.hex(), wanted_id, wanted_body.hex()))


def expect_teleport_answer(conn, teleport_id, x, y, z, yaw, pitch):
    """Accept-teleportation: the id as a VarInt, then x, y, z as f64 and yaw, pitch as
    f32, and nothing after it."""
    expect(conn, PLAY_SB["accept_teleportation"],
           varint(teleport_id) + f64(x) + f64(y) + f64(z) + f32(yaw) + f32(pitch))


def expect_play_start(conn):
    expect(conn, PLAY_SB["custom_payload"], string("minecraft:register") + b"zarn:features")
    expect(conn, PLAY_SB["custom_payload"], string("zarn:hello") + string("0.40.2"))


def unknown_registries(count):
    return [(CONFIG_CB["registry_data"], ls.registry_body("zarn:leeg%d" % i, [("zarn:a", None)]))
            for i in range(count)]


def reconfigure(conn, registries):
    """The server's start-configuration, the client's acknowledgement, a configuration
    run with some registries and its finish."""
    conn.send(PLAY_CB["start_configuration"])
    expect(conn, PLAY_SB["configuration_acknowledged"], b"")
    conn.state = "configuration"
    for packet_id, body in unknown_registries(registries):
        conn.send(packet_id, body)
    conn.send(CONFIG_CB["finish_configuration"])
    expect(conn, CONFIG_SB["finish_configuration"], b"")
    conn.state = "play"


@scenario("play", "login, configuration with three registries and a brand, then join, position, "
                  "keep-alive, ping, a chunk batch, chat, death with automatic respawn, "
                  "respawn, a reconfiguration and the kick --reason")
def play(conn, args):
    brand = (CONFIG_CB["custom_payload"], string("minecraft:brand") + string("Zarnconfig"))
    ls.offline_login_and_configure(conn, frames=unknown_registries(3) + [brand])
    expect_play_start(conn)
    conn.send(PLAY_CB["login"], join_game(respawn_screen=False))
    conn.send(PLAY_CB["player_position"], player_position(1, 8.5, 65.0, -4.25, 90.0, 0.0))
    expect_teleport_answer(conn, 1, 8.5, 65.0, -4.25, 90.0, 0.0)
    expect(conn, PLAY_SB["player_loaded"], b"")
    conn.send(PLAY_CB["keep_alive"], KEEP_ALIVE)
    expect(conn, PLAY_SB["keep_alive"], KEEP_ALIVE)
    conn.send(PLAY_CB["ping"], i32(-2))
    expect(conn, PLAY_SB["pong"], i32(-2))
    conn.send(PLAY_CB["chunk_batch_start"])
    conn.send(PLAY_CB["level_chunk_with_light"], i32(0) + i32(0) + b"\x00" * 8)
    conn.send(PLAY_CB["level_chunk_with_light"], i32(1) + i32(0) + b"\x00" * 8)
    conn.send(PLAY_CB["chunk_batch_finished"], varint(2))
    expect(conn, PLAY_SB["chunk_batch_received"], f32(64.0))
    conn.send(PLAY_CB["system_chat"], nbt_string_tag(CHAT) + boolean(False))
    conn.send(PLAY_CB["set_health"], f32(0.0) + varint(20) + f32(5.0))
    expect(conn, PLAY_SB["client_command"], u8(0))
    conn.send(PLAY_CB["respawn"], respawn("minecraft:the_nether"))
    # Relative x, y, z with zero offsets: the answer repeats the last position.
    conn.send(PLAY_CB["player_position"], player_position(2, 0.0, 0.0, 0.0, 45.0, 10.0, 0x07))
    expect_teleport_answer(conn, 2, 8.5, 65.0, -4.25, 45.0, 10.0)
    reconfigure(conn, 2)
    conn.send(PLAY_CB["keep_alive"], KEEP_ALIVE[::-1])
    expect(conn, PLAY_SB["keep_alive"], KEEP_ALIVE[::-1])
    conn.send(PLAY_CB["disconnect"], nbt_string_tag(args.reason))
    ls.ok(conn)


@scenario("play-config-disconnect", "a reconfiguration that the server ends with a disconnect")
def play_config_disconnect(conn, args):
    ls.offline_login_and_configure(conn)
    expect_play_start(conn)
    conn.send(PLAY_CB["start_configuration"])
    expect(conn, PLAY_SB["configuration_acknowledged"], b"")
    conn.state = "configuration"
    conn.send(CONFIG_CB["disconnect"], nbt_string_tag(args.reason))
    ls.ok(conn)


@scenario("play-short-keep-alive", "a keep-alive of three bytes, which ends the session")
def play_short_keep_alive(conn, args):
    ls.offline_login_and_configure(conn)
    expect_play_start(conn)
    conn.send(PLAY_CB["keep_alive"], KEEP_ALIVE[:3])
    ls.ok(conn)


@scenario("play-close", "join game, then the server closes the connection")
def play_close(conn, args):
    ls.offline_login_and_configure(conn)
    expect_play_start(conn)
    conn.send(PLAY_CB["login"], b"\x00\x00")  # cut short: the client reports an unknown world
    conn.recorder.write({"event": "scenario_ok"})


# ---------------------------------------------------------------------------------------
# The game client in a world: real chunk columns, ticks, movement reports


OVERWORLD_MIN_Y = -64
OVERWORLD_HEIGHT = 384
STONE = 1
GRASS = 9
SPAWN = (8.5, 65.0, 8.5, 90.0, 0.0)


def dimension_type_registry():
    """One dimension type, the overworld's height range, in network NBT."""
    data = (b"\x0a" + b"\x03" + struct.pack(">H", 5) + b"min_y" + i32(OVERWORLD_MIN_Y) +
            b"\x03" + struct.pack(">H", 6) + b"height" + i32(OVERWORLD_HEIGHT) + b"\x00")
    return (CONFIG_CB["registry_data"],
            ls.registry_body("minecraft:dimension_type", [("minecraft:overworld", data)]))


def single_value(value):
    """A paletted container holding one value everywhere: bits 0 and the value."""
    return u8(0) + varint(value)


def indirect_states(states, bits=4):
    """A block-state container with a palette: bits, the palette, then the packed
    indexes, floor(64 / bits) to a big-endian long, the first in the lowest bits."""
    palette = sorted(set(states))
    index = {state: i for i, state in enumerate(palette)}
    per_long = 64 // bits
    longs = b""
    for start in range(0, len(states), per_long):
        word = 0
        for k, state in enumerate(states[start:start + per_long]):
            word |= index[state] << (k * bits)
        longs += struct.pack(">Q", word)
    return u8(bits) + varint(len(palette)) + b"".join(varint(p) for p in palette) + longs


def section(non_air, states):
    """Block count and fluid count, the block states, one biome everywhere."""
    return struct.pack(">hh", non_air, 0) + states + single_value(0)


def overworld_column(chunk_x, chunk_z, extra=None):
    """Stone up to y 63, a grass floor at y 64 with a stone block at (x 3, z 5) above it
    in every column, air above: the block at cell index (y << 8 | z << 4 | x). `extra`
    maps more cells of the section at y 64 to 79, as (x, y - 64, z) within the column,
    to their states."""
    sections = b""
    for index in range(OVERWORLD_HEIGHT // 16):
        base_y = OVERWORLD_MIN_Y + index * 16
        if base_y < 64:
            sections += section(4096, single_value(STONE))
        elif base_y == 64:
            states = [0] * 4096
            for cell in range(256):
                states[cell] = GRASS
            states[1 << 8 | 5 << 4 | 3] = STONE
            for (x, y, z), state in (extra or {}).items():
                states[y << 8 | z << 4 | x] = state
            sections += section(sum(1 for state in states if state), indirect_states(states))
        else:
            sections += section(0, single_value(0))
    no_light = varint(0) * 6  # four empty masks, no sky arrays, no block arrays
    return (i32(chunk_x) + i32(chunk_z) + varint(0) + varint(len(sections)) + sections +
            varint(0) + no_light)


def join_world(conn, game_mode=1, spawn_column=None, respawn_screen=False, reach=1, batch_sent=None):
    """Login, configuration with the dimension type, play start, the join (in creative
    unless `game_mode` says otherwise, with the death screen when `respawn_screen`) and
    the columns within `reach` of the spawn's (3 x 3 by default) as one batch;
    `spawn_column` holds the extra cells of column (0, 0). `batch_sent` is called the
    moment the batch's end has been written."""
    ls.offline_login_and_configure(conn, frames=[dimension_type_registry()])
    expect_play_start(conn)
    conn.send(PLAY_CB["login"], join_game(respawn_screen=respawn_screen, game_mode=game_mode))
    conn.send(PLAY_CB["chunk_batch_start"])
    around = range(-reach, reach + 1)
    for chunk_x in around:
        for chunk_z in around:
            extra = spawn_column if (chunk_x, chunk_z) == (0, 0) else None
            conn.send(PLAY_CB["level_chunk_with_light"], overworld_column(chunk_x, chunk_z, extra))
    conn.send(PLAY_CB["chunk_batch_finished"], varint(len(around) ** 2))
    if batch_sent:
        batch_sent()
    expect(conn, PLAY_SB["chunk_batch_received"], f32(64.0))


MOVEMENT_IDS = {PLAY_SB["move_player_pos"], PLAY_SB["move_player_pos_rot"],
                PLAY_SB["move_player_rot"], PLAY_SB["move_player_status_only"]}


def read_ticks(conn, ticks, keep_alives):
    """Reads the client's frames until `ticks` tick ends came, sending a keep-alive
    after each tick number in `keep_alives` and checking its answer. Returns the
    movement and input packets with the tick they came in, in order."""
    seen = []
    tick = 0
    waiting = []
    while tick < ticks:
        packet_id, body = conn.read_frame()
        if packet_id == PLAY_SB["client_tick_end"]:
            ls.check(body == b"", "tick end with a body")
            tick += 1
            conn.recorder.write({"event": "tick", "tick": tick})
            if tick in keep_alives:
                payload = struct.pack(">q", 1000 + tick)
                conn.send(PLAY_CB["keep_alive"], payload)
                waiting.append(payload)
        elif packet_id == PLAY_SB["keep_alive"]:
            ls.check(waiting and body == waiting[0], "keep-alive answer %s" % body.hex())
            waiting.pop(0)
            conn.recorder.write({"event": "keep_alive_answer", "hex": body.hex()})
        elif packet_id in MOVEMENT_IDS or packet_id == PLAY_SB["player_input"]:
            seen.append((tick, packet_id, body))
        else:
            raise ValueError("unexpected packet %d %s in tick %d" % (packet_id, body.hex(), tick))
    ls.check(not waiting, "keep-alive not answered")
    return seen


def check_movement(seen):
    """The first tick: the input flags (nothing held), then position and rotation at
    the spawn. Standing still: a position at least every 20 ticks, no rotation."""
    ls.check(len(seen) >= 2, "no movement reports")
    ls.check(seen[0][:2] == (0, PLAY_SB["player_input"]) and seen[0][2] == u8(0),
             "first input %r" % (seen[0],))
    tick, packet_id, body = seen[1]
    ls.check(tick == 0 and packet_id == PLAY_SB["move_player_pos_rot"] and len(body) == 33,
             "first movement %r" % (seen[1],))
    x, y, z, yaw, pitch = struct.unpack(">dddff", body[:32])
    ls.check((x, z, yaw, pitch) == (SPAWN[0], SPAWN[2], SPAWN[3], SPAWN[4]),
             "first movement at %r" % ((x, y, z, yaw, pitch),))
    ls.check(SPAWN[1] - 2 <= y <= SPAWN[1], "first movement height %r" % y)
    positions = [t for t, i, _ in seen if i in (PLAY_SB["move_player_pos"], PLAY_SB["move_player_pos_rot"])]
    for earlier, later in zip(positions, positions[1:]):
        ls.check(later - earlier <= 20, "positions in ticks %d and %d" % (earlier, later))


@scenario("play-world", "the game client's join: a dimension type, 9 real chunk columns, the "
                        "spawn, --ticks ticks of movement reports with keep-alives, then the "
                        "kick --reason")
def play_world(conn, args):
    join_world(conn)
    conn.send(PLAY_CB["player_position"], player_position(1, *SPAWN))
    expect_teleport_answer(conn, 1, *SPAWN)
    expect(conn, PLAY_SB["player_loaded"], b"")
    conn.recorder.write({"event": "spawned"})
    check_movement(read_ticks(conn, args.ticks, keep_alives=(5, 25)))
    conn.send(PLAY_CB["disconnect"], nbt_string_tag(args.reason))
    ls.ok(conn)


@scenario("play-sky", "the join at time of day 6000 with the player placed looking straight up, then "
                      "whatever the client sends until it closes")
def play_sky(conn, args):
    join_world(conn)
    conn.send(PLAY_CB["set_time"], pp.set_time(1000, 6000))
    at = (SPAWN[0], SPAWN[1], SPAWN[2], 0.0, -90.0)
    conn.send(PLAY_CB["player_position"], player_position(1, *at))
    expect_teleport_answer(conn, 1, *at)
    expect(conn, PLAY_SB["player_loaded"], b"")
    conn.recorder.write({"event": "spawned"})
    wait_for_end(conn)
    ls.ok(conn)


# The sky of the weather test (tests/client/weather_window_test.cpp): a dimension type
# whose attributes give the sky and fog colours, no stars and no sunrise, and a
# timeline of the overworld clock that turns both from day to night.
WEATHER_DIMENSION_ATTRIBUTES = [
    (b"minecraft:visual/sky_color", (nbt.STRING, b"#6090f0")),
    (b"minecraft:visual/fog_color", (nbt.STRING, b"#c0d0e0")),
    (b"minecraft:visual/star_brightness", (nbt.FLOAT, 0.0)),
    (b"minecraft:visual/sunrise_sunset_color", (nbt.STRING, b"#00000000")),
]
WEATHER_TIMELINE_TRACKS = {
    b"minecraft:visual/sky_color": ((6000, b"#6090f0"), (18000, b"#102040")),
    b"minecraft:visual/fog_color": ((6000, b"#c0d0e0"), (18000, b"#203040")),
}


def weather_registries(attributes=None):
    """The dimension type with the overworld's height and the attributes above (or the
    given ones), and one timeline, as registry-data frames in network NBT."""
    dimension = [(b"min_y", (nbt.INT, OVERWORLD_MIN_Y)), (b"height", (nbt.INT, OVERWORLD_HEIGHT)),
                 (b"attributes", (nbt.COMPOUND, attributes or WEATHER_DIMENSION_ATTRIBUTES))]
    tracks = []
    for name, keyframes in WEATHER_TIMELINE_TRACKS.items():
        frames = [[(b"ticks", (nbt.INT, ticks)), (b"value", (nbt.STRING, value))] for ticks, value in keyframes]
        tracks.append((name, (nbt.COMPOUND, [(b"keyframes", (nbt.LIST, (nbt.COMPOUND, frames)))])))
    timeline = [(b"clock", (nbt.STRING, b"minecraft:overworld")), (b"period_ticks", (nbt.INT, 24000)),
                (b"tracks", (nbt.COMPOUND, tracks))]
    network_nbt = lambda payload: bytes([nbt.COMPOUND]) + nbt.write_payload(nbt.COMPOUND, payload)
    return [(CONFIG_CB["registry_data"],
             ls.registry_body("minecraft:dimension_type", [("minecraft:overworld", network_nbt(dimension))])),
            (CONFIG_CB["registry_data"],
             ls.registry_body("minecraft:timeline", [("minecraft:day", network_nbt(timeline))]))]


def set_time_stopped(age, time_of_day):
    """The per-clock form: one clock (id 0) at the time, partial tick 0, rate 0."""
    return i64(age) + varint(1) + varint(0) + varint(time_of_day) + i32(0) + f32(0.0)


# The HUD of a survival player: what the server says about the player's state, and an
# action bar kept up until the test has seen it, after which it fades.
HUD_SPAWN = (SPAWN[0], SPAWN[1], SPAWN[2], 90.0, -30.0)  # looking up into the sky


@scenario("play-hud", "the join in survival with health 7, food 6, experience level 7, a hotbar of "
                      "items and a long title, looking up; the action bar again every 20 ticks until "
                      "the file action_bar_seen appears in --signals, then whatever the client sends "
                      "until it closes")
def play_hud(conn, args):
    join_world(conn, game_mode=0)
    hotbar = {36: (ITEM_STICK, 5), 37: (ITEM_BOW, 1), 40: (ITEM_DIRT, 64)}
    stacks = [pp.item(*hotbar[slot]) if slot in hotbar else pp.empty_item() for slot in range(46)]
    conn.send(PLAY_CB["container_set_content"], pp.container_set_content(0, 1, stacks, pp.empty_item()))
    conn.send(PLAY_CB["set_health"], pp.set_health(7.0, 6, 5.0))
    conn.send(PLAY_CB["set_experience"], pp.set_experience(0.5, 7, 160))
    conn.send(PLAY_CB["set_titles_animation"], pp.set_titles_animation(0, 1000000, 0))
    conn.send(PLAY_CB["set_title_text"], pp.text("Zarn"))
    conn.send(PLAY_CB["player_position"], player_position(1, *HUD_SPAWN))
    expect_teleport_answer(conn, 1, *HUD_SPAWN)
    expect(conn, PLAY_SB["player_loaded"], b"")
    conn.recorder.write({"event": "spawned"})
    seen = os.path.join(args.signals, "action_bar_seen") if args.signals else None
    showing = [True]

    def on_tick(ticks):
        if showing[0] and seen and os.path.exists(seen):
            showing[0] = False
            conn.recorder.write({"event": "action_bar_stopped", "tick": ticks})
        if showing[0] and ticks % 20 == 1:
            conn.send(PLAY_CB["set_action_bar_text"], pp.text("Actiebalk"))

    serve_ticks_until_closed(conn, on_tick)


def serve_ticks_until_closed(conn, on_tick=None):
    """Reads the client's frames until it closes its side, calling on_tick with the
    count of tick ends so far at each one and sending a keep-alive every 100 ticks."""
    ticks = 0
    try:
        while True:
            packet_id, _ = conn.read_frame()
            if packet_id != PLAY_SB["client_tick_end"]:
                continue
            ticks += 1
            if on_tick:
                on_tick(ticks)
            if ticks % 100 == 0:
                conn.send(PLAY_CB["keep_alive"], KEEP_ALIVE)
    except ts.Closed:
        conn.recorder.write({"event": "end_of_stream"})
    except (OSError, ValueError):
        pass


# The server's tables over the HUD: an objective on the sidebar with three scores, two
# boss bars (pink at half, blue full) and 25 listed players with a header and footer.
BOARD_SPAWN = (SPAWN[0], SPAWN[1], SPAWN[2], 90.0, -60.0)  # looking up into the sky


@scenario("play-board", "the join in creative looking up, then an objective 'punten' on the sidebar "
                        "with scores alex 3, Bob 2, carl 1, boss bars 'Eerste' (pink, progress 0.5) and "
                        "'Tweede' (blue, progress 1.0), 25 listed players and the tab list's header "
                        "'Kop' and footer 'Voet'; then whatever the client sends until it closes")
def play_board(conn, args):
    join_world(conn)
    conn.send(PLAY_CB["set_objective"], pp.set_objective("punten", 0, "Punten"))
    conn.send(PLAY_CB["set_display_objective"], pp.set_display_objective(1, "punten"))
    for owner, value in (("alex", 3), ("Bob", 2), ("carl", 1)):
        conn.send(PLAY_CB["set_score"], pp.set_score(owner, "punten", value))
    conn.send(PLAY_CB["boss_event"], pp.boss_add(1, "Eerste", 0.5, 0, 0, 0))
    conn.send(PLAY_CB["boss_event"], pp.boss_add(2, "Tweede", 1.0, 1, 0, 0))
    players = [(1000 + n, "speler%02d" % n, 0) for n in range(25)]
    conn.send(PLAY_CB["player_info_update"], pp.player_info_add(players))
    conn.send(PLAY_CB["tab_list"], pp.tab_list("Kop", "Voet"))
    conn.send(PLAY_CB["player_position"], player_position(1, *BOARD_SPAWN))
    expect_teleport_answer(conn, 1, *BOARD_SPAWN)
    expect(conn, PLAY_SB["player_loaded"], b"")
    conn.recorder.write({"event": "spawned"})
    serve_ticks_until_closed(conn)


# Another player breaking the block in front of the player: a stone block floating at
# eye height 1.5 blocks ahead (yaw 0 faces +z), which the crosshair also outlines.
CRACK_AT = (8, 66, 10)
CRACK_SPAWN = (SPAWN[0], SPAWN[1], SPAWN[2], 0.0, 0.0)
BREAKER_ID = 99


def wait_signal_reading(conn, args, name):
    """Reads the client's frames until the test's file `name` appears in --signals, with
    a keep-alive every five seconds so that the client does not give up."""
    path = os.path.join(args.signals or "", name)
    next_keep_alive = time.monotonic() + 5
    while not (args.signals and os.path.exists(path)):
        # A whole frame at a time, once bytes are there: a timeout inside a frame would
        # lose its start.
        if select.select([conn.sock], [], [], 0.05)[0]:
            conn.read_frame()
        if time.monotonic() >= next_keep_alive:
            conn.send(PLAY_CB["keep_alive"], KEEP_ALIVE)
            next_keep_alive += 5
    conn.recorder.write({"event": "signal", "name": name})


@scenario("play-crack", "the join in creative facing a floating stone block once the file focused is in "
                        "--signals; on the file crack in "
                        "--signals entity 99 reports stage 5 on it, on the file mend stage 10 (done), on "
                        "the file survival the game mode 0 (so that the player's own digging takes time); "
                        "then whatever the client sends until it closes")
def play_crack(conn, args):
    join_world(conn, spawn_column={(CRACK_AT[0], CRACK_AT[1] - 64, CRACK_AT[2]): STONE})
    # The test focuses the window first: a focus change after the spawn opens the menu.
    wait_signal_reading(conn, args, "focused")
    conn.send(PLAY_CB["player_position"], player_position(1, *CRACK_SPAWN))
    expect_teleport_answer(conn, 1, *CRACK_SPAWN)
    expect(conn, PLAY_SB["player_loaded"], b"")
    conn.recorder.write({"event": "spawned"})
    for name, stage in (("crack", 5), ("mend", 10)):
        wait_signal_reading(conn, args, name)
        conn.send(PLAY_CB["block_destruction"], pp.block_destruction(BREAKER_ID, CRACK_AT, stage))
        conn.recorder.write({"event": "stage", "stage": stage})
    wait_signal_reading(conn, args, "survival")
    conn.send(PLAY_CB["game_event"], pp.game_event(3, 0.0))
    conn.recorder.write({"event": "survival"})
    # Digging by hand takes a while: keep-alives keep the client from giving up.
    serve_ticks_until_closed(conn)
    ls.ok(conn)


def join_under_sky(conn, attributes=None, look=(0.0, -90.0)):
    """The join into the sky dimension at day (time 6000, stopped), the player looking
    straight up (or yaw and pitch as `look` says), until it has loaded."""
    ls.offline_login_and_configure(conn, frames=weather_registries(attributes))
    expect_play_start(conn)
    conn.send(PLAY_CB["login"], join_game(respawn_screen=False))
    conn.send(PLAY_CB["chunk_batch_start"])
    for chunk_x in (-1, 0, 1):
        for chunk_z in (-1, 0, 1):
            conn.send(PLAY_CB["level_chunk_with_light"], overworld_column(chunk_x, chunk_z))
    conn.send(PLAY_CB["chunk_batch_finished"], varint(9))
    expect(conn, PLAY_SB["chunk_batch_received"], f32(64.0))
    conn.send(PLAY_CB["set_time"], set_time_stopped(1000, 6000))
    at = (SPAWN[0], SPAWN[1], SPAWN[2]) + tuple(look)
    conn.send(PLAY_CB["player_position"], player_position(1, *at))
    expect_teleport_answer(conn, 1, *at)
    expect(conn, PLAY_SB["player_loaded"], b"")
    conn.recorder.write({"event": "spawned"})


@scenario("play-weather", "the join into a dimension type with sky attributes and a timeline, the player "
                          "looking straight up at day (time 6000, stopped); at the test's file 'night' "
                          "the time 18000, at 'storm' rain and thunder at level 1; then whatever the "
                          "client sends until it closes")
def play_weather(conn, args):
    join_under_sky(conn)
    wait_signal_reading(conn, args, "night")
    conn.send(PLAY_CB["set_time"], set_time_stopped(1001, 18000))
    wait_signal_reading(conn, args, "storm")
    conn.send(PLAY_CB["game_event"], pp.game_event(7, 1.0))
    conn.send(PLAY_CB["game_event"], pp.game_event(8, 1.0))
    wait_for_end(conn)
    ls.ok(conn)


# The first-person hand test (tests/client/hand_window_test.cpp): the weather test's
# sky, with the light of the sky spelled out so that the test knows the lightmap.
HAND_DIMENSION_ATTRIBUTES = WEATHER_DIMENSION_ATTRIBUTES + [
    (b"minecraft:visual/sky_light_factor", (nbt.FLOAT, 1.0)),
    (b"minecraft:visual/sky_light_color", (nbt.STRING, b"#ffffff")),
    (b"minecraft:visual/ambient_light_color", (nbt.STRING, b"#000000")),
]


@scenario("play-addons", "the join in survival looking up, then on \"zarn:features\" the list "
                         "zoom and fullbright; then whatever the client sends until it closes")
def play_addons(conn, args):
    join_world(conn, game_mode=0)
    conn.send(PLAY_CB["player_position"], player_position(1, *HUD_SPAWN))
    expect_teleport_answer(conn, 1, *HUD_SPAWN)
    expect(conn, PLAY_SB["player_loaded"], b"")
    conn.send(PLAY_CB["custom_payload"],
              pp.plugin_message("zarn:features", varint(2) + string("zoom") + string("fullbright")))
    conn.recorder.write({"event": "features_sent"})
    serve_ticks_until_closed(conn)


# The zoom addon's world: facing +z from the spawn, a stone block at eye height 6.5
# blocks ahead, small in the view; zoomed, it covers the sky beside it.
ZOOM_SPAWN = (SPAWN[0], SPAWN[1], SPAWN[2], 0.0, 0.0)
ZOOM_COLUMN = {(8, 2, 15): STONE}


def join_zoom_world(conn, args, server):
    """The join in survival into the zoom world, the spawn answered; records
    {"event": "spawned", "server": server}."""
    join_world(conn, game_mode=0, spawn_column=ZOOM_COLUMN)
    conn.send(PLAY_CB["player_position"], player_position(1, *ZOOM_SPAWN))
    expect_teleport_answer(conn, 1, *ZOOM_SPAWN)
    expect(conn, PLAY_SB["player_loaded"], b"")
    conn.recorder.write({"event": "spawned", "server": server})


@scenario("play-addons-zoom", "the join in survival facing a stone block at eye height, then on \"zarn:features\" "
                              "the list zoom and fullbright; at the test's file 'held' in --signals, 40 more tick "
                              "ends recorded as {\"event\": \"held\"}; at the file 'drop', the kick --reason")
def play_addons_zoom(conn, args):
    join_zoom_world(conn, args, 1)
    conn.send(PLAY_CB["custom_payload"],
              pp.plugin_message("zarn:features", varint(2) + string("zoom") + string("fullbright")))
    conn.recorder.write({"event": "features_sent"})
    reader = InputReader(conn, args)
    reader.signal("held")
    first = reader.ticks
    reader.until("the held C", lambda: reader.ticks >= first + 40)
    conn.recorder.write({"event": "held", "ticks": reader.ticks - first})
    reader.signal("drop")
    conn.send(PLAY_CB["disconnect"], nbt_string_tag(args.reason))
    ls.ok(conn)


@scenario("play-addons-again", "the join in survival into the zoom world of play-addons-zoom, without the "
                               "plugin's list; then whatever the client sends until it closes")
def play_addons_again(conn, args):
    join_zoom_world(conn, args, 2)
    wait_for_end(conn)
    ls.ok(conn)


@scenario("play-hand", "the join in creative with nothing held into the weather test's sky at noon with "
                       "full sky light, looking straight up; at the test's file 'spectator' the game "
                       "mode 3; then whatever the client sends until it closes")
def play_hand(conn, args):
    join_under_sky(conn, HAND_DIMENSION_ATTRIBUTES)
    wait_signal_reading(conn, args, "spectator")
    conn.send(PLAY_CB["game_event"], pp.game_event(3, 3.0))
    wait_for_end(conn)
    ls.ok(conn)


# Another player three blocks in front of the spawn, facing it, whose player-list entry
# names its skin on the texture server (the test serves that texture with its fake curl).
SKIN_PLAYER = 43
SKIN_PLAYER_UUID = 0x5A524E00000000000000000000000053
SKIN_TEXTURE_ID = "5a524e0c0ded5c1e"
PLAYER_TYPE = 159


def skin_textures_property():
    import base64
    import json
    textures = {"timestamp": 1, "profileId": "%032x" % SKIN_PLAYER_UUID, "profileName": "Gekleurd",
                "textures": {"SKIN": {"url": "http://textures.minecraft.net/texture/" + SKIN_TEXTURE_ID}}}
    return base64.b64encode(json.dumps(textures).encode()).decode()


@scenario("play-skin", "the join in creative into the hand test's sky at noon, looking level to the south; "
                       "the player 'Gekleurd' listed with a textures property naming its skin on the "
                       "texture server and standing three blocks south, facing the spawn; then whatever "
                       "the client sends until it closes")
def play_skin(conn, args):
    join_under_sky(conn, HAND_DIMENSION_ATTRIBUTES, look=(0.0, 0.0))
    conn.send(PLAY_CB["player_info_update"],
              pp.player_info_add_with_textures([(SKIN_PLAYER_UUID, "Gekleurd", 1, skin_textures_property())]))
    conn.send(PLAY_CB["add_entity"], pp.add_entity(SKIN_PLAYER, SKIN_PLAYER_UUID, PLAYER_TYPE, SPAWN[0], SPAWN[1],
                                                   SPAWN[2] + 3, 0, 180, 180, 0))
    wait_for_end(conn)
    ls.ok(conn)


@scenario("play-kick-early", "the join and its chunks, then the kick --reason before any position")
def play_kick_early(conn, args):
    join_world(conn)
    conn.send(PLAY_CB["disconnect"], nbt_string_tag(args.reason))
    ls.ok(conn)


def wait_for_end(conn):
    """Reads whatever the client sends until it closes its side: {"event":
    "end_of_stream"} when it does within the run time."""
    try:
        while True:
            conn.read_frame()
    except ts.Closed:
        conn.recorder.write({"event": "end_of_stream"})
    except (OSError, ValueError):
        pass


# The creative inventory: the item the grid shows first on its first tab, taken with a
# left press and put into the first hotbar slot with another.
ITEM_POLISHED_GRANITE = 3
CREATIVE_HOTBAR_FIRST = 36


@scenario("play-creative", "the join in creative; then whatever the client sends (a keep-alive every five "
                           "seconds) until one creative set-slot, which must put one polished granite into "
                           "hotbar slot 0 (window slot 36); then whatever the client sends until it closes")
def play_creative(conn, args):
    join_world(conn)
    conn.send(PLAY_CB["player_position"], player_position(1, *SPAWN))
    expect_teleport_answer(conn, 1, *SPAWN)
    expect(conn, PLAY_SB["player_loaded"], b"")
    conn.recorder.write({"event": "spawned"})
    next_keep_alive = time.monotonic() + 5
    while True:
        if select.select([conn.sock], [], [], 0.05)[0]:
            packet_id, body = conn.read_frame()
            if packet_id == PLAY_SB["set_creative_mode_slot"]:
                wanted = struct.pack(">h", CREATIVE_HOTBAR_FIRST) + pp.item(ITEM_POLISHED_GRANITE, 1)
                ls.check(body == wanted, "creative set-slot %s, expected %s" % (body.hex(), wanted.hex()))
                conn.recorder.write({"event": "creative_slot", "hex": body.hex()})
                break
        if time.monotonic() >= next_keep_alive:
            conn.send(PLAY_CB["keep_alive"], KEEP_ALIVE)
            next_keep_alive += 5
    ls.ok(conn)
    wait_for_end(conn)


@scenario("hold-login", "reads the login start, then waits for the client to close")
def hold_login(conn, args):
    ls.read_login_start(conn)
    wait_for_end(conn)


@scenario("hold-play", "the join, its chunks and the spawn, then waits for the client to close")
def hold_play(conn, args):
    join_world(conn)
    conn.send(PLAY_CB["player_position"], player_position(1, *SPAWN))
    expect_teleport_answer(conn, 1, *SPAWN)
    expect(conn, PLAY_SB["player_loaded"], b"")
    wait_for_end(conn)


def print_batch_sent():
    """The clock the join benchmark times from: the monotonic nanoseconds when the
    first batch's end went out, on standard output after the port."""
    print("batch %d" % time.monotonic_ns(), flush=True)


@scenario("hold-play-wide", "hold-play with the 5 x 5 columns around the spawn, the moment the batch was "
                            "written printed as \"batch NANOS\" (the monotonic clock)")
def hold_play_wide(conn, args):
    join_world(conn, reach=2, batch_sent=print_batch_sent)
    conn.send(PLAY_CB["player_position"], player_position(1, *SPAWN))
    expect_teleport_answer(conn, 1, *SPAWN)
    expect(conn, PLAY_SB["player_loaded"], b"")
    wait_for_end(conn)


# ---------------------------------------------------------------------------------------
# A player at the keyboard and the mouse: what each key, mouse move and button sends
#
# The test that drives the window (tests/client/play_input_window_test.cpp) and this
# scenario take turns: before each step the server records {"event": "step", "name":
# NAME, "phase": "ready"}, the test then presses what the step names, and the server
# records the same with "done" once the client's packets for it matched. The other
# way round, the test creates files in --signals DIR that the server waits for.
# Movement reports, tick ends, input flags, sprint commands and keep-alive answers
# come between the packets a step checks; every other packet must be the one the step
# expects next, so a packet too many fails the step it arrives in.

# Block states of the 26.3 block list, and item ids of its item registry.
DIRT = 10
OAK_DOOR_UPPER = 7294  # facing east, upper half, hinge left, closed, unpowered
OAK_DOOR_LOWER = 7302  # the same, lower half
CHEST = 5550  # facing south, single, not waterlogged
ITEM_STICK = 1060
ITEM_BOW = 1008
ITEM_DIRT = 55

# The player stands on the grass (top at y 65) facing +z (yaw 0), a dirt block on a
# stone pillar two blocks ahead at eye height; an oak door to the +x side (yaw 270), a
# chest on a stone block behind (yaw 180); open air to the -x side (yaw 90).
INPUT_SPAWN = (8.5, 65.0, 8.5)
DIRT_AT = (8, 66, 10)
DOOR_AT = (10, 66, 8)
CHEST_AT = (8, 66, 6)
INPUT_COLUMN = {(8, 1, 10): STONE, (8, 2, 10): DIRT, (10, 1, 8): OAK_DOOR_LOWER, (10, 2, 8): OAK_DOOR_UPPER,
                (8, 1, 6): STONE, (8, 2, 6): CHEST}

# Protocol faces: 0 -y, 1 +y, 2 -z, 3 +z, 4 -x, 5 +x.
FACE_DOWN, FACE_NORTH, FACE_SOUTH, FACE_WEST = 0, 2, 3, 4

# Hotbar slot 0 (inventory slot 36) empty, for digging by hand; then a stick, a bow
# and a stack of dirt.
HOTBAR = {37: (ITEM_STICK, 1), 38: (ITEM_BOW, 1), 39: (ITEM_DIRT, 64)}

NOISE_IDS = MOVEMENT_IDS | {PLAY_SB["client_tick_end"], PLAY_SB["player_input"], PLAY_SB["player_command"],
                            PLAY_SB["keep_alive"]}
SWING = PLAY_SB["punch"]
ACTION = PLAY_SB["player_action"]
HELD = PLAY_SB["set_carried_item"]
USE_ON = PLAY_SB["use_item_on"]
USE = PLAY_SB["use_item"]


def player_action(action, at, face, sequence):
    return u8(action) + pp.position(*at) + u8(face) + varint(sequence)


def single(value):
    """The value as it travels in single precision."""
    return struct.unpack(">f", f32(value))[0]


# A right release ends any use: action 6 at (0, 0, 0), face down, sequence 0.
RELEASE = player_action(6, (0, 0, 0), FACE_DOWN, 0)


class InputReader:
    """The client's frames in play, with what the noise among them tells: the tick ends
    counted, the last input flags, and each movement report as (tick, id, position or
    None, rotation or None, flags)."""

    def __init__(self, conn, args):
        self.conn = conn
        self.args = args
        self.ticks = 0
        self.input_bits = 0
        self.reports = []
        self.sequence = 0  # the last block-action sequence the client used
        self.pending = None  # a packet read ahead and put back

    def read(self):
        packet_id, body = self.conn.read_frame()
        if packet_id == PLAY_SB["client_tick_end"]:
            ls.check(body == b"", "tick end with a body")
            self.ticks += 1
        elif packet_id == PLAY_SB["player_input"]:
            ls.check(len(body) == 1, "input flags %s" % body.hex())
            self.input_bits = body[0]
        elif packet_id in MOVEMENT_IDS:
            self.reports.append(self._report(packet_id, body))
        return packet_id, body

    def _report(self, packet_id, body):
        position = rotation = None
        if packet_id in (PLAY_SB["move_player_pos"], PLAY_SB["move_player_pos_rot"]):
            position = struct.unpack(">ddd", body[:24])
            body = body[24:]
        if packet_id in (PLAY_SB["move_player_pos_rot"], PLAY_SB["move_player_rot"]):
            rotation = struct.unpack(">ff", body[:8])
            body = body[8:]
        ls.check(len(body) == 1, "movement report %d with %d bytes after its fields" % (packet_id, len(body)))
        return (self.ticks, packet_id, position, rotation, body[0])

    def relevant(self):
        """The next packet that is not noise."""
        if self.pending:
            packet, self.pending = self.pending, None
            return packet
        while True:
            packet_id, body = self.read()
            if packet_id not in NOISE_IDS:
                return packet_id, body

    def expect(self, what, wanted_id, wanted_body):
        packet_id, body = self.relevant()
        ls.check((packet_id, body) == (wanted_id, wanted_body), "%s: packet %d %s, wanted %d %s" % (
            what, packet_id, body.hex(), wanted_id, wanted_body.hex()))

    def until(self, what, condition):
        """Reads noise until the condition holds; any other packet first is an error."""
        ls.check(self.pending is None, "%s: unexpected packet %r" % (what, self.pending))
        while not condition():
            packet_id, body = self.read()
            ls.check(packet_id in NOISE_IDS, "%s: unexpected packet %d %s" % (what, packet_id, body.hex()))

    def step(self, name, phase):
        self.conn.recorder.write({"event": "step", "name": name, "phase": phase})

    def signal(self, name):
        """Waits for the test's file `name` in --signals (not at all without --signals),
        with a keep-alive every five seconds so that the client does not give up."""
        if not self.args.signals:
            return
        path = os.path.join(self.args.signals, name)
        next_keep_alive = time.monotonic() + 5
        while not os.path.exists(path):
            time.sleep(0.02)
            if time.monotonic() >= next_keep_alive:
                self.conn.send(PLAY_CB["keep_alive"], KEEP_ALIVE)
                next_keep_alive += 5
        self.conn.recorder.write({"event": "signal", "name": name})

    def place(self, teleport_id, yaw=0.0, pitch=0.0, first=False, at=INPUT_SPAWN):
        """Puts the player at `at` (the spawn) with the view given. Done once the first
        report after the placement shows both (a player placed in the air has fallen
        for a tick), which also shows that the game has applied everything the server
        sent before the placement."""
        self.conn.send(PLAY_CB["player_position"], player_position(teleport_id, *at, yaw, pitch))
        self.expect("teleport answer", PLAY_SB["accept_teleportation"],
                    varint(teleport_id) + f64(at[0]) + f64(at[1]) + f64(at[2]) + f32(yaw) + f32(pitch))
        if first:
            self.expect("loaded", PLAY_SB["player_loaded"], b"")
        count = len(self.reports)
        self.until("the report after placement %d" % teleport_id, lambda: len(self.reports) > count)
        _, packet_id, position, rotation, _ = self.reports[-1]
        ls.check(packet_id == PLAY_SB["move_player_pos_rot"], "first report after placement: packet %d" % packet_id)
        ls.check(abs(position[0] - at[0]) < 0.001 and at[1] - 1.0 < position[1] < at[1] + 0.001 and
                 abs(position[2] - at[2]) < 0.001, "placed at %r, reported %r" % (at, position))
        ls.check(rotation == (single(yaw % 360.0), single(pitch)), "placed looking %r, reported %r" % (
            (yaw, pitch), rotation))

    def next_sequence(self):
        self.sequence += 1
        return self.sequence


def walk(reader):
    """W held: the input flags say forward and the reported positions move along +z
    (yaw 0) with x and y unchanged; then W released."""
    reader.until("W pressed", lambda: reader.input_bits & 0x01)
    first = len(reader.reports)

    def walked():
        positions = [r[2] for r in reader.reports[first:] if r[2] is not None]
        for earlier, later in zip(positions, positions[1:]):
            ls.check(later[0] == INPUT_SPAWN[0] and later[1] == INPUT_SPAWN[1] and later[2] >= earlier[2],
                     "walking from %r to %r" % (earlier, later))
        return len(positions) >= 2 and positions[-1][2] > positions[0][2] >= INPUT_SPAWN[2]

    reader.until("walking forward", walked)
    reader.step("walk", "walking")
    reader.until("W released", lambda: not reader.input_bits & 0x01)


def look(reader):
    """A mouse move of 100 counts to the right at sensitivity 100 turns the view by 12
    degrees: rotation reports, with a position only when it is the one due twenty
    ticks after the last (and then the same position)."""
    wanted = 12.0
    first = len(reader.reports)
    positioned = [r for r in reader.reports if r[2] is not None][-1]

    def turned():
        nonlocal positioned
        last = None
        for report in reader.reports[first:]:
            tick, packet_id, position, rotation, _ = report
            if rotation is not None:
                ls.check(rotation[1] == 0.0 and 0.0 <= rotation[0] <= wanted + 0.001, "turned to %r" % (rotation,))
                ls.check(position is None or (position == positioned[2] and tick - positioned[0] >= 19),
                         "a position %r with the turn in tick %d" % (position, tick))
                last = rotation
            if position is not None:
                positioned = report
        return last is not None and abs(last[0] - wanted) <= 0.001

    reader.until("the view turning 12 degrees", turned)


def dig_by_hand(reader):
    """The left button held on the dirt in survival with an empty hand: the swing of
    the press and the start with the next sequence; one swing in each tick while the
    block breaks (dirt has hardness 0.5: by hand and standing 1 / 0.5 / 30 of it a
    tick, 15 ticks); then the finish with the sequence after. The finish leaves in
    the frame after the 15th tick, so that frame's other ticks (four at most) may end
    before it; they swing no more, since the break ended at the 15th and its progress
    is 0 again."""
    reader.expect("the press's swing", SWING, b"")
    reader.expect("dig start", ACTION, player_action(0, DIRT_AT, FACE_NORTH, reader.next_sequence()))
    first_tick = reader.ticks
    swings = []
    while True:
        packet_id, body = reader.relevant()
        if packet_id != SWING:
            break
        ls.check(body == b"", "swing with a body")
        swings.append(reader.ticks - first_tick + 1)
    ls.check((packet_id, body) == (ACTION, player_action(3, DIRT_AT, FACE_NORTH, reader.next_sequence())),
             "dig finish: packet %d %s" % (packet_id, body.hex()))
    ticks = reader.ticks - first_tick
    ls.check(15 <= ticks <= 19, "the finish after %d ticks, wanted 15" % ticks)
    ls.check(swings == list(range(1, 16)), "swings in ticks %r, wanted one in each of ticks 1 to 15" % swings)
    reader.conn.recorder.write({"event": "dig_finished", "ticks": ticks})


def check_use_on(what, body, at, face, sequence, point):
    """A use-item-on-block body: main hand, the block, the face, the hit point (each
    coordinate with its own test), not inside the block, no border hit, the sequence."""
    r = ts.Reader(body)
    ls.check(r.varint() == 0 and r.take(8) == pp.position(*at) and r.varint() == face,
             "%s: use on block %s, wanted %r face %d" % (what, body.hex(), at, face))
    hit = struct.unpack(">fff", r.take(12))
    ls.check(all(test(value) for test, value in zip(point, hit)), "%s: hit point %r" % (what, hit))
    ls.check(r.take(2) == b"\x00\x00" and r.varint() == sequence and r.rest() == b"",
             "%s: use on block %s, wanted sequence %d" % (what, body.hex(), sequence))


def use_item(sequence, yaw, pitch):
    return varint(0) + varint(sequence) + f32(yaw) + f32(pitch)


def near(value):
    return lambda got: abs(got - value) < 0.01


def within(low, high):
    return lambda got: low <= got <= high


def right_click(reader, what, use):
    """One right click: `use` reads and checks the packets of one use, then the release
    comes. While the button is down the use may repeat (on a slow machine, when the
    release comes five ticks after the press): a repeat is the same use again with the
    next sequences, and is recorded."""
    while True:
        use()
        packet = reader.relevant()
        if packet == (ACTION, RELEASE):
            return
        reader.conn.recorder.write({"event": "use_repeated", "step": what})
        reader.pending = packet


def use_door(reader):
    """The door to the +x side, its upper half at eye height, an empty hand: the use on
    the block (entered through its -x face) and the swing; a door takes the click, so
    the item is not used."""
    packet_id, body = reader.relevant()
    ls.check(packet_id == USE_ON, "door: packet %d %s" % (packet_id, body.hex()))
    check_use_on("door", body, DOOR_AT, FACE_WEST, reader.next_sequence(),
                 (within(0.0, 1.0), near(0.62), near(0.5)))
    reader.expect("door swing", SWING, b"")


def use_chest_sneaking(reader):
    """The chest behind, a stick in hand, sneaking: the use on the chest (its +z face,
    at either eye height), then a use of the stick with the next sequence, then the
    swing."""
    packet_id, body = reader.relevant()
    ls.check(packet_id == USE_ON, "chest: packet %d %s" % (packet_id, body.hex()))
    check_use_on("chest", body, CHEST_AT, FACE_SOUTH, reader.next_sequence(),
                 (near(0.5), within(0.2, 0.7), near(0.9375)))
    reader.expect("stick use", USE, use_item(reader.next_sequence(), 180.0, 0.0))
    reader.expect("chest swing", SWING, b"")


def use_bow(reader):
    """A bow into the air (yaw 90, 30 degrees up): a use of the item alone, no swing."""
    reader.expect("bow use", USE, use_item(reader.next_sequence(), 90.0, -30.0))


def hold_block_update(reader, sequence, hold):
    """The server's answer to a broken block, held back: `hold` first (the test's
    signal, then at least a second), then the block as air and the acknowledgement."""
    since = time.monotonic()
    hold()
    time.sleep(max(0.0, since + 1.0 - time.monotonic()))
    reader.conn.send(PLAY_CB["block_update"], pp.block_update(DIRT_AT, 0))
    reader.conn.send(PLAY_CB["block_changed_ack"], pp.block_changed_ack(sequence))


@scenario("play-input", "a player at the keyboard and the mouse, in survival and then creative: walking, "
                        "turning, the hotbar, digging, using a door, a chest and a bow, dropping, flying, "
                        "picking a block and the game-mode switcher; steps recorded for the test that "
                        "drives the window, which answers through files in --signals")
def play_input(conn, args):
    join_world(conn, game_mode=0, spawn_column=INPUT_COLUMN)
    reader = InputReader(conn, args)
    stacks = [pp.item(*HOTBAR[slot]) if slot in HOTBAR else pp.empty_item() for slot in range(46)]
    conn.send(PLAY_CB["container_set_content"], pp.container_set_content(0, 1, stacks, pp.empty_item()))
    conn.send(PLAY_CB["set_held_slot"], pp.set_held_slot(0))
    conn.send(PLAY_CB["player_abilities"], pp.player_abilities(0x00))
    # The test gives the window the focus before the player spawns: a focus change
    # afterwards would open the game menu.
    reader.signal("focused")
    reader.place(1, first=True)
    reader.step("keys", "ready")
    # Escape twice, F3, F3+F4 without permission, F6: nothing for the server.
    reader.signal("keys_done")
    reader.place(2)
    reader.step("keys", "done")

    reader.step("walk", "ready")
    walk(reader)
    reader.place(3)
    reader.step("walk", "done")

    reader.step("look", "ready")
    look(reader)
    reader.step("look", "done")

    reader.step("slots", "ready")
    for what, slot in (("3", 2), ("3 again", 2), ("1", 0), ("wheel up", 8), ("1 again", 0)):
        reader.expect("held item after %s" % what, HELD, pp.i16(slot))
    reader.step("slots", "done")

    reader.place(4)
    # A placement takes the player off the ground until the tick after its report,
    # whose landing the flags-only report shows. A dig whose first tick came before
    # that would gain a fifth of its progress in the air and break a tick later.
    reader.until("standing after placement 4", lambda: reader.reports[-1][4] & 0x01)
    reader.step("dig", "ready")
    dig_by_hand(reader)
    hold_block_update(reader, reader.sequence, lambda: reader.signal("dig_seen"))
    reader.step("dig", "done")

    reader.place(5, yaw=270.0)
    reader.step("door", "ready")
    right_click(reader, "door", lambda: use_door(reader))
    reader.step("door", "done")

    reader.place(6, yaw=180.0)
    reader.step("chest", "ready")
    reader.expect("held item 1", HELD, pp.i16(1))
    right_click(reader, "chest", lambda: use_chest_sneaking(reader))
    reader.step("chest", "done")

    reader.place(7, yaw=90.0, pitch=-30.0)
    reader.step("bow", "ready")
    reader.expect("held item 2", HELD, pp.i16(2))
    right_click(reader, "bow", lambda: use_bow(reader))
    reader.step("bow", "done")

    reader.step("drop", "ready")
    for what, action in (("Q", 5), ("Ctrl+Q", 4), ("F", 7)):
        reader.expect(what, ACTION, player_action(action, (0, 0, 0), FACE_DOWN, 0))
    reader.step("drop", "done")

    # Creative, flying allowed, the dirt back in its place.
    conn.send(PLAY_CB["game_event"], pp.game_event(3, 1.0))
    conn.send(PLAY_CB["player_abilities"], pp.player_abilities(0x0D))
    conn.send(PLAY_CB["block_update"], pp.block_update(DIRT_AT, DIRT))
    reader.place(8)
    reader.step("pick", "ready")
    # The middle button on the dirt: the dirt of hotbar slot 3 becomes one item there,
    # and slot 3 is selected.
    reader.expect("creative slot", PLAY_SB["set_creative_mode_slot"],
                  pp.i16(36 + 3) + varint(1) + varint(ITEM_DIRT) + varint(0) + varint(0))
    reader.expect("held item after the pick", HELD, pp.i16(3))
    reader.step("pick", "done")

    reader.step("creative_dig", "ready")
    reader.expect("the press's swing", SWING, b"")
    reader.expect("creative dig start", ACTION, player_action(0, DIRT_AT, FACE_NORTH, reader.next_sequence()))
    conn.recorder.write({"event": "dig_started"})
    hold_block_update(reader, reader.sequence, lambda: reader.signal("creative_dig_seen"))
    reader.step("creative_dig", "done")

    # High in the air, so that the double tap finds the player off the ground however
    # quickly it comes (on the ground, flying would end in the next tick): a fall of
    # five seconds.
    reader.place(9, at=(INPUT_SPAWN[0], 300.0, INPUT_SPAWN[2]))
    reader.step("fly", "ready")
    reader.expect("abilities: flying", PLAY_SB["player_abilities"], u8(0x02))
    reader.step("fly", "done")
    reader.step("no_fly", "ready")
    # Space twice a second apart, then 1: only the held item.
    reader.expect("held item after two slow Space presses", HELD, pp.i16(0))
    reader.step("no_fly", "done")

    # Operator rights, and on the ground again: F3+F4 opens the switcher on the
    # previous mode (survival), and releasing F3 asks for it.
    conn.send(PLAY_CB["entity_event"], pp.entity_event(ENTITY_ID, 26))
    conn.send(PLAY_CB["player_abilities"], pp.player_abilities(0x0D))
    reader.place(10)
    reader.step("switch", "ready")
    reader.expect("game mode request", PLAY_SB["change_game_mode"], varint(0))
    reader.step("switch", "done")
    conn.send(PLAY_CB["disconnect"], nbt_string_tag(args.reason))
    ls.ok(conn)


# ---------------------------------------------------------------------------------------
# Every clientbound play kind, and the console's packets


OWN_UUID = 0x0123456789ABCDEF0123456789ABCDEF
BAR_UUID = 0x00000000000000000123456789ABCDEF
OTHER_UUID = 0xFEDCBA9876543210FEDCBA9876543210


def vanilla_like_tree():
    """gamemode <gamemode>, tp <location>, give <targets> <item> [<count>]."""
    nodes = [
        pp.root_node([1, 3, 5]),
        pp.literal_node("gamemode", [2]),
        pp.argument_node("gamemode", "minecraft:gamemode", [], executable=True),
        pp.literal_node("tp", [4]),
        pp.argument_node("location", "minecraft:vec3", [], executable=True),
        pp.literal_node("give", [6]),
        pp.argument_node("targets", "minecraft:entity", [7], properties=pp.u8(0)),
        pp.argument_node("item", "minecraft:item_stack", [8], executable=True,
                         suggestions="minecraft:ask_server"),
        pp.argument_node("count", "brigadier:integer", [], executable=True,
                         properties=pp.u8(1) + pp.i32(1)),
    ]
    return pp.commands(nodes, 0)


def recipe_entries():
    planks = pp.slot_tag("minecraft:planks")
    stick = pp.shaped(1, 2, [planks, planks], pp.slot_item(812), pp.slot_item(300))
    button = pp.shapeless([planks], pp.slot_item(700), pp.slot_empty())
    return [(pp.recipe_book_entry(7, stick, 0, 3, [[5, 6]]), 1),
            (pp.recipe_book_entry(8, button, 2, 1, ["minecraft:planks"]), 0)]


def send_all(conn, packets):
    for name, body in packets:
        conn.send(pp.PLAY_CB[name], body)


@scenario("play-every-kind", "login and configuration, then at least one packet of every "
                             "clientbound play kind the client decodes, each answer checked, "
                             "a reconfiguration and the kick --reason")
def play_every_kind(conn, args):
    ls.offline_login_and_configure(conn)
    expect_play_start(conn)
    send_all(conn, [
        ("custom_payload", pp.plugin_message("minecraft:brand", pp.string("Zarntest"))),
        ("custom_payload", pp.plugin_message("zarn:features", pp.varint(2) +
                                             pp.string("  MINIMAP ") + pp.string("zoom"))),
        ("change_difficulty", pp.u8(2) + pp.boolean(False)),  # no row: skipped
        ("login", join_game(respawn_screen=False)),
    ])
    conn.send(PLAY_CB["player_position"], player_position(1, 8.5, 65.0, -4.25, 90.0, 0.0))
    expect_teleport_answer(conn, 1, 8.5, 65.0, -4.25, 90.0, 0.0)
    expect(conn, PLAY_SB["player_loaded"], b"")
    send_all(conn, [
        ("add_entity", pp.add_entity(40, OTHER_UUID, 150, 1.0, 64.0, 2.0, 0, 90, 90, 0)),
        ("animate", pp.animate(40, 0)),
        ("block_changed_ack", pp.block_changed_ack(3)),
        ("block_destruction", pp.block_destruction(40, (1, 64, 2), 5)),
        ("block_entity_data", pp.block_entity_data((1, 64, -2), 7, {"Text": "hoi"})),
        ("block_event", pp.block_event((0, 65, 0), 1, 2, 55)),
        ("block_update", pp.block_update((-1, 70, 3), 9)),
        ("boss_event", pp.boss_add(BAR_UUID, {"text": "Draak", "color": "red"}, 0.5, 2, 1, 1)),
        ("boss_event", pp.boss_progress(BAR_UUID, 0.25)),
        ("boss_event", pp.boss_remove(BAR_UUID)),
        ("chunk_batch_start", b""),
        ("level_chunk_with_light", i32(0) + i32(0) + b"\x00" * 8),
        ("level_chunk_with_light", i32(1) + i32(0) + b"\x00" * 8),
        ("chunk_batch_finished", varint(2)),
    ])
    expect(conn, PLAY_SB["chunk_batch_received"], f32(64.0))
    send_all(conn, [
        ("clear_titles", b""),
        ("command_suggestions", pp.command_suggestions(3, 1, 2, ["tp", "teleport"])),
        ("commands", vanilla_like_tree()),
        # A root index equal to the node count: the tree is refused with a notice.
        ("commands", pp.commands([pp.root_node([])], 1)),
        ("container_close", pp.container_close(1)),
        ("container_set_content", pp.container_set_content(
            1, 5, [pp.item(812, 64), pp.empty_item(), pp.item(1, 1, pp.custom_name("Steen"), added=1)],
            pp.item(5, 3))),
        # The second slot carries a component no reader knows: the first slot is kept.
        ("container_set_content", pp.container_set_content(
            2, 6, [pp.item(812, 1), pp.item(3, 1, varint(122), added=1), pp.item(4, 1)],
            pp.item(5, 3))),
        ("container_set_data", pp.container_set_data(1, 0, 200)),
        ("container_set_slot", pp.container_set_slot(1, 7, 5, pp.item(812, 64))),
        ("cookie_request", pp.cookie_request("zarn:koekje")),
    ])
    expect(conn, pp.PLAY_SB["cookie_response"], string("zarn:koekje") + b"\x00")
    send_all(conn, [
        ("damage_event", pp.damage_event(17, 3)),
        ("disguised_chat", pp.disguised_chat("Verborgen", 1, "Alex")),
        ("entity_event", pp.entity_event(ENTITY_ID, 26)),
        ("entity_position_sync", pp.entity_position_sync(40, 1.5, 64.0, 2.5, 0.0, 0.0)),
        ("explode", pp.explode(1.0, 64.0, 2.0, 4.0, knockback=(0.0, 0.5, 0.0))),
        ("forget_level_chunk", pp.forget_level_chunk(5, -3)),
        ("game_event", pp.game_event(1, 0.0)),
        ("game_event", pp.game_event(7, 0.125)),
        ("game_event", pp.game_event(8, 2.0)),
        ("game_event", pp.game_event(3, 2.0)),
        ("game_event", pp.game_event(11, 1.0)),
        ("hurt_animation", pp.hurt_animation(40, 90.0)),
        ("keep_alive", KEEP_ALIVE),
    ])
    expect(conn, PLAY_SB["keep_alive"], KEEP_ALIVE)
    send_all(conn, [
        ("level_event", pp.level_event(2001, (1, 2, 3), 9)),
        ("level_particles", pp.level_particles(pp.particle("angry_villager"), 1.0, 2.0, 3.0, 4)),
        ("level_particles", pp.level_particles(pp.dust(255, 1.0), 0.25, 64.0, -0.75, 1)),
        ("light_update", varint(0) + varint(0)),
        ("merchant_offers", pp.merchant_offers(3, [((388, 2), (812, 1, b""), (1, 4))], 2, 10,
                                               True, True)),
        ("move_entity_pos", pp.move_entity_pos(40, 4096, 0, -4096)),
        ("move_entity_pos_rot", pp.move_entity_pos_rot(40, 0, 0, 0, 90, 0)),
        ("move_entity_rot", pp.move_entity_rot(40, -90, 45)),
        ("open_book", pp.open_book(0)),
        ("open_screen", pp.open_screen(4, 2, "Kist")),
        ("ping", i32(77)),
    ])
    expect(conn, PLAY_SB["pong"], i32(77))
    send_all(conn, [
        ("place_ghost_recipe", pp.place_ghost_recipe(1, pp.shapeless(
            [pp.slot_item(5)], pp.slot_item(700), pp.slot_empty()))),
        ("player_abilities", pp.player_abilities(0x06)),
        ("player_chat", pp.player_chat(OTHER_UUID, "hallo daar", "Alex")),
        ("player_combat_kill", pp.player_combat_kill(ENTITY_ID, "Dood")),
        ("player_info_update", pp.player_info_add([(OTHER_UUID, "Alex", 0)])),
        ("player_info_remove", pp.player_info_remove([OTHER_UUID])),
        ("recipe_book_add", pp.recipe_book_add(recipe_entries(), False)),
        # Recipe display type 5 does not exist: a line on standard error, nothing else.
        ("recipe_book_add", varint(1) + varint(9) + varint(5)),
        ("recipe_book_remove", pp.recipe_book_remove([7])),
        ("recipe_book_settings", pp.recipe_book_settings(
            [True, False, False, True, False, False, True, True])),
        ("remove_entities", pp.remove_entities([40])),
        ("remove_mob_effect", pp.remove_mob_effect(ENTITY_ID, 1)),
        ("reset_score", pp.reset_score("tester", "kills")),
        ("resource_pack_push", pp.resource_pack_push(OTHER_UUID, "http://x/p.zip")),
    ])
    expect(conn, pp.PLAY_SB["resource_pack"], pp.uuid(OTHER_UUID) + varint(1))
    send_all(conn, [
        ("respawn", respawn("minecraft:the_nether")),
        ("rotate_head", pp.rotate_head(40, 45)),
        ("section_blocks_update", pp.section_blocks_update((-1, 0, 2), [(3, 7, 5, 9)])),
        ("set_action_bar_text", pp.text("Pas op")),
        ("set_cursor_item", pp.set_cursor_item(pp.item(1, 2))),
        ("set_cursor_item", pp.set_cursor_item(pp.empty_item())),
        ("set_display_objective", pp.set_display_objective(1, "kills")),
        ("set_entity_data", pp.set_entity_data(40, [(0, 0, pp.u8(0x20)), (2, 6, pp.boolean(False))])),
        ("set_entity_link", pp.set_entity_link(40, 41)),
        ("set_entity_motion", pp.set_entity_motion(40)),
        ("set_equipment", pp.set_equipment(40, [(0, pp.item(812, 1)), (5, pp.empty_item())])),
        ("set_experience", pp.set_experience(0.5, 3, 40)),
        ("set_health", pp.set_health(19.5, 20, 5.0)),
        ("set_held_slot", pp.set_held_slot(4)),
        ("set_objective", pp.set_objective("kills", 0, {"text": "Doden", "color": "yellow"},
                                           pp.number_format_blank())),
        ("set_passengers", pp.set_passengers(40, [41])),
        ("set_player_inventory", pp.set_player_inventory(36, pp.item(812, 1))),
        ("set_player_team", pp.set_player_team("rood", 0, "[R] ", "", 12, ["tester"])),
        ("set_score", pp.set_score("tester", "kills", 3)),
        ("set_subtitle_text", pp.text("Onder")),
        ("set_time", pp.set_time(1000, 6000)),
        ("set_title_text", pp.text({"text": "Welkom", "bold": True})),
        ("set_titles_animation", pp.set_titles_animation(10, 70, 20)),
        ("sound_entity", pp.sound_entity(pp.sound_id(1316), 7, ENTITY_ID, 1.0, 1.0)),
        ("sound", pp.sound(pp.sound_id(7), 4, 17, 512, -20, 0.5, 1.0)),
        ("sound", pp.sound(pp.sound_inline("minecraft:custom.zarn"), 0, 0, 0, 0, 1e20, 0.75)),
        # Cut short inside its z coordinate: with ZARN_DEBUG set, a line on standard error.
        ("sound", pp.sound(pp.sound_id(7), 4, 17, 512, -20, 0.5, 1.0)[:10]),
        ("stop_sound", pp.stop_sound(4, "minecraft:ambient.cave")),
        ("system_chat", pp.system_chat("Welkom op de server", False)),
        ("system_chat", pp.system_chat("Bijna", True)),
        ("system_chat", pp.system_chat("", False)),
        ("tab_list", pp.tab_list('Zarn "test"', "")),
        ("take_item_entity", pp.take_item_entity(40, ENTITY_ID, 1)),
        ("teleport_entity", pp.teleport_entity(40, 1.0, 65.0, 2.0, 0.0, 0.0, 0)),
        ("update_attributes", pp.update_attributes(ENTITY_ID, [(5, 4.0, [(2.0, 0), (0.5, 1)])])),
        ("update_mob_effect", pp.update_mob_effect(ENTITY_ID, 1, 0, 600, 2)),
        ("update_tags", pp.update_tags({
            "minecraft:block": {"minecraft:logs": [1, 2]},
            "minecraft:item": {"minecraft:planks": [5, 6, 7], "minecraft:logs": [8]}})),
        ("set_health", pp.set_health(0.0, 20, 0.0)),
    ])
    expect(conn, PLAY_SB["client_command"], u8(0))
    reconfigure(conn, 1)
    conn.send(PLAY_CB["disconnect"], nbt_string_tag(args.reason))
    ls.ok(conn)


class ConsoleReader:
    """The client's frames with the console's packets set apart: they may come before,
    between or after the session's own answers, as the console thread sends them."""

    def __init__(self, conn):
        self.conn = conn
        self.console = []

    def _read(self):
        packet_id, body = self.conn.read_frame()
        if self.conn.state == "play" and packet_id in pp.CONSOLE_SB:
            self.console.append((packet_id, body))
            return None
        return packet_id, body

    def expect(self, wanted_id, wanted_body):
        while True:
            frame = self._read()
            if frame is not None:
                break
        ls.check(frame == (wanted_id, wanted_body),
                 "play answer %d %s, wanted %d %s" % (frame[0], frame[1].hex(), wanted_id,
                                                        wanted_body.hex()))

    def next_console(self):
        while not self.console:
            frame = self._read()
            ls.check(frame is None, "unexpected packet %r while waiting for the console" % (frame,))
        return self.console.pop(0)


def check_chat_message(packet, message):
    packet_id, body = packet
    head = pp.chat_message_head(message)
    tail = pp.chat_message_tail()
    ls.check(packet_id == pp.PLAY_SB["chat"] and body.startswith(head) and body.endswith(tail) and
             len(body) == len(head) + 8 + len(tail), "chat message %d %s" % (packet_id, body.hex()))
    timestamp = struct.unpack(">q", body[len(head):len(head) + 8])[0]
    now = int(time.time() * 1000)
    ls.check(abs(now - timestamp) < 600000, "chat timestamp %d, now %d" % (timestamp, now))


@scenario("play-console", "login and configuration, then the console's lines \"hallo\", "
                          "\"/gamemode creative\", \"?/tp\" (answered with suggestions) and "
                          "\"#click 0 1 5 0 0\", each checked byte for byte, then the kick")
def play_console(conn, args):
    ls.offline_login_and_configure(conn)
    reader = ConsoleReader(conn)
    reader.expect(PLAY_SB["custom_payload"], string("minecraft:register") + b"zarn:features")
    reader.expect(PLAY_SB["custom_payload"], string("zarn:hello") + string("0.40.2"))
    check_chat_message(reader.next_console(), "hallo")
    ls.check(reader.next_console() == (pp.PLAY_SB["chat_command"], pp.chat_command("gamemode creative")),
             "chat command")
    ls.check(reader.next_console() == (pp.PLAY_SB["command_suggestion"], pp.command_suggestion(1, "/tp")),
             "suggestion request")
    conn.send(pp.PLAY_CB["command_suggestions"], pp.command_suggestions(1, 1, 2, ["tp", "teleport"]))
    ls.check(reader.next_console() == (pp.PLAY_SB["container_click"], pp.container_click(0, 1, 5, 0, 0)),
             "container click")
    conn.recorder.write({"event": "console_ok"})
    # Let the suggestions line reach the console before the kick ends the session.
    conn.send(PLAY_CB["keep_alive"], KEEP_ALIVE)
    reader.expect(PLAY_SB["keep_alive"], KEEP_ALIVE)
    conn.send(PLAY_CB["disconnect"], nbt_string_tag(args.reason))
    ls.ok(conn)


# ---------------------------------------------------------------------------------------
# Sounds the server names, heard through the client's WAV capture
#
# The test (tests/client/play_sounds_window_test.cpp) makes the sounds and the
# sounds.json naming them, listens to the capture and, once it is silent, creates the
# signal file of the next step; the server then sends that step's packets and records
# {"event": "signal", "name": NAME}. The player stands at the spawn looking along +z
# (yaw 0), so +x lies to the listener's left.

SOUND_SPAWN = (8.5, 65.0, 8.5)
SOUND_ENTITY = 42
SOUND_ENTITY_UUID = 0x5A524E0000000000000000000000002A
SOURCE_BLOCKS, SOURCE_NEUTRAL = 4, 6


def eighths(x, y, z):
    return int(round(x * 8)), int(round(y * 8)), int(round(z * 8))


def sound_at(name, source, at, volume):
    return pp.sound(pp.sound_inline("minecraft:" + name), source, *eighths(*at), volume, 1.0)


def sound_from(name, source, volume):
    return pp.sound_entity(pp.sound_inline("minecraft:" + name), source, SOUND_ENTITY, volume, 1.0)


@scenario("play-sounds", "the join in creative at the spawn, then on the test's signals: a short sound "
                         "3 blocks right and 4 ahead, the same from an entity 3 blocks left at eye "
                         "height, level event 1000 4 blocks ahead, twice a sound 4 blocks ahead "
                         "whose file the client lacks, a long sound ahead, a second one from the "
                         "entity, a stop of the block source, a stop of every source, the long "
                         "sound again, and the kick --reason")
def play_sounds(conn, args):
    join_world(conn)
    reader = InputReader(conn, args)
    reader.place(1, first=True, at=SOUND_SPAWN)
    eye = SOUND_SPAWN[1] + 1.62
    steps = [
        ("position", [("sound", sound_at("test.kort", SOURCE_BLOCKS, (5.5, eye, 12.5), 1.0))]),
        ("entity", [("add_entity", pp.add_entity(SOUND_ENTITY, SOUND_ENTITY_UUID, 150, 11.5, eye, 8.5,
                                                          0, 0, 0, 0)),
                    ("sound_entity", sound_from("test.kort", SOURCE_NEUTRAL, 0.8))]),
        ("level_event", [("level_event", pp.level_event(1000, (8, 66, 13), 0))]),
        ("missing_first", [("sound", sound_at("test.fehlt", SOURCE_BLOCKS, (8.5, eye, 12.5), 1.0))]),
        ("missing_again", [("sound", sound_at("test.fehlt", SOURCE_BLOCKS, (8.5, eye, 12.5), 1.0))]),
        ("long_a", [("sound", sound_at("test.lang_a", SOURCE_BLOCKS, (8.5, eye, 12.5), 1.0))]),
        ("long_b", [("sound_entity", sound_from("test.lang_b", SOURCE_NEUTRAL, 1.0))]),
        ("stop_blocks", [("stop_sound", pp.stop_sound(category=SOURCE_BLOCKS))]),
        ("stop_all", [("stop_sound", pp.stop_sound())]),
        ("long_again", [("sound", sound_at("test.lang_a", SOURCE_BLOCKS, (8.5, eye, 12.5), 1.0))]),
    ]
    for name, packets in steps:
        reader.signal(name)
        send_all(conn, packets)
    reader.signal("kick")
    conn.send(PLAY_CB["disconnect"], nbt_string_tag(args.reason))
    ls.ok(conn)


# A stone the player breaks: it floats with its near face 2.5 blocks ahead of the eye,
# in reach of a click in creative (tests/client/break_sound_window_test.cpp).
BREAK_STONE_AT = (8, 66, 11)


@scenario("play-break-sound", "the join in creative facing a floating stone 2.5 blocks ahead once the file "
                              "focused is in --signals; the click's swing and dig start on the stone, "
                              "answered with air and the acknowledgement; then whatever the client sends "
                              "until it closes, with a keep-alive every 100 ticks")
def play_break_sound(conn, args):
    join_world(conn, spawn_column={(BREAK_STONE_AT[0], BREAK_STONE_AT[1] - 64, BREAK_STONE_AT[2]): STONE})
    reader = InputReader(conn, args)
    # The test focuses the window first: a focus change after the spawn opens the menu.
    reader.signal("focused")
    reader.place(1, first=True, at=SOUND_SPAWN)
    reader.step("break", "ready")
    reader.expect("the press's swing", SWING, b"")
    reader.expect("creative dig start", ACTION,
                  player_action(0, BREAK_STONE_AT, FACE_NORTH, reader.next_sequence()))
    conn.send(PLAY_CB["block_update"], pp.block_update(BREAK_STONE_AT, 0))
    conn.send(PLAY_CB["block_changed_ack"], pp.block_changed_ack(reader.sequence))
    reader.step("break", "done")
    serve_ticks_until_closed(conn)
    ls.ok(conn)

# The entity kinds of the event-sounds test's data folder (its entities.txt).
EVENT_ITEM_KIND, EVENT_ORB_KIND, EVENT_LIGHTNING_KIND = 0, 1, 2
EVENT_ITEM, EVENT_ORB, EVENT_BOLT = 50, 51, 52


@scenario("play-event-sounds", "the join in creative at the spawn, then on the test's signals: entity "
                               "status 47 (the main hand's item broke) for the player, an item 2 blocks "
                               "ahead at eye height taken by the player, the same with an experience orb, "
                               "and a lightning bolt 8 blocks ahead; then whatever the client sends until "
                               "it closes")
def play_event_sounds(conn, args):
    join_world(conn)
    reader = InputReader(conn, args)
    reader.place(1, first=True, at=SOUND_SPAWN)
    eye = SOUND_SPAWN[1] + 1.62
    x, z = SOUND_SPAWN[0], SOUND_SPAWN[2]

    def taken(entity_id, kind):
        return [("add_entity", pp.add_entity(entity_id, 0x5A524E00000000000000000000000000 + entity_id, kind,
                                             x, eye, z + 2, 0, 0, 0, 0)),
                ("take_item_entity", pp.take_item_entity(entity_id, ENTITY_ID, 1))]

    steps = [
        ("break", [("entity_event", pp.entity_event(ENTITY_ID, 47))]),
        ("item", taken(EVENT_ITEM, EVENT_ITEM_KIND)),
        ("orb", taken(EVENT_ORB, EVENT_ORB_KIND)),
        ("lightning", [("add_entity", pp.add_entity(EVENT_BOLT, 0x5A524E00000000000000000000000000 + EVENT_BOLT,
                                                    EVENT_LIGHTNING_KIND, x, eye, z + 8, 0, 0, 0, 0))]),
    ]
    for name, packets in steps:
        reader.signal(name)
        send_all(conn, packets)
        reader.step(name, "sent")
    serve_ticks_until_closed(conn)
    ls.ok(conn)


@scenario("play-chat-lines", "the join in creative at the spawn looking 60 degrees up once the file focused "
                             "is in --signals; on the file chat the system message \"hallo wereld\" twice; "
                             "then whatever the client sends until it closes")
def play_chat_lines(conn, args):
    join_world(conn)
    reader = InputReader(conn, args)
    reader.signal("focused")
    reader.place(1, pitch=-60.0, first=True, at=SOUND_SPAWN)
    reader.step("chat", "ready")
    reader.signal("chat")
    send_all(conn, [("system_chat", pp.system_chat("hallo wereld", False))] * 2)
    reader.step("chat", "sent")
    serve_ticks_until_closed(conn)
    ls.ok(conn)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("scenario")
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--connections", type=int, default=0)
    parser.add_argument("--record")
    parser.add_argument("--reason", default="Tot ziens")
    parser.add_argument("--ticks", type=int, default=45, help="client ticks before the kick (play-world)")
    parser.add_argument("--signals", help="the folder where the test's files appear (play-input, play-weather)")
    # The reply of test_server's "status" scenario, for a status ping before a join
    # ("status,hold-play"): the server list pings an address before it is joined.
    parser.add_argument("--description", default="Zarn testserver")
    parser.set_defaults(status_json=None, description_json=False, version_name="26.3", protocol=ts.PROTOCOL,
                        online=3, max_players=20, pong_extra=0)
    args = parser.parse_args()
    return ts.run_scenarios(args)


if __name__ == "__main__":
    sys.exit(main())
