#!/usr/bin/env python3
"""The play-containers scenario of the scripted test server: a survival player's own
inventory, then a chest, a furnace with its progress values, a villager with eight
trades and a lectern with a book, each opened by the server in turn, while the test
(tests/client/container_window_test.cpp) presses keys and buttons in the window.

Every container click (serverbound 18) is decoded field by field, its changed slots
and carried stack in the protocol's hashed form, and compared with the click the
player's input must give; so are the closes (19), the trade choice (52) and the
lectern's page button (17). As in play-input, the server records {"event": "step",
"name": NAME, "phase": "ready"} once a step's packets are out and "done" once the
client's answers matched; movement, tick ends, input flags and keep-alive answers
may come between them. Before it opens each container, and before its goodbye, the
server waits for the test's file of that name (or "end") in --signals: the test has
seen the last screen close.

The play-recipe-book scenario opens a crafting table for a player with two unlocked
recipes and checks the recipe book's settings and place requests the same way.

    container_scenarios.py play-containers|play-recipe-book [--record FILE] [--seconds N] [--signals DIR]
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import login_scenarios as ls  # noqa: E402
import play_packets as pp  # noqa: E402
import play_scenarios as ps  # noqa: E402
import test_server as ts  # noqa: E402
from test_server import PLAY_CB, PLAY_SB, scenario, string, varint  # noqa: E402

# Item ids of the 26.3 item registry.
DIRT, STICK, COAL, EMERALD, RAW_IRON, BREAD, WRITABLE_BOOK = 55, 1060, 1010, 1013, 1017, 1067, 1371
WRITABLE_BOOK_CONTENT = 56  # the item component with a writable book's pages

# Menu types and the window ids the server gives them.
CHEST_9X3, FURNACE, LECTERN, VILLAGER = 2, 14, 17, 19
CHEST_WINDOW, FURNACE_WINDOW, VILLAGER_WINDOW, LECTERN_WINDOW = 1, 2, 3, 4

CLICK, SWAP, DROP, DRAG = 0, 2, 4, 5
OUTSIDE = -999

CLICK_ID = PLAY_SB["container_click"]
CLOSE_ID = PLAY_SB["container_close"]
BUTTON_ID = PLAY_SB["container_button_click"]
TRADE_ID = PLAY_SB["select_trade"]

BOOK_PAGES = ["Eerste bladzijde", "Tweede bladzijde", "Derde bladzijde"]


def stack(item_id, count):
    return (item_id, count) if count > 0 else None


def wire_stack(held):
    return pp.item(*held) if held else pp.empty_item()


def window_content(size, stacks):
    """A window's stacks by slot, empty where `stacks` has none."""
    return [wire_stack(stacks.get(slot)) for slot in range(size)]


def read_hashed(r):
    """A stack in hashed form: byte 0 for none; else byte 1, the item id, the count,
    and the counts of added and removed component hashes with their entries."""
    present = r.take(1)[0]
    ls.check(present in (0, 1), "hashed stack presence %d" % present)
    if not present:
        return None
    item_id, count = r.varint(), r.varint()
    added = r.varint()
    for _ in range(added):
        r.varint()
        r.take(4)
    removed = r.varint()
    for _ in range(removed):
        r.varint()
    ls.check(added == 0 and removed == 0, "component hashes %d added, %d removed" % (added, removed))
    return (item_id, count)


def decode_click(body):
    """The container-click fields: window, state, slot, button, mode, the changed slots
    as (slot, stack) and the carried stack, a stack being (item, count) or None."""
    r = ts.Reader(body)
    window, state = r.varint(), r.varint()
    slot = int.from_bytes(r.take(2), "big", signed=True)
    button = r.take(1)[0]
    mode = r.varint()
    changed = []
    for _ in range(r.varint()):
        changed_slot = int.from_bytes(r.take(2), "big", signed=True)
        changed.append((changed_slot, read_hashed(r)))
    carried = read_hashed(r)
    ls.check(r.rest() == b"", "bytes after the click's carried stack")
    return {"window": window, "state": state, "slot": slot, "button": button, "mode": mode,
            "changed": changed, "carried": carried}


class ContainerReader(ps.InputReader):
    """The play-input reader, with a keep-alive every five seconds while it reads, so
    that a slow window test does not let the client give up."""

    def __init__(self, conn, args):
        super().__init__(conn, args)
        self.next_keep_alive = time.monotonic() + 5

    def read(self):
        if time.monotonic() >= self.next_keep_alive:
            self.conn.send(PLAY_CB["keep_alive"], ps.KEEP_ALIVE)
            self.next_keep_alive = time.monotonic() + 5
        return super().read()

    def click(self, what, window, state, slot, button, mode, changed, carried):
        packet_id, body = self.relevant()
        ls.check(packet_id == CLICK_ID, "%s: packet %d %s, wanted a container click" % (what, packet_id, body.hex()))
        got = decode_click(body)
        wanted = {"window": window, "state": state, "slot": slot, "button": button, "mode": mode,
                  "changed": changed, "carried": carried}
        ls.check(got == wanted, "%s: click %r, wanted %r" % (what, got, wanted))
        self.conn.recorder.write({"event": "click", "what": what})

    def close(self, what, window):
        self.expect(what, CLOSE_ID, varint(window))


def join_survival(conn, args, inventory):
    """The join in survival with the inventory's stacks by slot, the first hotbar slot
    held; the reader of the client's answers."""
    ps.join_world(conn, game_mode=0)
    reader = ContainerReader(conn, args)
    conn.send(PLAY_CB["container_set_content"],
              pp.container_set_content(0, 1, window_content(46, inventory), pp.empty_item()))
    conn.send(PLAY_CB["set_held_slot"], pp.set_held_slot(0))
    conn.send(PLAY_CB["player_abilities"], pp.player_abilities(0x00))
    return reader


def spawn(reader):
    """As in play-input: the window has the focus before the player spawns, so that no
    focus change opens the game menu afterwards."""
    reader.signal("focused")
    reader.place(1, pitch=-90.0, first=True)


def send_all(conn, packets):
    for name, body in packets:
        conn.send(PLAY_CB[name], body)


def inventory_step(reader):
    """E opens the player's own inventory: a left press on hotbar slot 36 (10 dirt)
    takes the stack, a left press and release on main slot 9 puts it down (a drag over
    one slot is a plain click); E closes it."""
    reader.step("inventory", "ready")
    reader.click("take the dirt", 0, 1, 36, 0, CLICK, [(36, None)], (DIRT, 10))
    reader.click("put the dirt down", 0, 1, 9, 0, CLICK, [(9, (DIRT, 10))], None)
    reader.close("inventory closed with E", 0)
    reader.step("inventory", "done")


def chest_step(reader):
    """A chest of three rows with 20 dirt in slot 0; the player rows hold the 10 dirt
    (slot 27) and 7 sticks (hotbar slot 2, window slot 56). Key 2 over slot 0 swaps it
    with hotbar slot 1 (window slot 55); a right press there takes half; a right drag
    over slots 0, 1 and 2 leaves one in each; Escape closes. A close for another window
    first changes nothing."""
    conn = reader.conn
    reader.signal("chest")
    send_all(conn, [
        ("open_screen", pp.open_screen(CHEST_WINDOW, CHEST_9X3, "Kist")),
        ("container_set_content", pp.container_set_content(
            CHEST_WINDOW, 5, window_content(63, {0: (DIRT, 20), 27: (DIRT, 10), 56: (STICK, 7)}),
            pp.empty_item())),
        ("container_close", pp.container_close(9)),
    ])
    reader.step("chest", "ready")
    reader.click("key 2 over the dirt", CHEST_WINDOW, 5, 0, 1, SWAP, [(0, None), (55, (DIRT, 20))], None)
    reader.click("half of the dirt", CHEST_WINDOW, 5, 55, 1, CLICK, [(55, (DIRT, 10))], (DIRT, 10))
    carried = (DIRT, 10)
    reader.click("drag start", CHEST_WINDOW, 5, OUTSIDE, 4, DRAG, [], carried)
    for slot in (0, 1, 2):
        reader.click("drag over slot %d" % slot, CHEST_WINDOW, 5, slot, 5, DRAG, [], carried)
    reader.click("drag end", CHEST_WINDOW, 5, OUTSIDE, 6, DRAG, [(0, (DIRT, 1)), (1, (DIRT, 1)), (2, (DIRT, 1))],
                 (DIRT, 7))
    reader.close("chest closed with Escape", CHEST_WINDOW)
    reader.step("chest", "done")


def furnace_step(reader):
    """A furnace burning half its fuel (value 0 of 200, the total 0 falling back to 200)
    and half done (100 of 200), with values at property 16 and beyond that are not
    shown; Q over the raw iron drops one, Ctrl+Q over the coal all of it; E closes."""
    conn = reader.conn
    reader.signal("furnace")
    send_all(conn, [
        ("open_screen", pp.open_screen(FURNACE_WINDOW, FURNACE, "Oven")),
        ("container_set_content", pp.container_set_content(
            FURNACE_WINDOW, 3, window_content(39, {0: (RAW_IRON, 3), 1: (COAL, 5)}), pp.empty_item())),
        ("container_set_data", pp.container_set_data(FURNACE_WINDOW, 0, 100)),
        ("container_set_data", pp.container_set_data(FURNACE_WINDOW, 1, 0)),
        ("container_set_data", pp.container_set_data(FURNACE_WINDOW, 2, 100)),
        ("container_set_data", pp.container_set_data(FURNACE_WINDOW, 3, 200)),
        ("container_set_data", pp.container_set_data(FURNACE_WINDOW, 16, 50)),
        ("container_set_data", pp.container_set_data(FURNACE_WINDOW, 32767, 50)),
    ])
    reader.step("furnace", "ready")
    reader.click("Q over the raw iron", FURNACE_WINDOW, 3, 0, 0, DROP, [(0, (RAW_IRON, 2))], None)
    reader.click("Ctrl+Q over the coal", FURNACE_WINDOW, 3, 1, 1, DROP, [(1, None)], None)
    reader.close("furnace closed with E", FURNACE_WINDOW)
    reader.step("furnace", "done")


def villager_step(reader):
    """A villager with eight trades (emeralds for bread, the last with a second cost):
    the wheel scrolls the list by one, a press on the first row then chooses trade 1.
    The server closes the screen itself."""
    conn = reader.conn
    reader.signal("villager")
    offers = [((EMERALD, 1 + i), (BREAD, 1 + i, b""), (STICK, 2) if i == 7 else None) for i in range(8)]
    send_all(conn, [
        ("open_screen", pp.open_screen(VILLAGER_WINDOW, VILLAGER, "Boer")),
        ("container_set_content", pp.container_set_content(VILLAGER_WINDOW, 1, window_content(39, {}),
                                                           pp.empty_item())),
        ("merchant_offers", pp.merchant_offers(VILLAGER_WINDOW, offers, 2, 20, True, True)),
    ])
    reader.step("villager", "ready")
    reader.expect("trade chosen", TRADE_ID, varint(1))
    reader.step("villager", "chosen")
    conn.send(PLAY_CB["container_close"], pp.container_close(VILLAGER_WINDOW))
    reader.step("villager", "done")


def lectern_step(reader):
    """A lectern holding a book of three pages at its first: E leaves it open, the
    forward arrow asks for the next page (button 2), Escape closes."""
    conn = reader.conn
    pages = b"".join(string(page) + pp.boolean(False) for page in BOOK_PAGES)
    reader.signal("lectern")
    book = pp.item(WRITABLE_BOOK, 1, varint(WRITABLE_BOOK_CONTENT) + varint(len(BOOK_PAGES)) + pages, added=1)
    send_all(conn, [
        ("open_screen", pp.open_screen(LECTERN_WINDOW, LECTERN, "Lessenaar")),
        ("container_set_content", pp.container_set_content(LECTERN_WINDOW, 1, [book], pp.empty_item())),
        ("container_set_data", pp.container_set_data(LECTERN_WINDOW, 0, 0)),
    ])
    reader.step("lectern", "ready")
    reader.expect("next page", BUTTON_ID, varint(LECTERN_WINDOW) + varint(2))
    conn.recorder.write({"event": "button", "what": "next page"})
    reader.close("lectern closed with Escape", LECTERN_WINDOW)
    reader.step("lectern", "done")


@scenario("play-containers", "a survival player's inventory, then a chest, a furnace, a villager with eight "
                             "trades and a lectern with a book, opened in turn; every click, trade choice, "
                             "page button and close checked field by field, steps recorded for the test "
                             "that drives the window, which answers through files in --signals")
def play_containers(conn, args):
    reader = join_survival(conn, args, {36: (DIRT, 10), 38: (STICK, 7)})
    spawn(reader)
    inventory_step(reader)
    chest_step(reader)
    furnace_step(reader)
    villager_step(reader)
    lectern_step(reader)
    reader.signal("end")
    conn.send(PLAY_CB["disconnect"], ts.nbt_string_tag(args.reason))
    ls.ok(conn)


# The recipe book at a crafting table: two unlocked recipes of the building tab, dirt
# from one stick (the player carries four) and coal from an emerald (none at hand).
CRAFTING, CRAFTING_WINDOW = 12, 5
DIRT_RECIPE, COAL_RECIPE = 7, 8
BUILDING_CATEGORY = 0
PLACE_RECIPE_ID = PLAY_SB["place_recipe"]
BOOK_SETTINGS_ID = PLAY_SB["recipe_book_change_settings"]
CRAFTING_BOOK = 0


def one_ingredient_recipe(display_id, ingredient, result):
    display = pp.shapeless([pp.slot_item(ingredient)], pp.slot_item(result), pp.slot_empty())
    return pp.recipe_book_entry(display_id, display, 0, BUILDING_CATEGORY, [[ingredient]])


@scenario("play-recipe-book", "a survival player with four sticks and the recipe book closed, two unlocked "
                              "recipes (dirt from a stick, coal from an emerald); a crafting table opened: the "
                              "book button, a press on the dirt recipe, the filter button and Escape, each "
                              "checked byte for byte and recorded; the test answers through --signals")
def play_recipe_book(conn, args):
    reader = join_survival(conn, args, {36: (STICK, 4)})
    conn.send(PLAY_CB["recipe_book_add"], pp.recipe_book_add(
        [(one_ingredient_recipe(DIRT_RECIPE, STICK, DIRT), 0), (one_ingredient_recipe(COAL_RECIPE, EMERALD, COAL), 0)],
        True))
    conn.send(PLAY_CB["recipe_book_settings"], pp.recipe_book_settings([False] * 8))
    spawn(reader)
    reader.signal("table")
    send_all(conn, [
        ("open_screen", pp.open_screen(CRAFTING_WINDOW, CRAFTING, "Werkbank")),
        # Result, the 3 x 3 grid, 27 main slots, then the hotbar from slot 37.
        ("container_set_content", pp.container_set_content(
            CRAFTING_WINDOW, 1, window_content(46, {37: (STICK, 4)}), pp.empty_item())),
    ])
    reader.step("book", "ready")
    answers = [
        ("book opened", BOOK_SETTINGS_ID, varint(CRAFTING_BOOK) + pp.boolean(True) + pp.boolean(False)),
        ("dirt asked for", PLACE_RECIPE_ID, varint(CRAFTING_WINDOW) + varint(DIRT_RECIPE) + pp.boolean(False)),
        ("filter on", BOOK_SETTINGS_ID, varint(CRAFTING_BOOK) + pp.boolean(True) + pp.boolean(True)),
    ]
    for what, packet_id, body in answers:
        reader.expect(what, packet_id, body)
        conn.recorder.write({"event": "answer", "what": what})
    reader.close("table closed with Escape", CRAFTING_WINDOW)
    reader.step("book", "done")
    reader.signal("end")
    conn.send(PLAY_CB["disconnect"], ts.nbt_string_tag(args.reason))
    ls.ok(conn)


if __name__ == "__main__":
    sys.exit(ps.main())
