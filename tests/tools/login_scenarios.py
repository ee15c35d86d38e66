#!/usr/bin/env python3
"""The server side of login and configuration for the client's tests, on top of the
scripted test server (test_server.py: its frames, ciphers, recorder and serving loop).

Written from the protocol's packet tables with Python's zlib and the `cryptography`
package, so the client's key exchange, frames and answers are checked against an
independent reading. Each scenario checks what the client sends and raises ValueError
(recorded as {"event": "protocol_error"}) on the first difference; a scenario that
got everything right records {"event": "scenario_ok"}.

    login_scenarios.py SCENARIO [options]

Other test scripts import the helpers, above all offline_login_and_configure(conn, ...).
"""

import argparse
import os
import struct
import sys
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import test_server as ts  # noqa: E402
from test_server import (CONFIG_CB, CONFIG_SB, LOGIN_CB, LOGIN_SB, Reader, boolean, i32,  # noqa: E402
                         nbt_string_tag, scenario, string, varint)

PLAYER_UUID = bytes.fromhex("0123456789abcdef0123456789abcdef")
BRAND_CHANNEL = "minecraft:brand"
CLIENT_BRAND = "rodoredave"
KEEP_ALIVE = bytes(range(1, 9))
RESOURCE_PACK_UUID = bytes.fromhex("fedcba9876543210fedcba9876543210")
CODE_OF_CONDUCT = "Wees aardig.\nGeen spam."


def check(condition, text):
    if not condition:
        raise ValueError(text)


# ---------------------------------------------------------------------------------------
# Login


def read_login_start(conn):
    conn.state = "login"
    start = Reader(conn.expect(LOGIN_SB["hello"]))
    name = start.string()
    uuid = start.take(16)
    check(start.pos == len(start.data), "login start has trailing bytes")
    conn.recorder.write({"event": "login_start", "name": name, "uuid": uuid.hex()})
    return name, uuid


def set_compression(conn, threshold):
    conn.send(LOGIN_CB["login_compression"], varint(threshold))
    conn.threshold = threshold if threshold >= 0 else None


def encryption_exchange(conn, server_id="", authenticate=None):
    """Sends an encryption request with a fresh 1024-bit key, decrypts the client's
    secret and verify token, records the login hash and switches both directions."""
    from cryptography.hazmat.primitives import serialization
    from cryptography.hazmat.primitives.asymmetric import padding, rsa

    key = rsa.generate_private_key(public_exponent=65537, key_size=1024)
    public_der = key.public_key().public_bytes(
        serialization.Encoding.DER, serialization.PublicFormat.SubjectPublicKeyInfo)
    token = os.urandom(4)
    body = string(server_id) + varint(len(public_der)) + public_der + varint(len(token)) + token
    if authenticate is not None:
        body += boolean(authenticate)
    conn.send(LOGIN_CB["hello"], body)
    response = Reader(conn.expect(LOGIN_SB["key"]))
    secret = key.decrypt(response.take(response.varint()), padding.PKCS1v15())
    echoed = key.decrypt(response.take(response.varint()), padding.PKCS1v15())
    check(response.pos == len(response.data), "encryption response has trailing bytes")
    check(len(secret) == 16, "shared secret is %d bytes" % len(secret))
    check(echoed == token, "verify token does not match")
    conn.recorder.write({"event": "encryption", "secret": secret.hex(),
                         "server_hash": ts.server_hash(server_id, secret, public_der)})
    conn.enable_encryption(secret)


def finish_login(conn, name, uuid=PLAYER_UUID):
    conn.send(LOGIN_CB["login_finished"], uuid + string(name) + varint(0))
    body = conn.expect(LOGIN_SB["login_acknowledged"])
    check(body == b"", "login acknowledged is not empty")
    conn.state = "configuration"


def expect_greeting(conn, locale="en_us", view_distance=12):
    """The client information and the brand that follow login success."""
    info = conn.expect(CONFIG_SB["client_information"])
    wanted = (string(locale) + bytes([view_distance]) + varint(0) + boolean(True) + b"\x7f" +
              varint(1) + boolean(False) + boolean(True) + varint(0))
    check(info == wanted, "client information %s, wanted %s" % (info.hex(), wanted.hex()))
    brand = Reader(conn.expect(CONFIG_SB["custom_payload"]))
    channel = brand.string()
    value = brand.string()
    check((channel, value) == (BRAND_CHANNEL, CLIENT_BRAND), "brand %r %r" % (channel, value))


def offline_login_and_configure(conn, compression=None, frames=(), locale="en_us",
                                view_distance=12):
    """Offline login (with set compression when a threshold is given), the greeting,
    the configuration frames (pairs of id and body), the finish and its
    acknowledgement. Returns the player name; the connection is then in play."""
    name, _ = read_login_start(conn)
    if compression is not None:
        set_compression(conn, compression)
    finish_login(conn, name)
    expect_greeting(conn, locale, view_distance)
    for packet_id, body in frames:
        conn.send(packet_id, body)
    conn.send(CONFIG_CB["finish_configuration"])
    while True:
        packet_id, body = conn.read_frame()
        if packet_id == CONFIG_SB["finish_configuration"]:
            check(body == b"", "finish acknowledgement is not empty")
            break
    conn.state = "play"
    return name


# ---------------------------------------------------------------------------------------
# Configuration


def registry_body(name, entries):
    """A registry-data body; entries are (identifier, NBT bytes or None)."""
    out = string(name) + varint(len(entries))
    for identifier, data in entries:
        out += string(identifier)
        out += boolean(data is not None) + (data or b"")
    return out


def configuration_exchange(conn):
    """Every configuration packet the client answers, each answer checked in order."""
    conn.send(CONFIG_CB["cookie_request"], string("zarn:koek"))
    conn.send(CONFIG_CB["custom_payload"], string(BRAND_CHANNEL) + string("Testbrand"))
    conn.send(CONFIG_CB["keep_alive"], KEEP_ALIVE)
    conn.send(CONFIG_CB["ping"], i32(-1))
    conn.send(CONFIG_CB["registry_data"], registry_body("zarn:onbekend", [("zarn:a", None)]))
    conn.send(CONFIG_CB["reset_chat"])  # no answer
    conn.send(CONFIG_CB["select_known_packs"], varint(1) + string("minecraft") +
              string("core") + string("26.3"))
    conn.send(CONFIG_CB["resource_pack_push"], RESOURCE_PACK_UUID + string("http://x/p.zip") +
              string("") + boolean(False) + boolean(False))
    conn.send(CONFIG_CB["code_of_conduct"], string(CODE_OF_CONDUCT))
    conn.send(CONFIG_CB["finish_configuration"])

    answers = [
        (CONFIG_SB["cookie_response"], string("zarn:koek") + b"\x00"),
        (CONFIG_SB["keep_alive"], KEEP_ALIVE),
        (CONFIG_SB["pong"], b"\xff\xff\xff\xff"),
        (CONFIG_SB["select_known_packs"], varint(0)),
        (CONFIG_SB["resource_pack"], RESOURCE_PACK_UUID + varint(1)),
        (CONFIG_SB["accept_code_of_conduct"], b""),
        (CONFIG_SB["finish_configuration"], b""),
    ]
    for wanted_id, wanted_body in answers:
        packet_id, body = conn.read_frame()
        check((packet_id, body) == (wanted_id, wanted_body),
              "answer %d %s, wanted %d %s" % (packet_id, body.hex(), wanted_id, wanted_body.hex()))
    conn.state = "play"


def ok(conn):
    conn.recorder.write({"event": "scenario_ok"})
    conn.drain(time.monotonic() + 1)


# ---------------------------------------------------------------------------------------
# Scenarios


@scenario("online-login", "encryption (--server-id, --authenticate), --compression after it, "
                          "login success, the greeting and the configuration exchange")
def online_login(conn, args):
    name, uuid = read_login_start(conn)
    authenticate = None if args.authenticate is None else args.authenticate == "true"
    encryption_exchange(conn, args.server_id, authenticate)
    if args.compression is not None:
        set_compression(conn, args.compression)
    conn.send(LOGIN_CB["custom_query"], varint(300) + string("zarn:vraag") + b"\x01\x02")
    answer = conn.expect(LOGIN_SB["custom_query_answer"])
    check(answer == varint(300) + b"\x00", "plugin answer %s" % answer.hex())
    conn.send(LOGIN_CB["cookie_request"], string("zarn:login"))
    answer = conn.expect(LOGIN_SB["cookie_response"])
    check(answer == string("zarn:login") + b"\x00", "cookie answer %s" % answer.hex())
    finish_login(conn, name, uuid)
    expect_greeting(conn)
    configuration_exchange(conn)
    ok(conn)


@scenario("offline-config", "offline login (--compression), the greeting and the configuration "
                            "exchange")
def offline_config(conn, args):
    name, _ = read_login_start(conn)
    if args.compression is not None:
        set_compression(conn, args.compression)
    finish_login(conn, name)
    expect_greeting(conn)
    configuration_exchange(conn)
    ok(conn)


@scenario("long-server-id", "an encryption request whose server id is 21 bytes")
def long_server_id(conn, args):
    read_login_start(conn)
    body = string("x" * 21) + varint(1) + b"\x30" + varint(1) + b"\x00"
    conn.send(LOGIN_CB["hello"], body)
    ok(conn)


@scenario("lying-size", "set compression 0, then a compressed frame whose size field is 10 "
                        "bytes short of what it inflates to")
def lying_size(conn, args):
    read_login_start(conn)
    set_compression(conn, 0)
    payload = varint(LOGIN_CB["login_finished"]) + PLAYER_UUID + string("a" * 40) + varint(0)
    packed = varint(len(payload) - 10) + zlib.compress(payload)
    conn.send_raw(varint(len(packed)) + packed)
    ok(conn)


@scenario("short-registry", "offline login, a registry packet cut short, then the finish")
def short_registry(conn, args):
    name, _ = read_login_start(conn)
    finish_login(conn, name)
    expect_greeting(conn)
    whole = registry_body("minecraft:dimension_type",
                          [("minecraft:overworld", b"\x0a\x03\x00\x05min_y" +
                            struct.pack(">i", -64) + b"\x00")])
    conn.send(CONFIG_CB["registry_data"], whole[:-4])
    conn.send(CONFIG_CB["finish_configuration"])
    body = conn.expect(CONFIG_SB["finish_configuration"])
    check(body == b"", "finish acknowledgement is not empty")
    ok(conn)


@scenario("config-disconnect", "offline login, then a configuration disconnect whose reason is "
                               "an NBT string tag (--reason)")
def config_disconnect(conn, args):
    name, _ = read_login_start(conn)
    finish_login(conn, name)
    expect_greeting(conn)
    conn.send(CONFIG_CB["disconnect"], nbt_string_tag(args.reason))
    ok(conn)


@scenario("bare-disconnect", "a login disconnect whose reason is --reason as it stands")
def bare_disconnect(conn, args):
    read_login_start(conn)
    conn.send(LOGIN_CB["login_disconnect"], string(args.reason))
    ok(conn)


@scenario("config-refusal", "offline login success and at once a configuration disconnect "
                            "(--reason as an NBT string tag), then a close with the client's "
                            "answers unread, as a full server refuses")
def config_refusal(conn, args):
    name, _ = read_login_start(conn)
    conn.send_raw(conn.frame(LOGIN_CB["login_finished"], PLAYER_UUID + string(name) + varint(0)) +
                  conn.frame(CONFIG_CB["disconnect"], nbt_string_tag(args.reason)))


@scenario("login-refusal", "a login plugin request and at once a login disconnect (--reason), "
                           "then a close with the client's answer unread")
def login_refusal(conn, args):
    read_login_start(conn)
    conn.send_raw(conn.frame(LOGIN_CB["custom_query"], varint(7) + string("zarn:vraag")) +
                  conn.frame(LOGIN_CB["login_disconnect"], string(args.reason)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("scenario")
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--connections", type=int, default=0)
    parser.add_argument("--record")
    parser.add_argument("--server-id", default="")
    parser.add_argument("--authenticate", choices=["true", "false"])
    parser.add_argument("--compression", type=int)
    parser.add_argument("--reason", default="Tot ziens")
    args = parser.parse_args()
    return ts.run_scenarios(args)


if __name__ == "__main__":
    sys.exit(main())
