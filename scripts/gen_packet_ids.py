#!/usr/bin/env python3
"""Writes the client's one table of packet ids, and the test servers' copy of it.

Reads the game's packet list (a JSON object with, for each phase "handshake",
"status", "login", "configuration" and "play", a "clientbound" and/or "serverbound"
list of {"id", "official_name"} rows) and writes:

  src/net/packet_ids.h        every id of every phase and direction as C++ enums, by
                              the names the client's code uses, plus the same ids as
                              rows by the game's packet names;
  tests/tools/packet_ids.json the ids by the game's packet names only, for the test
                              servers and the unit tests, which must not take their
                              ids from the client's own table.

Before writing, the list is checked: the protocol number, that each list's ids run
0, 1, 2, ... without gaps, the number of packets in each list, and every packet the
client reads or sends against the id the client was written for (CLIENT_PACKETS).
Any difference stops the script with the list of differences and writes nothing: a
packet that moved is a protocol change that the decoders and senders must follow by
hand, never something a regenerated table should paper over.

The build and the tests only ever read the committed output.

    scripts/gen_packet_ids.py [packets.json] [--check]

--check compares the committed files with what would be written and exits with 1 on
any difference, without writing.
"""

import json
import re
import sys
from pathlib import Path

from generated_files import DATA26, write_or_check

ROOT = Path(__file__).resolve().parent.parent
DEFAULT_SOURCE = DATA26 / "packets_26.3_protocol777.json"
HEADER = ROOT / "src" / "net" / "packet_ids.h"
TEST_TABLE = ROOT / "tests" / "tools" / "packet_ids.json"

PROTOCOL = 777

# (phase, direction): (C++ enum type, constant prefix, number of packets in protocol 777).
LISTS = {
    ("handshake", "serverbound"): ("HandshakeServerboundId", "kHandshakeSb", 1),
    ("status", "clientbound"): ("StatusClientboundId", "kStatusCb", 2),
    ("status", "serverbound"): ("StatusServerboundId", "kStatusSb", 2),
    ("login", "clientbound"): ("LoginClientboundId", "kLoginCb", 6),
    ("login", "serverbound"): ("LoginServerboundId", "kLoginSb", 5),
    ("configuration", "clientbound"): ("ConfigClientboundId", "kConfigCb", 21),
    ("configuration", "serverbound"): ("ConfigServerboundId", "kConfigSb", 10),
    ("play", "clientbound"): ("PlayClientboundId", "kPlayCb", 144),
    ("play", "serverbound"): ("PlayServerboundId", "kPlaySb", 69),
}
PHASE_ENUM = {"handshake": "Handshake", "status": "Status", "login": "Login",
              "configuration": "Configuration", "play": "Play"}
DIRECTION_ENUM = {"clientbound": "Clientbound", "serverbound": "Serverbound"}

# Every packet the client reads or sends: (phase, direction, the game's packet name,
# the id the client was written for, the name the code gives it after the prefix, or
# None to take the game's name in CamelCase). Packets not listed get the game's name.
CB, SB = "clientbound", "serverbound"
CLIENT_PACKETS = [
    ("handshake", SB, "intention", 0, None),

    ("status", CB, "status_response", 0, None),
    ("status", CB, "pong_response", 1, None),
    ("status", SB, "status_request", 0, None),
    ("status", SB, "ping_request", 1, None),

    ("login", CB, "login_disconnect", 0, "Disconnect"),
    ("login", CB, "hello", 1, "EncryptionRequest"),
    ("login", CB, "login_finished", 2, "Success"),
    ("login", CB, "login_compression", 3, "SetCompression"),
    ("login", CB, "custom_query", 4, "PluginRequest"),
    ("login", CB, "cookie_request", 5, "CookieRequest"),
    ("login", SB, "hello", 0, "Start"),
    ("login", SB, "key", 1, "EncryptionResponse"),
    ("login", SB, "custom_query_answer", 2, "PluginResponse"),
    ("login", SB, "login_acknowledged", 3, "Acknowledged"),
    ("login", SB, "cookie_response", 4, "CookieResponse"),

    ("configuration", CB, "cookie_request", 0, "CookieRequest"),
    ("configuration", CB, "custom_payload", 1, "PluginMessage"),
    ("configuration", CB, "disconnect", 2, "Disconnect"),
    ("configuration", CB, "finish_configuration", 3, "Finish"),
    ("configuration", CB, "keep_alive", 4, "KeepAlive"),
    ("configuration", CB, "ping", 5, "Ping"),
    ("configuration", CB, "registry_data", 7, "RegistryData"),
    ("configuration", CB, "resource_pack_push", 9, "ResourcePackPush"),
    ("configuration", CB, "update_tags", 14, "UpdateTags"),
    ("configuration", CB, "select_known_packs", 15, "SelectKnownPacks"),
    ("configuration", CB, "code_of_conduct", 20, "CodeOfConduct"),
    ("configuration", SB, "client_information", 0, "ClientInformation"),
    ("configuration", SB, "cookie_response", 1, "CookieResponse"),
    ("configuration", SB, "custom_payload", 2, "PluginMessage"),
    ("configuration", SB, "finish_configuration", 3, "FinishAck"),
    ("configuration", SB, "keep_alive", 4, "KeepAlive"),
    ("configuration", SB, "pong", 5, "Pong"),
    ("configuration", SB, "resource_pack", 6, "ResourcePack"),
    ("configuration", SB, "select_known_packs", 7, "KnownPacks"),
    ("configuration", SB, "accept_code_of_conduct", 9, "AcceptCodeOfConduct"),

    # The play loop's own rows.
    ("play", CB, "block_changed_ack", 4, "BlockChangeAck"),
    ("play", CB, "block_destruction", 5, "BlockDestruction"),
    ("play", CB, "block_entity_data", 6, "BlockEntityData"),
    ("play", CB, "block_event", 7, "BlockEvent"),
    ("play", CB, "block_update", 8, "BlockUpdate"),
    ("play", CB, "boss_event", 9, "BossBar"),
    ("play", CB, "chunk_batch_finished", 11, "ChunkBatchFinished"),
    ("play", CB, "clear_titles", 14, "ClearTitles"),
    ("play", CB, "command_suggestions", 15, "CommandSuggestions"),
    ("play", CB, "commands", 16, "CommandTree"),
    ("play", CB, "container_close", 17, "CloseContainer"),
    ("play", CB, "container_set_content", 18, "ContainerContent"),
    ("play", CB, "container_set_data", 19, "ContainerProperty"),
    ("play", CB, "container_set_slot", 20, "ContainerSlot"),
    ("play", CB, "cookie_request", 21, "CookieRequest"),
    ("play", CB, "custom_payload", 24, "PluginMessage"),
    ("play", CB, "damage_event", 25, "DamageEvent"),
    ("play", CB, "disconnect", 32, "Disconnect"),
    ("play", CB, "disguised_chat", 33, "ChatText"),
    ("play", CB, "entity_event", 34, "EntityEvent"),
    ("play", CB, "explode", 36, "Explosion"),
    ("play", CB, "forget_level_chunk", 38, "ForgetChunk"),
    ("play", CB, "game_event", 39, "GameEvent"),
    ("play", CB, "keep_alive", 45, "KeepAlive"),
    ("play", CB, "level_chunk_with_light", 46, "ChunkData"),
    ("play", CB, "level_event", 47, "LevelEvent"),
    ("play", CB, "level_particles", 48, "LevelParticles"),
    ("play", CB, "light_update", 49, "LightUpdate"),
    ("play", CB, "login", 50, "JoinGame"),
    ("play", CB, "merchant_offers", 53, "MerchantOffers"),
    ("play", CB, "open_book", 59, "OpenBook"),
    ("play", CB, "open_screen", 60, "OpenScreen"),
    ("play", CB, "ping", 62, "Ping"),
    ("play", CB, "place_ghost_recipe", 64, "PlaceGhostRecipe"),
    ("play", CB, "player_abilities", 65, "Abilities"),
    ("play", CB, "player_chat", 66, "PlayerChat"),
    ("play", CB, "player_combat_kill", 69, "CombatKill"),
    ("play", CB, "player_position", 73, "PlayerPosition"),
    ("play", CB, "recipe_book_add", 75, "RecipeBookAdd"),
    ("play", CB, "recipe_book_remove", 76, "RecipeBookRemove"),
    ("play", CB, "recipe_book_settings", 77, "RecipeBookSettings"),
    ("play", CB, "remove_mob_effect", 79, "RemoveEffect"),
    ("play", CB, "reset_score", 80, "ResetScore"),
    ("play", CB, "resource_pack_push", 82, "ResourcePackPush"),
    ("play", CB, "respawn", 84, "Respawn"),
    ("play", CB, "section_blocks_update", 86, "SectionBlocksUpdate"),
    ("play", CB, "set_action_bar_text", 89, "ActionBar"),
    ("play", CB, "set_cursor_item", 98, "SetCursorItem"),
    ("play", CB, "set_display_objective", 100, "DisplayObjective"),
    ("play", CB, "set_experience", 105, "SetExperience"),
    ("play", CB, "set_health", 106, "SetHealth"),
    ("play", CB, "set_held_slot", 107, "SetHeldSlot"),
    ("play", CB, "set_objective", 108, "UpdateObjectives"),
    ("play", CB, "set_player_inventory", 110, "SetInventorySlot"),
    ("play", CB, "set_player_team", 111, "UpdateTeams"),
    ("play", CB, "set_score", 112, "UpdateScore"),
    ("play", CB, "set_subtitle_text", 114, "Subtitle"),
    ("play", CB, "set_time", 115, "TimeUpdate"),
    ("play", CB, "set_title_text", 116, "Title"),
    ("play", CB, "set_titles_animation", 117, "TitleTimes"),
    ("play", CB, "sound_entity", 118, "SoundEntity"),
    ("play", CB, "sound", 119, "Sound"),
    ("play", CB, "start_configuration", 120, "StartConfiguration"),
    ("play", CB, "stop_sound", 121, "StopSound"),
    ("play", CB, "system_chat", 124, "SystemChat"),
    ("play", CB, "tab_list", 125, "TabList"),
    ("play", CB, "update_attributes", 134, "UpdateAttributes"),
    ("play", CB, "update_mob_effect", 135, "UpdateEffect"),
    ("play", CB, "update_tags", 137, "UpdateTags"),
    # The entity packets.
    ("play", CB, "add_entity", 1, None),
    ("play", CB, "animate", 2, None),
    ("play", CB, "entity_position_sync", 35, None),
    ("play", CB, "hurt_animation", 43, None),
    ("play", CB, "move_entity_pos", 54, None),
    ("play", CB, "move_entity_pos_rot", 55, None),
    ("play", CB, "move_entity_rot", 57, None),
    ("play", CB, "player_info_remove", 70, None),
    ("play", CB, "player_info_update", 71, None),
    ("play", CB, "remove_entities", 78, None),
    ("play", CB, "rotate_head", 85, None),
    ("play", CB, "set_entity_data", 101, None),
    ("play", CB, "set_entity_link", 102, None),
    ("play", CB, "set_entity_motion", 103, None),
    ("play", CB, "set_equipment", 104, None),
    ("play", CB, "set_passengers", 109, None),
    ("play", CB, "take_item_entity", 127, None),
    ("play", CB, "teleport_entity", 128, None),

    ("play", SB, "accept_teleportation", 0, "AcceptTeleport"),
    ("play", SB, "attack", 1, "Attack"),
    ("play", SB, "change_game_mode", 5, "ChangeGameMode"),
    ("play", SB, "chat_command", 7, "ChatCommand"),
    ("play", SB, "chat", 9, "ChatMessage"),
    ("play", SB, "chunk_batch_received", 11, "ChunkBatchReceived"),
    ("play", SB, "client_command", 12, "ClientCommand"),
    ("play", SB, "client_tick_end", 13, "ClientTickEnd"),
    ("play", SB, "client_information", 14, "ClientInformation"),
    ("play", SB, "command_suggestion", 15, "CommandSuggestion"),
    ("play", SB, "configuration_acknowledged", 16, "ConfigurationAck"),
    ("play", SB, "container_button_click", 17, "ContainerButton"),
    ("play", SB, "container_click", 18, "ContainerClick"),
    ("play", SB, "container_close", 19, "CloseContainer"),
    ("play", SB, "cookie_response", 21, "CookieResponse"),
    ("play", SB, "custom_payload", 22, "PluginMessage"),
    ("play", SB, "interact", 26, "Interact"),
    ("play", SB, "keep_alive", 28, "KeepAlive"),
    ("play", SB, "move_player_pos", 30, "MovePosition"),
    ("play", SB, "move_player_pos_rot", 31, "MovePlayerPosRot"),
    ("play", SB, "move_player_rot", 32, "MoveRotation"),
    ("play", SB, "move_player_status_only", 33, "MoveFlags"),
    ("play", SB, "place_recipe", 39, "PlaceRecipe"),
    ("play", SB, "player_abilities", 40, "PlayerAbilities"),
    ("play", SB, "player_action", 41, "PlayerAction"),
    ("play", SB, "player_command", 42, "PlayerCommand"),
    ("play", SB, "player_input", 43, "PlayerInput"),
    ("play", SB, "player_loaded", 44, "PlayerLoaded"),
    ("play", SB, "pong", 45, "Pong"),
    # The empty-bodied arm swing. Protocol 777 dropped the old swing packet and added
    # this one; its game name is not confirmed.
    ("play", SB, "punch", 46, "SwingArm"),
    ("play", SB, "recipe_book_change_settings", 47, "RecipeBookSettings"),
    ("play", SB, "resource_pack", 50, "ResourcePack"),
    ("play", SB, "select_trade", 52, "SelectTrade"),
    ("play", SB, "set_carried_item", 54, "SetHeldItem"),
    ("play", SB, "set_creative_mode_slot", 57, "CreativeSlot"),
    ("play", SB, "use_item_on", 66, "UseItemOnBlock"),
    ("play", SB, "use_item", 67, "UseItem"),
]

NAME_FORM = re.compile(r"[a-z][a-z0-9_/]*")


def fail(problems):
    sys.exit("gen_packet_ids: " + "\n  ".join(["the packet list does not fit:"] + problems))


def camel_case(name):
    return "".join(part.capitalize() for part in re.split(r"[_/]", name))


def load_lists(source):
    """The packet names of each list, in id order, after the checks of the data alone."""
    with open(source, encoding="utf-8") as f:
        data = json.load(f)
    problems = []
    if data.get("protocol") != PROTOCOL:
        problems.append(f"protocol {data.get('protocol')!r}, expected {PROTOCOL}")
    lists = {}
    for (phase, direction), (_, _, count) in LISTS.items():
        rows = data.get(phase, {}).get(direction)
        if rows is None:
            problems.append(f"{phase} {direction}: missing")
            continue
        names = []
        for index, row in enumerate(sorted(rows, key=lambda r: r["id"])):
            name = row["official_name"].removeprefix("minecraft:")
            if row["id"] != index:
                problems.append(f"{phase} {direction}: id {row['id']} where {index} was due")
            if not NAME_FORM.fullmatch(name):
                problems.append(f"{phase} {direction} {row['id']}: unexpected name {name!r}")
            names.append(name)
        if len(names) != count:
            problems.append(f"{phase} {direction}: {len(names)} packets, expected {count}")
        if len(set(names)) != len(names):
            problems.append(f"{phase} {direction}: packet names are not unique")
        lists[(phase, direction)] = names
    for phase in data:
        if phase in PHASE_ENUM:
            for direction in data[phase]:
                if (phase, direction) not in LISTS:
                    problems.append(f"{phase} {direction}: a list the client does not know")
    if problems:
        fail(problems)
    return lists


def code_names(lists):
    """The C++ constant of each packet, after checking the client's ids against the list."""
    problems = []
    chosen = {}
    seen = set()
    for phase, direction, name, client_id, code_name in CLIENT_PACKETS:
        key = (phase, direction, name)
        if key in seen:
            problems.append(f"{phase} {direction} {name}: listed twice for the client")
        seen.add(key)
        names = lists[(phase, direction)]
        if name not in names:
            problems.append(f"{phase} {direction} {name}: the client uses id {client_id}; "
                            "the packet list has no such packet")
        elif names.index(name) != client_id:
            problems.append(f"{phase} {direction} {name}: the client uses id {client_id}; "
                            f"the packet list says {names.index(name)}")
        elif code_name:
            chosen[key] = code_name
    constants = {}
    for (phase, direction), names in lists.items():
        prefix = LISTS[(phase, direction)][1]
        constants[(phase, direction)] = [
            prefix + chosen.get((phase, direction, name), camel_case(name)) for name in names]
        if len(set(constants[(phase, direction)])) != len(names):
            problems.append(f"{phase} {direction}: two packets get the same C++ name")
    if problems:
        fail(problems)
    return constants


def render_header(lists, constants):
    out = [
        "// Generated by scripts/gen_packet_ids.py from the game's packet list (protocol 777).",
        "// Do not edit by hand: change the script and run it again.",
        "//",
        "// Every packet id of every phase, in both directions: the decoders, the senders",
        "// and the session all name their packets from here. Packets the client reads or",
        "// sends carry the client's own names; the others the game's name.",
        "#pragma once",
        "",
        "#include <cstdint>",
        "#include <string_view>",
    ]
    for (phase, direction), names in lists.items():
        out += ["", f"enum {LISTS[(phase, direction)][0]} : int32_t {{"]
        out += [f"    {constant} = {i}," for i, constant in enumerate(constants[(phase, direction)])]
        out.append("};")
    out += [
        "",
        "enum class PacketPhase : uint8_t { Handshake, Status, Login, Configuration, Play };",
        "enum class PacketDirection : uint8_t { Clientbound, Serverbound };",
        "",
        "// One id with the game's name for its packet: the whole table as rows, so it can be",
        "// compared with other readings of the game's packet list.",
        "struct PacketIdRow {",
        "    PacketPhase phase;",
        "    PacketDirection direction;",
        "    int32_t id;",
        "    std::string_view name;",
        "};",
        "",
        "inline constexpr PacketIdRow kPacketIdRows[] = {",
    ]
    for (phase, direction), names in lists.items():
        where = f"PacketPhase::{PHASE_ENUM[phase]}, PacketDirection::{DIRECTION_ENUM[direction]}"
        out += [f'    {{{where}, {constant}, "{name}"}},'
                for constant, name in zip(constants[(phase, direction)], names)]
    out.append("};")
    return "\n".join(out) + "\n"


def render_test_table(lists):
    table = {"protocol": PROTOCOL}
    for (phase, direction), names in lists.items():
        table.setdefault(phase, {})[direction] = {name: i for i, name in enumerate(names)}
    return json.dumps(table, indent=2) + "\n"


def main(argv):
    check = "--check" in argv
    paths = [a for a in argv if a != "--check"]
    source = paths[0] if paths else DEFAULT_SOURCE
    lists = load_lists(source)
    outputs = {HEADER: render_header(lists, code_names(lists)), TEST_TABLE: render_test_table(lists)}
    return write_or_check(outputs, check)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
