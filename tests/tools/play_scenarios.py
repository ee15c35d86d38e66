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
import socket
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import login_scenarios as ls  # noqa: E402
import test_server as ts  # noqa: E402
from test_server import CONFIG_CB, CONFIG_SB, boolean, i32, i64, nbt_string_tag, scenario, string, varint  # noqa: E402

PLAY_CB = {"chunk_batch_finished": 11, "chunk_batch_start": 12, "custom_payload": 24,
           "disconnect": 32, "entity_event": 34, "game_event": 39, "keep_alive": 45,
           "level_chunk_with_light": 46, "login": 50, "ping": 62, "player_position": 73,
           "respawn": 84, "set_health": 106, "start_configuration": 120, "system_chat": 124}
PLAY_SB = {"accept_teleportation": 0, "chunk_batch_received": 11, "client_command": 12,
           "configuration_acknowledged": 16, "custom_payload": 22, "keep_alive": 28,
           "move_player_pos_rot": 31, "player_loaded": 44, "pong": 45}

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


@scenario("play", "login, configuration with three registries, then join, position, "
                  "keep-alive, ping, a chunk batch, chat, death with automatic respawn, "
                  "respawn, a reconfiguration and the kick --reason")
def play(conn, args):
    ls.offline_login_and_configure(conn, frames=unknown_registries(3))
    expect_play_start(conn)
    conn.send(PLAY_CB["login"], join_game(respawn_screen=False))
    conn.send(PLAY_CB["player_position"], player_position(1, 8.5, 65.0, -4.25, 90.0, 0.0))
    expect(conn, PLAY_SB["accept_teleportation"], varint(1))
    expect(conn, PLAY_SB["move_player_pos_rot"], f64(8.5) + f64(65.0) + f64(-4.25) + f32(90.0) +
           f32(0.0) + u8(0))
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
    expect(conn, PLAY_SB["accept_teleportation"], varint(2))
    expect(conn, PLAY_SB["move_player_pos_rot"], f64(8.5) + f64(65.0) + f64(-4.25) + f32(45.0) +
           f32(10.0) + u8(0))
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("scenario")
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--connections", type=int, default=0)
    parser.add_argument("--record")
    parser.add_argument("--reason", default="Tot ziens")
    args = parser.parse_args()
    scenarios = args.scenario.split(",")
    for name in scenarios:
        if name not in ts.SCENARIOS:
            print("onbekend scenario: %s" % name, file=sys.stderr)
            return 2
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    print(listener.getsockname()[1], flush=True)
    ts.serve(args, listener, ts.Recorder(args.record), scenarios)
    listener.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
