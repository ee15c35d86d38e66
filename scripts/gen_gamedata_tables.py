#!/usr/bin/env python3
"""Writes data/gamedata_blocks.inc and data/gamedata_items.inc, the built-in block and
item tables, as C++ string literals (one table row per literal, ending in a line feed).

    scripts/gen_gamedata_tables.py [--data DIR] [--items ITEMS_JSON] [--check]

Sources, none of which the build reads:
- DIR (default ../shared/data26): the block list with hardness, harvest tools and
  mining material of every block (blocks_26.3_minecraft-data-style_reconstructed.json)
  and the registries in protocol order (registries_26.3.json: blocks, items, sound
  events).
- ITEMS_JSON: an items list with stack sizes and durabilities of the nearest release
  that has one (minecraft-data's pc/26.1/items.json from the npm test peers). Items
  new since then take the rules in NEW_ITEM_* below.

What no source gives is decided here, in plain rules, and the script says how many rows
each rule decided:
- the sound group of a block (the exception rows are those listed with the table's
  format, the rest comes from the block's name and mining material);
- volume, pitch, friction, speed factor and jump factor (1.0, 1.0, 0.6, 1.0, 1.0 apart
  from the listed exceptions);
- item rarity (the RARITY lists);
- the mining rules of tools (TOOL_FIELDS).

--check compares the committed tables with what would be written and exits with 1 on
any difference, without writing.
"""

import argparse
import json
import re
import sys
from collections import Counter
from pathlib import Path

from generated_files import DATA26, write_or_check

ROOT = Path(__file__).resolve().parent.parent
BLOCKS_OUT = ROOT / "data" / "gamedata_blocks.inc"
ITEMS_OUT = ROOT / "data" / "gamedata_items.inc"
DEFAULT_DATA = DATA26
DEFAULT_ITEMS = ROOT / "tests/peers/node_modules/minecraft-data/minecraft-data/data/pc/26.1/items.json"

EXPECTED_BLOCKS = 1286
EXPECTED_ITEMS = 1658
EVENTS = ("break", "step", "place", "hit", "fall")

# ---- blocks -------------------------------------------------------------------------

# Rows whose sound group, volume, pitch, friction, speed and jump factors differ from
# the defaults: (names, group, volume, pitch, friction, speed, jump).
BLOCK_EXCEPTIONS = [
    (("powered_rail", "detector_rail", "rail", "activator_rail"), "metal", 1.0, 1.5, 0.6, 1.0, 1.0),
    (("gold_block", "hopper", "diamond_block", "emerald_block", "redstone_block"), "metal", 1.0, 1.5, 0.6, 1.0, 1.0),
    (("light_weighted_pressure_plate", "turtle_egg", "sniffer_egg"), "metal", 1.0, 1.5, 0.6, 1.0, 1.0),
    (("anvil", "chipped_anvil", "damaged_anvil", "bell"), "anvil", 0.3, 1.0, 0.6, 1.0, 1.0),
    (("ice", "packed_ice", "frosted_ice"), "glass", 1.0, 1.0, 0.98, 1.0, 1.0),
    (("blue_ice",), "glass", 1.0, 1.0, 0.989, 1.0, 1.0),
    (("slime_block",), "slime_block", 1.0, 1.0, 0.8, 1.0, 1.0),
    (("soul_sand",), "soul_sand", 1.0, 1.0, 0.6, 0.4, 1.0),
    (("honey_block",), "honey_block", 1.0, 1.0, 0.6, 0.4, 0.5),
]

# Blocks whose five events are not one group's: break, step, place, hit, fall.
EMPTY = "intentionally_empty"
CROP = ("block.crop.break", "block.grass.step", "item.crop.plant", "block.grass.hit", "block.grass.fall")
SPELLED_OUT = {
    "water": (EMPTY,) * 5,
    "lava": (EMPTY,) * 5,
    "bubble_column": (EMPTY,) * 5,
    "wheat": CROP,
    "carrots": CROP,
    "potatoes": CROP,
    "beetroots": CROP,
    "lily_pad": ("block.big_dripleaf.break", "block.big_dripleaf.step", "block.lily_pad.place",
                 "block.big_dripleaf.hit", "block.big_dripleaf.fall"),
    "nether_wart": ("block.nether_wart.break", "block.stone.step", "item.nether_wart.plant",
                    "block.stone.hit", "block.stone.fall"),
    "sweet_berry_bush": ("block.sweet_berry_bush.break", "block.grass.step", "block.sweet_berry_bush.place",
                         "block.grass.hit", "block.grass.fall"),
    "red_shrub": ("block.red_shrub.break", "block.grass.step", "block.red_shrub.place",
                  "block.grass.hit", "block.grass.fall"),
    "shelf_mushroom": ("block.shelf_mushroom.break", "block.shelf_mushroom.step", "block.shelf_mushroom.place",
                       "block.grass.hit", "block.shelf_mushroom.fall"),
}
for size in ("small", "medium", "large"):
    SPELLED_OUT[f"{size}_amethyst_bud"] = (
        f"block.{size}_amethyst_bud.break", "block.amethyst_cluster.step", f"block.{size}_amethyst_bud.place",
        "block.amethyst_cluster.hit", "block.amethyst_cluster.fall")

# Name rules, first match wins: (pattern searched in the block name, group). Blocks
# whose name is a group's name take that group before these rules.
NAME_RULES = [
    (r"bamboo_.*hanging_sign", "bamboo_wood_hanging_sign"),
    (r"cherry_.*hanging_sign", "cherry_wood_hanging_sign"),
    (r"(crimson|warped)_.*hanging_sign", "nether_wood_hanging_sign"),
    (r"hanging_sign", "hanging_sign"),
    (r"_shelf$", "shelf"),
    (r"^(bamboo_(planks|mosaic|block|slab|stairs|fence|door|trapdoor|button|pressure_plate|sign|wall_sign|mosaic_slab|mosaic_stairs|fence_gate)|stripped_bamboo_block)", "bamboo_wood"),
    (r"^(bamboo|bamboo_sapling|potted_bamboo)$", "bamboo"),
    (r"^cherry_leaves$", "cherry_leaves"),
    (r"^cherry_sapling|potted_cherry_sapling", "cherry_sapling"),
    (r"^(stripped_)?cherry_", "cherry_wood"),
    (r"poplar_leaves$", "poplar_leaves"),
    (r"(crimson|warped)_(stem|hyphae)", "stem"),
    (r"(crimson|warped)_(planks|slab|stairs|fence|door|trapdoor|button|pressure_plate|sign|wall_sign|fence_gate)", "nether_wood"),
    (r"(crimson|warped)_nylium", "nylium"),
    (r"(crimson|warped)_fungus", "fungus"),
    (r"(crimson|warped)_roots", "roots"),
    (r"(weeping|twisting)_vines", "weeping_vines"),
    (r"nether_wart_block|warped_wart_block", "wart_block"),
    (r"^cave_vines", "cave_vines"),
    (r"flowering_azalea", "flowering_azalea"),
    (r"azalea_leaves", "azalea_leaves"),
    (r"azalea", "azalea"),
    (r"big_dripleaf", "big_dripleaf"),
    (r"deepslate_(tile|tiles)", "deepslate_tiles"),
    (r"deepslate_brick", "deepslate_bricks"),
    (r"polished_deepslate", "polished_deepslate"),
    (r"deepslate", "deepslate"),
    (r"tuff_brick", "tuff_bricks"),
    (r"polished_tuff", "polished_tuff"),
    (r"tuff", "tuff"),
    (r"mud_brick", "mud_bricks"),
    (r"resin_brick", "resin_bricks"),
    (r"nether_brick", "nether_bricks"),
    (r"nether_gold_ore", "nether_gold_ore"),
    (r"nether_quartz_ore", "nether_ore"),
    (r"copper_bulb", "copper_bulb"),
    (r"copper_grate", "copper_grate"),
    (r"copper_golem_statue", "copper_golem_statue"),
    (r"copper_(bars|chain)", "chain"),
    (r"copper_lantern", "lantern"),
    (r"copper_torch|copper_wall_torch", "wood"),
    (r"copper|lightning_rod", "copper"),
    (r"iron_chain", "chain"),
    (r"iron_(bars|door|trapdoor)|heavy_weighted_pressure_plate", "iron"),
    (r"lantern", "lantern"),
    (r"candle", "candle"),
    (r"amethyst", "amethyst_block"),
    (r"sulfur", "sulfur"),
    (r"cinnabar", "cinnabar"),
    (r"sculk", "sculk"),
    (r"froglight", "froglight"),
    (r"dripstone", "dripstone_block"),
    (r"coral_block", "coral_block"),
    (r"coral", "wet_grass"),
    (r"seagrass|kelp", "wet_grass"),
    (r"concrete_powder", "sand"),
    (r"sand$|sand_|suspicious_sand", "sand"),
    (r"_wool|carpet", "wool"),
    (r"_leaves$", "grass"),
    (r"glass", "glass"),
    (r"_bed$", "wood"),
    (r"_(planks|log|wood)$", "wood"),
    (r"banner|chest|barrel|bookshelf|crafting_table|lectern|loom|composter|note_block|jukebox|beehive|bee_nest|campfire|cartography_table|fletching_table|smithing_table|daylight_detector|mushroom_block|mushroom_stem|torch$", "wood"),
    (r"snow", "snow"),
    (r"^cactus$", "wool"),
    (r"basalt", "basalt"),
    (r"netherrack|magma_block", "netherrack"),
    (r"soul_soil", "soul_soil"),
    (r"shroomlight", "shroomlight"),
    (r"hanging_roots", "hanging_roots"),
    (r"rooted_dirt", "rooted_dirt"),
    (r"moss_carpet", "moss_carpet"),
    (r"moss_block", "moss"),
    (r"pale_hanging_moss", "moss_carpet"),
    (r"vine|glow_lichen", "vine"),
    (r"spawner", "spawner"),
    (r"sponge", "sponge"),
    (r"wildflowers", "pink_petals"),
    (r"gravel|dirt|clay|farmland|mycelium|podzol|dirt_path", "gravel"),
    (r"grass_block", "grass"),
]

WOODEN_SHAPES = r"_(fence|fence_gate|door|trapdoor|button|pressure_plate|sign|wall_sign|stairs|slab)$"

GROUP_BY_MATERIAL = {
    "mineable/pickaxe": "stone",
    "incorrect_for_wooden_tool": "stone",
    "mineable/axe": "wood",
    "mineable/shovel": "gravel",
    "mineable/hoe": "grass",
    "leaves;mineable/hoe": "grass",
    "plant;mineable/axe": "wood",
    "wool": "wool",
    "coweb": "cobweb",
}


def block_group(block, groups):
    name = block["name"]
    if name in groups:
        return name, "name"
    for pattern, group in NAME_RULES:
        if re.search(pattern, name):
            return group, "name rule"
    material = block.get("material", "default")
    # Stairs, slabs, buttons and the like are made of every material: the name tells
    # only the shape, so a stone slab must sound like stone, not like a wooden one.
    # Those mined with an axe (or with no tool at all) are the wooden kinds.
    if re.search(WOODEN_SHAPES, name) and material in ("mineable/axe", "default"):
        return "wood", "wooden shape"
    if material in GROUP_BY_MATERIAL:
        return GROUP_BY_MATERIAL[material], "material"
    # Soft blocks without a tool (plants, flowers, saplings) sound like grass; the rest
    # like stone, as the game's own default.
    if block["hardness"] == 0.0:
        return "grass", "soft block"
    return "stone", "default"


def number(value):
    text = repr(float(value))
    if "e" in text or "inf" in text or "nan" in text:
        sys.exit(f"gen_gamedata_tables: unexpected number {value!r}")
    return text


def block_rows(data_dir, registries):
    with open(data_dir / "blocks_26.3_minecraft-data-style_reconstructed.json", encoding="utf-8") as f:
        blocks = sorted(json.load(f), key=lambda b: b["id"])
    names = [b["name"] for b in blocks]
    if len(blocks) != EXPECTED_BLOCKS or names != registries["block"]:
        sys.exit("gen_gamedata_tables: the block list does not follow the block registry")
    sounds = set(registries["sound_event"])
    groups = {e.split(".")[1] for e in sounds if e.startswith("block.") and e.count(".") == 2}
    groups = {g for g in groups if all(f"block.{g}.{w}" in sounds for w in EVENTS)}

    exceptions = {}
    for names_, *values in BLOCK_EXCEPTIONS:
        for n in names_:
            exceptions[n] = values
    decided = Counter()
    rows = []
    for block in blocks:
        name = block["name"]
        volume, pitch, friction, speed, jump = 1.0, 1.0, 0.6, 1.0, 1.0
        if name in exceptions:
            group, volume, pitch, friction, speed, jump = exceptions[name]
            sound_field, how = group, "listed exception"
        elif name in SPELLED_OUT:
            events = SPELLED_OUT[name]
            missing = [e for e in events if e not in sounds]
            if missing:
                sys.exit(f"gen_gamedata_tables: {name}: unknown sound events {missing}")
            sound_field, how = ",".join(events), "spelled out"
        else:
            sound_field, how = block_group(block, groups)
        if "," not in sound_field and sound_field not in groups:
            sys.exit(f"gen_gamedata_tables: {name}: {sound_field} is not a sound group")
        decided[how] += 1
        needs_tool = "1" if block.get("harvestTools") else "0"
        fields = [name, number(block["hardness"]), needs_tool, sound_field,
                  number(volume), number(pitch), number(friction), number(speed), number(jump)]
        rows.append("\t".join(fields))
    return rows, decided

# ---- items --------------------------------------------------------------------------

TIERS = [  # item prefix, tag word, speed
    ("wooden", "wooden", "2.0"), ("stone", "stone", "4.0"), ("copper", "copper", "5.0"),
    ("iron", "iron", "6.0"), ("diamond", "diamond", "8.0"), ("netherite", "netherite", "9.0"),
    ("golden", "gold", "12.0"),
]
TOOL_FIELDS = {}
for prefix, tag_word, speed in TIERS:
    for kind in ("axe", "hoe", "pickaxe", "shovel"):
        TOOL_FIELDS[f"{prefix}_{kind}"] = f"1.0;#incorrect_for_{tag_word}_tool=-/0;#mineable/{kind}={speed}/1"
    TOOL_FIELDS[f"{prefix}_sword"] = "1.0;cobweb=15.0/1;#sword_instantly_mines=3.4028235e+38/-;#sword_efficient=1.5/-"
TOOL_FIELDS["shears"] = ("1.0;cobweb=15.0/1;#shears_extreme_breaking_speed=15.0/-;"
                         "#shears_major_breaking_speed=5.0/-;#shears_minor_breaking_speed=2.0/-")
TOOL_FIELDS["mace"] = "1.0"
TOOL_FIELDS["trident"] = "1.0"

EPIC = {
    "enchanted_golden_apple", "dragon_egg", "command_block", "chain_command_block", "repeating_command_block",
    "command_block_minecart", "structure_block", "structure_void", "jigsaw", "barrier", "light", "debug_stick",
    "knowledge_book", "mace", "elytra", "heavy_core", "test_block", "test_instance_block", "dragon_head",
}
RARE = {
    "trident", "beacon", "conduit", "end_crystal", "nether_star", "golden_apple", "heart_of_the_sea",
    "music_disc_pigstep", "music_disc_otherside", "music_disc_5", "music_disc_relic", "music_disc_precipice",
    "music_disc_creator", "music_disc_creator_music_box", "ominous_trial_key", "silence_armor_trim_smithing_template",
    "flow_armor_trim_smithing_template", "bolt_armor_trim_smithing_template",
}
UNCOMMON_PATTERNS = [r"^music_disc_", r"_armor_trim_smithing_template$", r"_banner_pattern$", r"_pottery_sherd$"]
UNCOMMON = {
    "enchanted_book", "experience_bottle", "dragon_breath", "totem_of_undying", "creeper_head", "zombie_head",
    "skeleton_skull", "wither_skeleton_skull", "player_head", "piglin_head", "netherite_upgrade_smithing_template",
    "trial_key", "ominous_bottle", "breeze_rod", "wind_charge", "sniffer_egg", "echo_shard", "recovery_compass",
    "disc_fragment_5", "nautilus_shell", "shulker_shell",
}
# Pottery sherds, banner patterns and the other listed patterns are common in the
# game's newer releases unless named above; keep only the pattern rows that are not.
COMMON_DESPITE_PATTERN = re.compile(r"_pottery_sherd$|^(flower|creeper|skull|mojang|globe|piglin|flow|guster|field_masoned|bordure_indented)_banner_pattern$")

# Items new since the stack-size source, by pattern: (pattern, stack size, durability).
NEW_ITEM_RULES = [
    (r"_boat$|_chest_boat$|_bucket$|^music_disc_|_bed$", 1, 0),
    (r"_sign$|_hanging_sign$|_banner$", 16, 0),
    (r"_map$", 64, 0),
    (r".", 64, 0),
]


def rarity_of(name):
    if name in EPIC:
        return "epic"
    if name in RARE:
        return "rare"
    if name in UNCOMMON:
        return "uncommon"
    if any(re.search(p, name) for p in UNCOMMON_PATTERNS) and not COMMON_DESPITE_PATTERN.search(name):
        return "uncommon"
    return "common"


def item_rows(items_path, registries, blocks_by_name):
    with open(items_path, encoding="utf-8") as f:
        known = {i["name"]: i for i in json.load(f)}
    names = registries["item"]
    if len(names) != EXPECTED_ITEMS or len(set(names)) != len(names):
        sys.exit("gen_gamedata_tables: the item registry is not the expected one")
    decided = Counter()
    rows = []
    for name in sorted(names):
        if name in known:
            stack = known[name]["stackSize"]
            durability = known[name].get("maxDurability", 0)
            decided["stack from the item list"] += 1
        elif name in blocks_by_name:
            stack, durability = blocks_by_name[name]["stackSize"], 0
            decided["stack from the block list"] += 1
        else:
            stack, durability = next((s, d) for p, s, d in NEW_ITEM_RULES if re.search(p, name))
            decided["stack by name rule"] += 1
        fields = [name, str(durability), str(stack), rarity_of(name)]
        if name in TOOL_FIELDS:
            fields.append(TOOL_FIELDS[name])
        rows.append("\t".join(fields))
    missing = set(TOOL_FIELDS) - set(names)
    if missing:
        sys.exit(f"gen_gamedata_tables: tools missing from the item registry: {sorted(missing)}")
    return rows, decided

# ---- output -------------------------------------------------------------------------


def render(rows, what):
    lines = [
        f"// Generated by scripts/gen_gamedata_tables.py: the built-in {what} table, one row",
        "// per string, fields separated by tabs. Do not edit by hand.",
    ]
    for row in rows:
        escaped = row.replace("\\", "\\\\").replace('"', '\\"').replace("\t", "\\t")
        lines.append(f'"{escaped}\\n"')
    return "\n".join(lines) + "\n"


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--data", type=Path, default=DEFAULT_DATA)
    parser.add_argument("--items", type=Path, default=DEFAULT_ITEMS)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args(argv)

    with open(args.data / "registries_26.3.json", encoding="utf-8") as f:
        registries = json.load(f)
    with open(args.data / "blocks_26.3_minecraft-data-style_reconstructed.json", encoding="utf-8") as f:
        blocks_by_name = {b["name"]: b for b in json.load(f)}
    blocks, block_decisions = block_rows(args.data, registries)
    items, item_decisions = item_rows(args.items, registries, blocks_by_name)
    outputs = {BLOCKS_OUT: render(blocks, "block"), ITEMS_OUT: render(items, "item")}

    if args.check:
        return write_or_check(outputs, True)
    write_or_check(outputs, False)
    stacks = Counter(row.split("\t")[2] for row in items)
    rarities = Counter(row.split("\t")[3] for row in items)
    groups = Counter(row.split("\t")[3] for row in blocks if "," not in row.split("\t")[3])
    print(f"{len(blocks)} blocks ({dict(block_decisions)}), {len(groups)} sound groups")
    print(f"{len(items)} items ({dict(item_decisions)}); stacks {dict(stacks)}; rarities {dict(rarities)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
