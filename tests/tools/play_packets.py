#!/usr/bin/env python3
"""Encoders for every clientbound play packet the client decodes, and for the
serverbound packets its console sends, written field by field from the protocol's
packet layouts with struct. Nothing here is derived from the client's own code: these
bytes are the independent reading the client's decoders are checked against.

Ids are those of protocol 777 by the game's packet names (PLAY_CB and PLAY_SB of
test_server). Positions, angles, item stacks, recipe displays, particles, command
trees and network NBT have small builders of their own; each packet encoder takes
plain Python values and returns the body (the bytes after the packet id).
"""

import struct

from test_server import PLAY_CB, PLAY_SB, boolean, i32, i64, string, varint, varlong  # noqa: F401  (re-exported for the scenarios)

# Ids the text-only client's console sends; everything else comes from the session.
CONSOLE_SB = {PLAY_SB["chat_command"], PLAY_SB["chat"], PLAY_SB["command_suggestion"],
              PLAY_SB["container_click"]}


# ---------------------------------------------------------------------------------------
# Wire primitives


def u8(value):
    return struct.pack(">B", value & 0xFF)


def i16(value):
    return struct.pack(">h", value)


def f32(value):
    return struct.pack(">f", value)


def f64(value):
    return struct.pack(">d", value)


def uuid(value):
    """A UUID given as an int of 128 bits."""
    return value.to_bytes(16, "big")


def position(x, y, z):
    """Packed block position: x in the top 26 bits, z in the next 26, y in the low 12."""
    v = ((x & 0x3FFFFFF) << 38) | ((z & 0x3FFFFFF) << 12) | (y & 0xFFF)
    return struct.pack(">Q", v)


def section_position(x, y, z):
    v = ((x & 0x3FFFFF) << 42) | ((z & 0x3FFFFF) << 20) | (y & 0xFFFFF)
    return struct.pack(">Q", v)


def angle(degrees):
    return u8(int(round(degrees * 256 / 360)) & 0xFF)


def zero_velocity():
    """The packed velocity of an entity at rest: one zero byte."""
    return b"\x00"


# ---------------------------------------------------------------------------------------
# Network NBT: a root tag without a name.


def _nbt_payload(value):
    if isinstance(value, bool):
        return 1, u8(1 if value else 0)
    if isinstance(value, int):
        return 3, i32(value)
    if isinstance(value, float):
        return 6, f64(value)
    if isinstance(value, str):
        data = value.encode("utf-8")
        return 8, struct.pack(">H", len(data)) + data
    if isinstance(value, list):
        if not value:
            return 9, u8(0) + i32(0)
        kinds = [_nbt_payload(item) for item in value]
        return 9, u8(kinds[0][0]) + i32(len(kinds)) + b"".join(p for _, p in kinds)
    if isinstance(value, dict):
        out = bytearray()
        for key, item in value.items():
            kind, payload = _nbt_payload(item)
            name = key.encode("utf-8")
            out += u8(kind) + struct.pack(">H", len(name)) + name + payload
        return 10, bytes(out) + b"\x00"
    raise TypeError(value)


def nbt(value):
    kind, payload = _nbt_payload(value)
    return u8(kind) + payload


def text(value):
    """A text component: a plain string becomes a string tag, a dict a compound."""
    return nbt(value)


# ---------------------------------------------------------------------------------------
# Item stacks: count first, then the id and the component patch.


def item(item_id, count, components=b"", added=0, removed=0):
    if count <= 0:
        return varint(0)
    return varint(count) + varint(item_id) + varint(added) + varint(removed) + components


def empty_item():
    return varint(0)


def custom_name(name):
    """Component 6 (custom name) with its text component."""
    return varint(6) + text(name)


def item_list(stacks):
    return varint(len(stacks)) + b"".join(stacks)


def trade_item(item_id, count):
    """A merchant cost: id, count and a bare component list (here none)."""
    return varint(item_id) + varint(count) + varint(0)


# ---------------------------------------------------------------------------------------
# Particles: id and options.

PARTICLE_IDS = {"angry_villager": 0, "block": 1, "dust": 21, "flame": 39, "item": 57}


def particle(name, options=b""):
    return varint(PARTICLE_IDS[name]) + options


def dust(colour, scale):
    return particle("dust", i32(colour) + f32(scale))


# ---------------------------------------------------------------------------------------
# Recipe displays and slot displays.


def slot_empty():
    return varint(0)


def slot_item(item_id):
    return varint(4) + varint(item_id)


def slot_tag(tag):
    return varint(6) + varint(0) + string(tag)


def shapeless(ingredients, result, station):
    return (varint(0) + varint(len(ingredients)) + b"".join(ingredients) + result + station)


def shaped(width, height, ingredients, result, station):
    return (varint(1) + varint(width) + varint(height) + varint(len(ingredients)) +
            b"".join(ingredients) + result + station)


def recipe_book_entry(display_id, display, group, category, ingredients=None):
    out = varint(display_id) + display + varint(group) + varint(category)
    if ingredients is None:
        return out + boolean(False)
    out += boolean(True) + varint(len(ingredients))
    for id_set in ingredients:
        if isinstance(id_set, str):
            out += varint(0) + string(id_set)
        else:
            out += varint(len(id_set) + 1) + b"".join(varint(i) for i in id_set)
    return out


# ---------------------------------------------------------------------------------------
# Command trees. A node is (flags, children, redirect or None, kind-specific tail).

PARSER_IDS = {"brigadier:bool": 0, "brigadier:integer": 3, "brigadier:string": 5,
              "minecraft:entity": 6, "minecraft:vec3": 10, "minecraft:item_stack": 14,
              "minecraft:message": 20, "minecraft:gamemode": 42}


def root_node(children):
    return (0x00, children, None, b"")


def literal_node(name, children, executable=False):
    return (0x01 | (0x04 if executable else 0), children, None, string(name))


def argument_node(name, parser, children, executable=False, properties=b"", suggestions=None):
    flags = 0x02 | (0x04 if executable else 0) | (0x10 if suggestions else 0)
    tail = string(name) + varint(PARSER_IDS[parser]) + properties
    if suggestions:
        tail += string(suggestions)
    return (flags, children, None, tail)


def commands(nodes, root):
    out = varint(len(nodes))
    for flags, children, redirect, tail in nodes:
        out += u8(flags) + varint(len(children)) + b"".join(varint(c) for c in children)
        if redirect is not None:
            out += varint(redirect)
        out += tail
    return out + varint(root)


def command_suggestions(transaction_id, start, length, matches):
    out = varint(transaction_id) + varint(start) + varint(length) + varint(len(matches))
    for match in matches:
        out += string(match) + boolean(False)
    return out


# ---------------------------------------------------------------------------------------
# Packet bodies, in id order.


def add_entity(entity_id, entity_uuid, entity_type, x, y, z, pitch, yaw, head_yaw, data):
    return (varint(entity_id) + uuid(entity_uuid) + varint(entity_type) + f64(x) + f64(y) +
            f64(z) + zero_velocity() + angle(pitch) + angle(yaw) + angle(head_yaw) + varint(data))


def animate(entity_id, action):
    return varint(entity_id) + u8(action)


def block_changed_ack(sequence):
    return varint(sequence)


def block_destruction(entity_id, pos, stage):
    return varint(entity_id) + position(*pos) + u8(stage)


def block_entity_data(pos, kind, data):
    return position(*pos) + varint(kind) + nbt(data)


def block_event(pos, action, parameter, block):
    return position(*pos) + u8(action) + u8(parameter) + varint(block)


def block_update(pos, state):
    return position(*pos) + varint(state)


def boss_add(bar_uuid, name, progress, colour, overlay, flags):
    return (uuid(bar_uuid) + varint(0) + text(name) + f32(progress) + varint(colour) +
            varint(overlay) + u8(flags))


def boss_progress(bar_uuid, progress):
    return uuid(bar_uuid) + varint(2) + f32(progress)


def boss_remove(bar_uuid):
    return uuid(bar_uuid) + varint(1)


def container_close(window):
    return varint(window)


def container_set_content(window, state, stacks, cursor):
    return varint(window) + varint(state) + item_list(stacks) + cursor


def container_set_data(window, prop, value):
    return varint(window) + i16(prop) + i16(value)


def container_set_slot(window, state, slot, stack):
    return varint(window) + varint(state) + i16(slot) + stack


def cookie_request(key):
    return string(key)


def plugin_message(channel, payload):
    return string(channel) + payload


def damage_event(entity_id, damage_type):
    # Cause and direct entity (each id + 1, 0 for none) and no source position follow.
    return varint(entity_id) + varint(damage_type) + varint(0) + varint(0) + boolean(False)


def disguised_chat(message, chat_type, name):
    return text(message) + varint(chat_type) + text(name) + boolean(False)


def entity_event(entity_id, status):
    return i32(entity_id) + u8(status)


def entity_position_sync(entity_id, x, y, z, yaw, pitch):
    return varint(entity_id) + varint(0) + f64(x) + f64(y) + f64(z) + f32(yaw) + f32(pitch)


def explode(x, y, z, radius, knockback=None, sound_name=None, sound_kept=True):
    out = f64(x) + f64(y) + f64(z) + f32(radius) + i32(0)
    if knockback is None:
        out += boolean(False)
    else:
        out += boolean(True) + f64(knockback[0]) + f64(knockback[1]) + f64(knockback[2])
    out += particle("angry_villager")
    out += (varint(0) + string(sound_name) + boolean(False)) if sound_name else varint(8)
    return out + varint(0) + boolean(sound_kept)


def forget_level_chunk(chunk_x, chunk_z):
    return i32(chunk_z) + i32(chunk_x)


def game_event(event, value):
    return u8(event) + f32(value)


def hurt_animation(entity_id, yaw):
    return varint(entity_id) + f32(yaw)


def level_event(event_type, pos, data):
    return i32(event_type) + position(*pos) + i32(data) + boolean(False)


def level_particles(particle_bytes, x, y, z, count):
    return (particle_bytes + boolean(False) + boolean(False) + f64(x) + f64(y) + f64(z) +
            f32(0.5) + f32(0.5) + f32(0.5) + f32(0.0) + i32(0) + i32(0) + varint(count) + varint(0))


def merchant_offers(window, offers, level, experience, regular, restock):
    out = varint(window) + varint(len(offers))
    for cost, result, second in offers:
        out += trade_item(*cost) + item(*result)
        out += (boolean(True) + trade_item(*second)) if second else boolean(False)
        out += boolean(False) + i32(0) + i32(12) + i32(2) + i32(0) + f32(0.05) + i32(0)
    return out + varint(level) + varint(experience) + boolean(regular) + boolean(restock)


def relative_move(dx, dy, dz):
    """One step (step word 0 or 1): three shorts in 1/4096 block."""
    return varint(1) + i16(dx) + i16(dy) + i16(dz)


def move_entity_pos(entity_id, dx, dy, dz):
    return varint(entity_id) + relative_move(dx, dy, dz)


def move_entity_pos_rot(entity_id, dx, dy, dz, yaw, pitch):
    return varint(entity_id) + relative_move(dx, dy, dz) + angle(yaw) + angle(pitch)


def move_entity_rot(entity_id, yaw, pitch):
    return varint(entity_id) + u8(0) + angle(yaw) + angle(pitch)


def open_book(hand):
    return varint(hand)


def open_screen(window, kind, title):
    return varint(window) + varint(kind) + text(title)


def place_ghost_recipe(container, display):
    return varint(container) + display


def player_abilities(flags):
    return u8(flags) + f32(0.05) + f32(0.1)


def player_chat(sender_uuid, body, name, chat_type=1):
    return (varint(0) + uuid(sender_uuid) + varint(0) + boolean(False) + string(body) +
            i64(1700000000000) + i64(0) + varint(0) + boolean(False) + varint(0) +
            varint(chat_type) + text(name) + boolean(False))


def player_combat_kill(player_id, message):
    return varint(player_id) + text(message)


def player_info_remove(uuids):
    return varint(len(uuids)) + b"".join(uuid(u) for u in uuids)


def player_info_add(entries):
    """Action set 0x01 | 0x04 | 0x08: name and properties, game mode, listed."""
    out = u8(0x0D) + varint(len(entries))
    for player_uuid, name, game_mode in entries:
        out += uuid(player_uuid) + string(name) + varint(0) + varint(game_mode) + boolean(True)
    return out


def player_info_add_with_textures(entries):
    """As player_info_add, each entry with one unsigned profile property "textures"."""
    out = u8(0x0D) + varint(len(entries))
    for player_uuid, name, game_mode, textures in entries:
        out += (uuid(player_uuid) + string(name) + varint(1) + string("textures") + string(textures) +
                boolean(False) + varint(game_mode) + boolean(True))
    return out


def recipe_book_add(entries, replace):
    out = varint(len(entries))
    for entry, flags in entries:
        out += entry + u8(flags)
    return out + boolean(replace)


def recipe_book_remove(ids):
    return varint(len(ids)) + b"".join(varint(i) for i in ids)


def recipe_book_settings(flags):
    return b"".join(boolean(f) for f in flags)


def remove_entities(ids):
    return varint(len(ids)) + b"".join(varint(i) for i in ids)


def remove_mob_effect(entity_id, effect):
    return varint(entity_id) + varint(effect)


def reset_score(owner, objective=None):
    return string(owner) + ((boolean(True) + string(objective)) if objective else boolean(False))


def resource_pack_push(pack_uuid, url):
    return uuid(pack_uuid) + string(url) + string("") + boolean(False) + boolean(False)


def rotate_head(entity_id, head_yaw):
    return varint(entity_id) + angle(head_yaw)


def section_blocks_update(section, entries):
    """entries: (x, y, z within the section, state)."""
    out = section_position(*section) + varint(len(entries))
    for x, y, z, state in entries:
        out += varlong((state << 12) | (x << 8) | (z << 4) | y)
    return out


def set_cursor_item(stack):
    return stack


def set_display_objective(slot, name):
    return varint(slot) + string(name)


def set_entity_data(entity_id, entries):
    """entries: (index, serializer id, value bytes); ends with index 0xFF."""
    out = varint(entity_id)
    for index, serializer, value in entries:
        out += u8(index) + varint(serializer) + value
    return out + u8(0xFF)


def set_entity_link(entity_id, other):
    return i32(entity_id) + i32(other)


def set_entity_motion(entity_id):
    return varint(entity_id) + zero_velocity()


def set_equipment(entity_id, entries):
    out = varint(entity_id)
    for n, (slot, stack) in enumerate(entries):
        more = 0x80 if n + 1 < len(entries) else 0
        out += u8(slot | more) + stack
    return out


def set_experience(progress, level, total):
    return f32(progress) + varint(level) + varint(total)


def set_health(health, food, saturation):
    return f32(health) + varint(food) + f32(saturation)


def set_held_slot(slot):
    return varint(slot)


def set_objective(name, mode, display=None, number_format=None):
    out = string(name) + u8(mode)
    if mode in (0, 2):
        out += text(display) + varint(0)
        out += boolean(False) if number_format is None else boolean(True) + number_format
    return out


def number_format_blank():
    return varint(0)


def number_format_fixed(value):
    return varint(2) + text(value)


def set_passengers(vehicle, passengers):
    return varint(vehicle) + varint(len(passengers)) + b"".join(varint(p) for p in passengers)


def set_player_inventory(slot, stack):
    return varint(slot) + stack


def set_player_team(name, mode, prefix="", suffix="", colour=None, players=()):
    out = string(name) + u8(mode)
    if mode in (0, 2):
        out += text(name) + text(prefix) + text(suffix) + varint(0) + varint(0)
        out += boolean(False) if colour is None else boolean(True) + varint(colour)
        out += u8(0)
    if mode in (0, 3, 4):
        out += varint(len(players)) + b"".join(string(p) for p in players)
    return out


def set_score(owner, objective, value, display=None, number_format=None):
    out = string(owner) + string(objective) + varint(value)
    out += boolean(False) if display is None else boolean(True) + text(display)
    out += boolean(False) if number_format is None else boolean(True) + number_format
    return out


def set_time(age, time_of_day):
    """The short form: world age and exactly nine more bytes (time, one flag byte)."""
    return i64(age) + i64(time_of_day) + boolean(True)


def set_titles_animation(fade_in, stay, fade_out):
    return i32(fade_in) + i32(stay) + i32(fade_out)


def sound_id(sound_event_id):
    """A sound event by protocol id: the id plus one."""
    return varint(sound_event_id + 1)


def sound_inline(name):
    return varint(0) + string(name) + boolean(False)


def sound_entity(sound, category, entity_id, volume, pitch):
    return sound + varint(category) + varint(entity_id) + f32(volume) + f32(pitch) + i64(42)


def sound(sound_bytes, category, x8, y8, z8, volume, pitch):
    """Coordinates in eighths of a block, as they travel."""
    return (sound_bytes + varint(category) + i32(x8) + i32(y8) + i32(z8) + f32(volume) +
            f32(pitch) + i64(42))


def stop_sound(category=None, name=None):
    flags = (1 if category is not None else 0) | (2 if name is not None else 0)
    out = u8(flags)
    if category is not None:
        out += varint(category)
    if name is not None:
        out += string(name)
    return out


def system_chat(message, overlay):
    return text(message) + boolean(overlay)


def tab_list(header, footer):
    return text(header) + text(footer)


def take_item_entity(collected, collector, count):
    return varint(collected) + varint(collector) + varint(count)


def teleport_entity(entity_id, x, y, z, yaw, pitch, flags):
    return (varint(entity_id) + f64(x) + f64(y) + f64(z) + f64(0) + f64(0) + f64(0) +
            f32(yaw) + f32(pitch) + i32(flags))


def update_attributes(entity_id, attributes):
    """attributes: (id, base, [(amount, operation)])."""
    out = varint(entity_id) + varint(len(attributes))
    for attribute_id, base, modifiers in attributes:
        out += varint(attribute_id) + f64(base) + varint(len(modifiers))
        for n, (amount, operation) in enumerate(modifiers):
            out += string("zarn:mod%d" % n) + f64(amount) + varint(operation)
    return out


def update_mob_effect(entity_id, effect, amplifier, duration, flags):
    return varint(entity_id) + varint(effect) + varint(amplifier) + varint(duration) + u8(flags)


def update_tags(registries):
    """registries: {registry name: {tag name: [ids]}}."""
    out = varint(len(registries))
    for registry, tags in registries.items():
        out += string(registry) + varint(len(tags))
        for tag, ids in tags.items():
            out += string(tag) + varint(len(ids)) + b"".join(varint(i) for i in ids)
    return out


# ---------------------------------------------------------------------------------------
# Serverbound bodies the console sends.


def chat_command(command):
    return string(command)


def chat_message_head(message):
    """The chat message up to its timestamp; the rest is checked by chat_message_tail."""
    return string(message)


def chat_message_tail():
    """Salt 0, no signature, no messages, an empty acknowledgement set, checksum 0."""
    return i64(0) + boolean(False) + varint(0) + b"\x00\x00\x00" + u8(0)


def command_suggestion(transaction_id, command_text):
    return varint(transaction_id) + string(command_text)


def container_click(window, state, slot, button, mode):
    """No changed slots and an empty carried item."""
    return varint(window) + varint(state) + i16(slot) + u8(button) + varint(mode) + varint(0) + u8(0)
