#!/usr/bin/env python3
"""Writes data/entity_models.txt, the built-in model text of every entity and
block-entity model the renderer draws.

The text is a list of layers ("m name texture_width texture_height"), each a tree of
parts ("p depth name pivot_xyz rotation_xyz scale_xyz") with boxes on the part above
them ("c u v origin_xyz size_xyz inflate_xyz mirror u_scale v_scale faces"), in model
units (1/16 block, y down, feet at y 24).

The two player layers and the cape are written out exactly: they are the shapes every
skin and cape is painted for. The real geometry of the other layers is the game's own and does not ship
with this program; each of them is a marked stand-in: a part "root" holding one box
the size of the entity's standing box (from the game's entity size list), so the
entity shows where it stands. A user's "entity-models.txt" in the data folder replaces
any layer by name with its real shape.

    scripts/gen_entity_models.py [entity_dimensions.json] [--check]
"""

import json
import math
import sys
from pathlib import Path

from generated_files import DATA26, write_or_check

DEFAULT_SOURCE = DATA26 / "entity_dimensions_26.3.json"
OUTPUT = Path(__file__).resolve().parent.parent / "data" / "entity_models.txt"

# Every layer name the renderers ask for, in the order the text lists them.
LAYER_NAMES = """
allay#main armadillo#main armadillo_baby#main armor_stand#boots armor_stand#chestplate
armor_stand#helmet armor_stand#leggings armor_stand#main armor_stand_small#boots
armor_stand_small#chestplate armor_stand_small#helmet armor_stand_small#leggings
armor_stand_small#main arrow#main axolotl#main axolotl_baby#main bat#main bee#main bee_baby#main
bee_stinger#main bell#main blaze#main boat#water_patch boat/acacia#main boat/bamboo#main
boat/birch#main boat/cherry#main boat/dark_oak#main boat/jungle#main boat/mangrove#main
boat/oak#main boat/pale_oak#main boat/poplar#main boat/spruce#main bogged#boots
bogged#chestplate bogged#helmet bogged#leggings bogged#main bogged#outer book#main breeze#eyes
breeze#main breeze#wind camel#main camel#saddle camel_baby#main camel_husk#saddle cat#collar
cat#main cat_baby#collar cat_baby#main cave_spider#main chest#main chest_boat/acacia#main
chest_boat/bamboo#main chest_boat/birch#main chest_boat/cherry#main chest_boat/dark_oak#main
chest_boat/jungle#main chest_boat/mangrove#main chest_boat/oak#main chest_boat/pale_oak#main
chest_boat/poplar#main chest_boat/spruce#main chest_minecart#main chicken#main chicken_baby#main
cod#main cold_chicken#main cold_cow#main cold_cow_baby#main cold_pig#main
command_block_minecart#main conduit#cage conduit#eye conduit#shell conduit#wind
copper_golem#eyes copper_golem#main copper_golem_running#main copper_golem_sitting#main
copper_golem_star#main cow#main cow_baby#main creaking#eyes creaking#main creeper#armor
creeper#main creeper_head#main cushion#main decorated_pot_base#main decorated_pot_sides#main
dolphin#main dolphin_baby#main donkey#main donkey#saddle donkey_baby#main double_chest_left#main
double_chest_right#main dragon_skull#main drowned#boots drowned#chestplate drowned#helmet
drowned#leggings drowned#main drowned#outer drowned_baby#boots drowned_baby#chestplate
drowned_baby#helmet drowned_baby#leggings drowned_baby#main drowned_baby#outer
elder_guardian#main elytra#main elytra_baby#main end_crystal#main ender_dragon#main
enderman#main endermite#main evoker#main evoker_fangs#main fox#main fox_baby#main frog#main
furnace_minecart#main ghast#main giant#boots giant#chestplate giant#helmet giant#leggings
giant#main glow_squid#main glow_squid_baby#main goat#main goat_baby#main guardian#main
happy_ghast#main happy_ghast_baby#main happy_ghast_baby_harness#main happy_ghast_baby_ropes#main
happy_ghast_harness#main happy_ghast_ropes#main hoglin#main hoglin_baby#main
hopper_minecart#main horse#main horse#saddle horse_armor#main horse_baby#main husk#boots
husk#chestplate husk#helmet husk#leggings husk#main husk_baby#boots husk_baby#chestplate
husk_baby#helmet husk_baby#leggings husk_baby#main illusioner#main iron_golem#main
leash_knot#main llama#decor llama#main llama_baby#decor llama_baby#main llama_spit#main
magma_cube#main minecart#main mooshroom#main mooshroom_baby#main mule#main mule#saddle
mule_baby#main nautilus#main nautilus#saddle nautilus_armor#main nautilus_baby#main ocelot#main
ocelot_baby#main panda#main panda_baby#main parched#boots parched#chestplate parched#helmet
parched#leggings parched#main parched#outer parrot#main phantom#main pig#main pig#saddle
pig_baby#main piglin#boots piglin#chestplate piglin#helmet piglin#leggings piglin#main
piglin_baby#boots piglin_baby#chestplate piglin_baby#helmet piglin_baby#leggings
piglin_baby#main piglin_brute#boots piglin_brute#chestplate piglin_brute#helmet
piglin_brute#leggings piglin_brute#main piglin_head#main pillager#main player#boots player#cape
player#chestplate player#ears player#helmet player#leggings player#main player_head#main
player_slim#boots player_slim#chestplate player_slim#helmet player_slim#leggings
player_slim#main polar_bear#main polar_bear_baby#main pufferfish_big#main pufferfish_medium#main
pufferfish_small#main rabbit#main rabbit_baby#main ravager#main salmon#main salmon_large#main
salmon_small#main sheep#main sheep#wool sheep#wool_undercoat sheep_baby#main sheep_baby#wool
shield#main shulker#main shulker_box#main shulker_bullet#main silverfish#main skeleton#boots
skeleton#chestplate skeleton#helmet skeleton#leggings skeleton#main skeleton_horse#main
skeleton_horse#saddle skeleton_horse_baby#main skeleton_skull#main slime#main slime#outer
sniffer#main sniffer_baby#main snow_golem#main spawner_minecart#main spider#main
spin_attack#main squid#main squid_baby#main standing_banner#flag standing_banner#main
stray#boots stray#chestplate stray#helmet stray#leggings stray#main stray#outer strider#main
strider#saddle strider_baby#main sulfur_cube#inner sulfur_cube#main sulfur_cube_small#inner
sulfur_cube_small#main tadpole#main tnt_minecart#main trader_llama#main trader_llama_baby#main
trident#main tropical_fish_large#main tropical_fish_large#pattern tropical_fish_small#main
tropical_fish_small#pattern turtle#main turtle_baby#main undead_horse_armor#main vex#main
villager#main villager_baby#main villager_baby_no_hat#main villager_no_hat#main vindicator#main
wall_banner#flag wall_banner#main wandering_trader#main warden#bioluminescent warden#heart
warden#main warden#pulsating_spots warden#tendrils warm_cow#main warm_cow_baby#main
wind_charge#main witch#main wither#armor wither#main wither_skeleton#boots
wither_skeleton#chestplate wither_skeleton#helmet wither_skeleton#leggings wither_skeleton#main
wither_skeleton_skull#main wither_skull#main wolf#main wolf_armor#main wolf_baby#main
zoglin#main zoglin_baby#main zombie#boots zombie#chestplate zombie#helmet zombie#leggings
zombie#main zombie_baby#boots zombie_baby#chestplate zombie_baby#helmet zombie_baby#leggings
zombie_baby#main zombie_head#main zombie_horse#main zombie_horse#saddle zombie_horse_baby#main
zombie_nautilus#main zombie_nautilus_coral#main zombie_villager#boots zombie_villager#chestplate
zombie_villager#helmet zombie_villager#leggings zombie_villager#main zombie_villager_baby#boots
zombie_villager_baby#chestplate zombie_villager_baby#helmet zombie_villager_baby#leggings
zombie_villager_baby#main zombie_villager_baby_no_hat#main zombie_villager_no_hat#main
zombified_piglin#boots zombified_piglin#chestplate zombified_piglin#helmet
zombified_piglin#leggings zombified_piglin#main zombified_piglin_baby#boots
zombified_piglin_baby#chestplate zombified_piglin_baby#helmet zombified_piglin_baby#leggings
zombified_piglin_baby#main
""".split()

# Model names that are not entity type names, with the type whose box stands in.
TYPE_OF_MODEL = {
    "armor_stand_small": "armor_stand", "bee_stinger": "bee", "book": "item", "bell": "item",
    "chest": "item", "conduit": "item", "copper_golem_running": "copper_golem",
    "copper_golem_sitting": "copper_golem", "copper_golem_star": "copper_golem",
    "creeper_head": "item", "cushion": "item", "decorated_pot_base": "item",
    "decorated_pot_sides": "item", "double_chest_left": "item", "double_chest_right": "item",
    "dragon_skull": "item", "elytra": "item", "horse_armor": "horse", "nautilus_armor": "nautilus",
    "piglin_head": "item", "player_head": "item", "player_slim": "player",
    "pufferfish_big": "pufferfish", "pufferfish_medium": "pufferfish", "pufferfish_small": "pufferfish",
    "salmon_large": "salmon", "salmon_small": "salmon", "shield": "item", "shulker_box": "shulker",
    "skeleton_skull": "item", "spin_attack": "player", "standing_banner": "item",
    "sulfur_cube_small": "slime", "sulfur_cube": "slime", "tropical_fish_large": "tropical_fish",
    "tropical_fish_small": "tropical_fish", "undead_horse_armor": "zombie_horse",
    "villager_no_hat": "villager", "wall_banner": "item", "wither_skeleton_skull": "item",
    "wolf_armor": "wolf", "zombie_head": "item", "zombie_nautilus_coral": "zombie_nautilus",
    "zombie_villager_no_hat": "zombie_villager", "happy_ghast_harness": "happy_ghast",
    "happy_ghast_ropes": "happy_ghast", "camel_husk": "camel",
}
FALLBACK_SIZE = (0.5, 0.5)


def load_sizes(source):
    with open(source, encoding="utf-8") as f:
        document = json.load(f)
    entities = document["entities"] if isinstance(document, dict) else document
    sizes = {}
    for entry in entities:
        name = entry.get("name", "").removeprefix("minecraft:")
        sizes[name] = (float(entry.get("width", 0.0)), float(entry.get("height", 0.0)))
    if len(sizes) < 100:
        sys.exit(f"gen_entity_models: only {len(sizes)} entity sizes in {source}")
    return sizes


def number(value):
    text = f"{value:.4f}".rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def part(depth, name, pivot=(0, 0, 0), rotation=(0, 0, 0), scale=(1, 1, 1)):
    fields = [str(depth), name, *pivot, *rotation, *scale]
    return "p " + " ".join(number(f) if not isinstance(f, str) else f for f in fields)


def cube(uv, origin, size, inflate=0.0, faces=63, uv_scale=(1, 1)):
    fields = [*uv, *origin, *size, inflate, inflate, inflate, 0, *uv_scale, faces]
    return "c " + " ".join(number(f) for f in fields)


def player_layer(name, arm_width):
    """The player's own model: every skin is painted for these boxes and UVs."""
    arm_y = 2.5 if arm_width == 3 else 2.0
    lines = [f"m {name} 64 64", part(0, "root")]
    lines += [part(1, "body"), cube((16, 16), (-4, 0, -2), (8, 12, 4)),
              part(2, "jacket"), cube((16, 32), (-4, 0, -2), (8, 12, 4), 0.25)]
    lines += [part(1, "head"), cube((0, 0), (-4, -8, -4), (8, 8, 8)),
              part(2, "hat"), cube((32, 0), (-4, -8, -4), (8, 8, 8), 0.5)]
    lines += [part(1, "left_arm", (5, arm_y, 0)), cube((32, 48), (-1, -2, -2), (arm_width, 12, 4)),
              part(2, "left_sleeve"), cube((48, 48), (-1, -2, -2), (arm_width, 12, 4), 0.25)]
    lines += [part(1, "left_leg", (1.9, 12, 0)), cube((16, 48), (-2, 0, -2), (4, 12, 4)),
              part(2, "left_pants"), cube((0, 48), (-2, 0, -2), (4, 12, 4), 0.25)]
    right_x = 1 - arm_width
    lines += [part(1, "right_arm", (-5, arm_y, 0)), cube((40, 16), (right_x, -2, -2), (arm_width, 12, 4)),
              part(2, "right_sleeve"), cube((40, 32), (right_x, -2, -2), (arm_width, 12, 4), 0.25)]
    lines += [part(1, "right_leg", (-1.9, 12, 0)), cube((0, 16), (-2, 0, -2), (4, 12, 4)),
              part(2, "right_pants"), cube((0, 32), (-2, 0, -2), (4, 12, 4), 0.25)]
    return lines


def cape_layer(name):
    """The cape every cape image is painted for: a 10 x 16 x 1 sheet hanging from the
    back of the body, its texture read as 64 x 32 (cape images are that shape)."""
    return [f"m {name} 64 64", part(0, "root"), part(1, "body"),
            part(2, "cape", (0, 0, 2), (0, math.pi, 0)),
            cube((0, 0), (-5, 0, -1), (10, 16, 1), uv_scale=(1, 0.5))]


def stand_in_size(layer, sizes):
    model = layer.split("#")[0]
    baby = "_baby" in model
    model = model.replace("_baby", "")
    if "/" in model:  # boat/oak, chest_boat/oak
        kind, wood = model.split("/", 1)
        model = f"{wood}_{kind}"
    model = TYPE_OF_MODEL.get(model, model)
    width, height = sizes.get(model, FALLBACK_SIZE)
    width, height = max(width, 0.125), max(height, 0.125)
    return (width * 0.5, height * 0.5) if baby else (width, height)


def rides_low(layer):
    """Boats and minecarts are drawn from 6/16 above their place, not from the feet of a
    standing model: their stand-ins rest on y 6 so they stand on the ground too."""
    model = layer.split("#")[0]
    return model.startswith(("boat/", "chest_boat/")) or model == "boat" or model.endswith("minecart")


def stand_in_layer(layer, sizes):
    width, height = stand_in_size(layer, sizes)
    w, h = width * 16, height * 16
    floor = 6 if rides_low(layer) else 24
    return [f"m {layer} 64 64", part(0, "root"),
            cube((0, 0), (-w / 2, floor - h, -w / 2), (w, h, w))]


def chest_layer(name, x0, width):
    """A box with a lid hinged at the back (model y up, the block's corner at 0)."""
    return [f"m {name} 64 64", part(0, "root"), part(1, "bottom"), cube((0, 19), (x0, 0, 1), (width, 10, 14)),
            part(1, "lid", (0, 9, 1)), cube((0, 0), (x0, 0, 0), (width, 5, 14)),
            part(1, "lock", (0, 9, 1)), cube((0, 0), (7, -2, 14), (2, 4, 1))]


def skull_layer(name, extra=()):
    lines = [f"m {name} 64 64", part(0, "root"), part(1, "head"), cube((0, 0), (-4, -8, -4), (8, 8, 8))]
    for child, pivot, origin, size in extra:
        lines += [part(2, child, pivot), cube((0, 16), origin, size)]
    return lines


def block_entity_layers():
    """Stand-ins with the parts the block-entity renderer poses, by layer name."""
    ears = (("right_ear", (-4, -6, 0), (-1, -2, -1), (1, 4, 2)), ("left_ear", (4, -6, 0), (0, -2, -1), (1, 4, 2)))
    layers = {
        "chest#main": chest_layer("chest#main", 1, 14),
        "double_chest_left#main": chest_layer("double_chest_left#main", 0, 15),
        "double_chest_right#main": chest_layer("double_chest_right#main", 1, 15),
        "shulker_box#main": ["m shulker_box#main 64 64", part(0, "root"), part(1, "base"),
                             cube((0, 28), (-8, 16, -8), (16, 8, 16)),
                             part(1, "lid", (0, 24, 0)), cube((0, 0), (-8, -16, -8), (16, 12, 16))],
        "bell#main": ["m bell#main 32 32", part(0, "root"), part(1, "bell_body", (8, 12, 8)),
                      cube((0, 0), (-3, -6, -3), (6, 8, 6))],
        "book#main": ["m book#main 64 32", part(0, "root")] + [
            line for child, origin in (("left_lid", (-6, -5, -1)), ("right_lid", (0, -5, 0)),
                                       ("left_pages", (0, -4, -1)), ("right_pages", (0, -4, 0)),
                                       ("flip_page1", (0, -4, 0)), ("flip_page2", (0, -4, 0)))
            for line in (part(1, child), cube((0, 0), origin, (6 if "lid" in child else 5, 10 if "lid" in child else 8, 1)))],
        "standing_banner#main": ["m standing_banner#main 64 64", part(0, "root"), part(1, "pole"),
                                 cube((44, 0), (-1, -42, -1), (2, 42, 2)), part(1, "bar"),
                                 cube((0, 42), (-10, -44, -1), (20, 2, 2))],
        "standing_banner#flag": ["m standing_banner#flag 64 64", part(0, "root"), part(1, "flag", (0, -44, 0)),
                                 cube((0, 0), (-10, 0, -2), (20, 40, 1))],
        "wall_banner#main": ["m wall_banner#main 64 64", part(0, "root"), part(1, "bar"),
                             cube((0, 42), (-10, -32.5, 9.5), (20, 2, 2))],
        "wall_banner#flag": ["m wall_banner#flag 64 64", part(0, "root"), part(1, "flag", (0, -30.5, 10.5)),
                             cube((0, 0), (-10, 0, -2), (20, 40, 1))],
        "skeleton_skull#main": skull_layer("skeleton_skull#main"),
        "wither_skeleton_skull#main": skull_layer("wither_skeleton_skull#main"),
        "zombie_head#main": skull_layer("zombie_head#main"),
        "creeper_head#main": skull_layer("creeper_head#main"),
        "player_head#main": skull_layer("player_head#main"),
        "dragon_skull#main": skull_layer("dragon_skull#main", (("jaw", (0, -2, -4), (-4, 0, -8), (8, 2, 8)),)),
        "piglin_head#main": skull_layer("piglin_head#main", ears),
        "decorated_pot_base#main": ["m decorated_pot_base#main 32 32", part(0, "root"), part(1, "bottom"),
                                    cube((0, 0), (1, 0, 1), (14, 1, 14)), part(1, "neck"),
                                    cube((0, 16), (4, 16, 4), (8, 4, 8))],
        "decorated_pot_sides#main": ["m decorated_pot_sides#main 16 16", part(0, "root"),
                                     part(1, "back"), cube((0, 0), (1, 0, 1), (14, 16, 0)),
                                     part(1, "left"), cube((0, 0), (15, 0, 1), (0, 16, 14)),
                                     part(1, "right"), cube((0, 0), (1, 0, 1), (0, 16, 14)),
                                     part(1, "front"), cube((0, 0), (1, 0, 15), (14, 16, 0))],
    }
    return layers


def render(sizes):
    lines = [
        "# Generated by scripts/gen_entity_models.py. Layers marked 'stand-in' hold one box",
        "# the size of the entity; entity-models.txt in the data folder replaces a layer by",
        "# name with its real shape. Do not edit by hand.",
    ]
    block_entities = block_entity_layers()
    for layer in LAYER_NAMES:
        if layer in block_entities:
            lines.append("# stand-in")
            lines += block_entities[layer]
        elif layer == "player#main":
            lines += player_layer(layer, 4)
        elif layer == "player_slim#main":
            lines += player_layer(layer, 3)
        elif layer == "player#cape":
            lines += cape_layer(layer)
        else:
            lines.append("# stand-in")
            lines += stand_in_layer(layer, sizes)
    return "\n".join(lines) + "\n"


def main(argv):
    args = [a for a in argv if a != "--check"]
    check = len(args) != len(argv)
    source = args[0] if args else DEFAULT_SOURCE
    if len(LAYER_NAMES) != 361 or len(set(LAYER_NAMES)) != 361:
        sys.exit("gen_entity_models: the layer list must hold 361 distinct names")
    return write_or_check({OUTPUT: render(load_sizes(source))}, check)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
