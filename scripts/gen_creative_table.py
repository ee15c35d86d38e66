#!/usr/bin/env python3
"""Writes data/creative_table.txt, the creative inventory's built-in table.

Reads the game's registries (a JSON object whose "item" and "block" keys list the item
and block names in protocol-id order) and writes the fourteen tab rows, then one plain
row per item (count 1, no component patch, no colour, no display name) under the tab
its name puts it in. Every field is separated by a tab character, every line ends
with a line feed. The rules, the first that fits deciding:

1. operator blocks (a fixed list of names) go to op_blocks;
2. names ending in "_spawn_egg" go to spawn_eggs;
3. the food list of the right button, with the drinks and dried kelp, to food_and_drinks;
4. weapons and armour, by ending or by name, to combat;
5. tools and carried things (buckets, boats, maps, discs, ...), by ending or name, to
   tools_and_utilities;
6. a few placed things that are no block (paintings, frames, stands) to functional_blocks;
7. block items, by family: redstone parts to redstone_blocks, colour-named blocks to
   colored_blocks, what grows or lies in the world to natural_blocks, blocks that do
   something to functional_blocks, every other block to building_blocks;
8. everything else to ingredients.

Within a tab the items keep protocol-id order. Five items (the debug stick, the
enchanted golden apple, the end crystal, the bottle o' enchanting and the nether star)
carry the glint flag "1". The build only ever sees the committed output.

    scripts/gen_creative_table.py [registries.json] [--check]

--check compares the committed table with what would be written and exits with 1 on
any difference, without writing.
"""

import json
import sys
from pathlib import Path

from generated_files import DATA26, write_or_check

DEFAULT_SOURCE = DATA26 / "registries_26.3.json"
OUTPUT = Path(__file__).resolve().parent.parent / "data" / "creative_table.txt"

# Protocol 777 has exactly this many items; anything else is another version.
EXPECTED_ITEMS = 1658

ITEMS_PNG = "minecraft:textures/gui/container/creative_inventory/tab_items.png"
SEARCH_PNG = "minecraft:textures/gui/container/creative_inventory/tab_item_search.png"
INVENTORY_PNG = "minecraft:textures/gui/container/creative_inventory/tab_inventory.png"

# id, kind, row, column, aligned right, show title, can scroll, icon, background
TABS = [
    ("building_blocks", "CATEGORY", "TOP", 0, False, True, True, "bricks", ITEMS_PNG),
    ("colored_blocks", "CATEGORY", "TOP", 1, False, True, True, "cyan_wool", ITEMS_PNG),
    ("natural_blocks", "CATEGORY", "TOP", 2, False, True, True, "grass_block", ITEMS_PNG),
    ("functional_blocks", "CATEGORY", "TOP", 3, False, True, True, "oak_sign", ITEMS_PNG),
    ("redstone_blocks", "CATEGORY", "TOP", 4, False, True, True, "redstone", ITEMS_PNG),
    ("hotbar", "HOTBAR", "TOP", 5, True, True, True, "bookshelf", ITEMS_PNG),
    ("search", "SEARCH", "TOP", 6, True, True, True, "compass", SEARCH_PNG),
    ("tools_and_utilities", "CATEGORY", "BOTTOM", 0, False, True, True, "diamond_pickaxe", ITEMS_PNG),
    ("combat", "CATEGORY", "BOTTOM", 1, False, True, True, "netherite_sword", ITEMS_PNG),
    ("food_and_drinks", "CATEGORY", "BOTTOM", 2, False, True, True, "golden_apple", ITEMS_PNG),
    ("ingredients", "CATEGORY", "BOTTOM", 3, False, True, True, "iron_ingot", ITEMS_PNG),
    ("spawn_eggs", "CATEGORY", "BOTTOM", 4, False, True, True, "creeper_spawn_egg", ITEMS_PNG),
    ("op_blocks", "CATEGORY", "BOTTOM", 5, True, True, True, "command_block", ITEMS_PNG),
    ("inventory", "INVENTORY", "BOTTOM", 6, True, False, False, "chest", INVENTORY_PNG),
]

GLINT = {"debug_stick", "enchanted_golden_apple", "end_crystal", "experience_bottle", "nether_star"}

OPERATOR = {"command_block", "repeating_command_block", "chain_command_block", "command_block_minecart",
            "structure_block", "structure_void", "jigsaw", "barrier", "light", "debug_stick", "knowledge_book",
            "test_block", "test_instance_block"}

FOOD = {"apple", "golden_apple", "enchanted_golden_apple", "bread", "cookie", "melon_slice", "carrot",
        "golden_carrot", "potato", "baked_potato", "poisonous_potato", "beetroot", "beetroot_soup", "mushroom_stew",
        "rabbit_stew", "suspicious_stew", "beef", "cooked_beef", "porkchop", "cooked_porkchop", "chicken",
        "cooked_chicken", "mutton", "cooked_mutton", "rabbit", "cooked_rabbit", "cod", "cooked_cod", "salmon",
        "cooked_salmon", "tropical_fish", "pufferfish", "sweet_berries", "glow_berries", "chorus_fruit",
        "rotten_flesh", "spider_eye", "pumpkin_pie", "cake",
        "dried_kelp", "honey_bottle", "milk_bucket", "potion", "splash_potion", "lingering_potion",
        "ominous_bottle"}

COMBAT_ENDINGS = ("_sword", "_spear", "_helmet", "_chestplate", "_leggings", "_boots", "_horse_armor",
                  "_nautilus_armor")
COMBAT = {"bow", "crossbow", "arrow", "spectral_arrow", "tipped_arrow", "trident", "shield", "mace",
          "totem_of_undying", "wolf_armor", "snowball", "egg", "blue_egg", "brown_egg", "wind_charge",
          "end_crystal", "elytra"}

TOOL_ENDINGS = ("_pickaxe", "_shovel", "_axe", "_hoe", "_bucket", "_boat", "_raft", "_minecart", "_map",
                "_bundle", "_harness", "_on_a_stick")
TOOL_STARTS = ("music_disc_",)
TOOLS = {"shears", "flint_and_steel", "fishing_rod", "compass", "recovery_compass", "clock", "spyglass", "brush",
         "lead", "name_tag", "bundle", "minecart", "bucket", "map", "filled_map", "writable_book",
         "written_book", "goat_horn", "firework_rocket", "saddle", "ender_pearl", "ender_eye",
         "experience_bottle", "fire_charge", "bone_meal", "trial_key", "ominous_trial_key"}

PLACED_THINGS = {"painting", "item_frame", "glow_item_frame", "armor_stand"}

COLOURS = ("white", "orange", "magenta", "light_blue", "yellow", "lime", "pink", "gray", "light_gray", "cyan",
           "purple", "blue", "brown", "green", "red", "black")

REDSTONE_PARTS = ("redstone", "repeater", "comparator", "piston", "lever", "_button", "_pressure_plate",
                  "hopper", "dropper", "dispenser", "observer", "rail", "daylight_detector", "tripwire_hook",
                  "sculk_sensor", "trapped_chest", "lightning_rod", "crafter", "note_block", "slime_block",
                  "honey_block", "target")
REDSTONE = {"tnt"}

COLOURLESS_COLOURED = {"terracotta", "glass", "glass_pane", "tinted_glass", "candle", "shulker_box"}

NATURAL_ENDINGS = ("_ore", "_log", "_stem", "_leaves", "_sapling", "_propagule", "_mushroom", "_fungus",
                   "_roots", "_coral", "_coral_fan", "_coral_block", "_tulip", "_bud", "_nylium",
                   "_wart_block", "_vines", "_grass", "_fern", "_bush", "_flower", "_petals", "_seeds")
NATURAL = {"grass_block", "dirt", "coarse_dirt", "rooted_dirt", "podzol", "mycelium", "mud", "sand", "red_sand",
           "gravel", "clay", "snow", "snow_block", "ice", "packed_ice", "blue_ice", "netherrack", "soul_sand",
           "soul_soil", "end_stone", "obsidian", "crying_obsidian", "bedrock", "moss_block", "moss_carpet",
           "pale_moss_block", "pale_moss_carpet", "cactus", "sugar_cane", "bamboo", "kelp", "seagrass", "vine",
           "lily_pad", "fern", "pumpkin", "melon", "carved_pumpkin", "hay_block", "bee_nest", "magma_block",
           "glowstone", "sculk", "sculk_vein", "sponge", "wet_sponge", "amethyst_cluster", "budding_amethyst",
           "dandelion", "poppy", "blue_orchid", "allium", "azure_bluet", "oxeye_daisy", "cornflower",
           "lily_of_the_valley", "wither_rose", "torchflower", "pitcher_plant", "sunflower", "lilac", "rose_bush",
           "peony", "spore_blossom", "azalea", "flowering_azalea", "big_dripleaf", "small_dripleaf",
           "hanging_roots", "glow_lichen", "pointed_dripstone", "dripstone_block", "frogspawn", "sea_pickle",
           "turtle_egg", "sniffer_egg", "cobweb", "nether_wart", "twisting_vines", "weeping_vines",
           "shroomlight", "mangrove_roots", "muddy_mangrove_roots", "chorus_plant", "chorus_flower",
           "dried_kelp_block", "stone", "deepslate", "granite", "diorite", "andesite", "tuff", "calcite",
           "basalt", "blackstone", "open_eyeblossom", "closed_eyeblossom", "creaking_heart", "leaf_litter",
           "cactus_flower", "firefly_bush"}

FUNCTIONAL_PARTS = ("sign", "_bed", "chest", "barrel", "furnace", "smoker", "crafting_table", "anvil",
                    "enchanting_table", "brewing_stand", "cauldron", "composter", "beacon", "bell", "lantern",
                    "torch", "campfire", "loom", "grindstone", "stonecutter", "cartography_table",
                    "fletching_table", "smithing_table", "bookshelf", "jukebox", "respawn_anchor", "lodestone",
                    "scaffolding", "ladder", "_banner", "flower_pot", "decorated_pot", "_head", "_skull",
                    "end_rod", "conduit", "spawner", "vault", "shelf", "beehive", "chain", "copper_golem_statue",
                    "heavy_core", "end_portal_frame", "dragon_egg", "infested_")


def tab_of(name, blocks):
    if name in OPERATOR:
        return "op_blocks"
    if name.endswith("_spawn_egg"):
        return "spawn_eggs"
    if name in FOOD:
        return "food_and_drinks"
    if name in COMBAT or name.endswith(COMBAT_ENDINGS):
        return "combat"
    if name in TOOLS or name.endswith(TOOL_ENDINGS) or name.startswith(TOOL_STARTS):
        return "tools_and_utilities"
    if name in PLACED_THINGS:
        return "functional_blocks"
    if name in blocks or name == "redstone":
        if name in REDSTONE or any(part in name for part in REDSTONE_PARTS):
            return "redstone_blocks"
        if name in COLOURLESS_COLOURED or any(name.startswith(colour + "_") for colour in COLOURS):
            return "colored_blocks"
        if name in NATURAL or name.endswith(NATURAL_ENDINGS):
            return "natural_blocks"
        if any(part in name for part in FUNCTIONAL_PARTS):
            return "functional_blocks"
        return "building_blocks"
    return "ingredients"


def load_names(source):
    with open(source, encoding="utf-8") as f:
        document = json.load(f)
    items, blocks = document["item"], set(document["block"])
    problems = []
    if len(items) != EXPECTED_ITEMS:
        problems.append(f"{len(items)} items, expected {EXPECTED_ITEMS}")
    if len(set(items)) != len(items):
        problems.append("item names are not unique")
    missing = [tab[7] for tab in TABS if tab[7] not in items] + [name for name in GLINT if name not in items]
    if missing:
        problems.append("missing items: " + ", ".join(missing))
    if problems:
        sys.exit("gen_creative_table: " + "; ".join(problems))
    return items, blocks


def render(items, blocks):
    members = {tab[0]: [] for tab in TABS}
    for name in items:
        if name != "air":
            members[tab_of(name, blocks)].append(name)
    lines = []
    for tab_id, kind, row, column, right, title, scroll, icon, background in TABS:
        flag = lambda value: "true" if value else "false"  # noqa: E731
        lines.append("\t".join(["tab", tab_id, kind, row, str(column), flag(right), flag(title), flag(scroll), icon,
                                background]))
        for name in members[tab_id]:
            lines.append("\t".join([name, "1", "", "1" if name in GLINT else "0", "", ""]))
    return "\n".join(lines) + "\n"


def main(argv):
    args = [a for a in argv if a != "--check"]
    check = len(args) != len(argv)
    source = args[0] if args else DEFAULT_SOURCE
    return write_or_check({OUTPUT: render(*load_names(source))}, check)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
