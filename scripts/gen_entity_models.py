#!/usr/bin/env python3
"""Writes data/entity_models.txt, the built-in model text of every entity and
block-entity model the renderer draws.

The text is a list of layers ("m name texture_width texture_height"), each a tree of
parts ("p depth name pivot_xyz rotation_xyz scale_xyz") with boxes on the part above
them ("c u v origin_xyz size_xyz inflate_xyz mirror u_scale v_scale faces"), in model
units (1/16 block, y down, feet at y 24).

The two player layers and the cape are written out exactly: they are the shapes every
skin and cape is painted for. The real geometry of the other layers is the game's own and does not ship
with this program; each of them is a marked stand-in. A mob's is a rough figure of its
family (biped, four legs, bird, fish, ...) scaled into the entity's standing box (from
the game's entity size list), with the part names its pose moves, its overlays the
same figure slightly inflated; any other is a part "root" holding one box the size of
the standing box, so the entity shows where it stands. A user's "entity-models.txt" in the data folder replaces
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


# Worn armour stands off the body it covers, as the game's own armour layers do: the
# leggings by half a model unit, every other piece by one, so a piece shows over the
# body's stand-in instead of sharing its faces.
ARMOUR_INFLATE = {"helmet": 1.0, "chestplate": 1.0, "leggings": 0.5, "boots": 1.0}


def rides_low(layer):
    """Boats and minecarts are drawn from 6/16 above their place, not from the feet of a
    standing model: their stand-ins rest on y 6 so they stand on the ground too."""
    model = layer.split("#")[0]
    return model.startswith(("boat/", "chest_boat/")) or model == "boat" or model.endswith("minecart")


def stand_in_layer(layer, sizes):
    width, height = stand_in_size(layer, sizes)
    w, h = width * 16, height * 16
    inflate = ARMOUR_INFLATE.get(layer.split("#")[-1], 0.0)
    floor = 6 if rides_low(layer) else 24
    return [f"m {layer} 64 64", part(0, "root"),
            cube((0, 0), (-w / 2, floor - h, -w / 2), (w, h, w), inflate)]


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


# Mob stand-ins: a rough figure of the kind's family, scaled into its standing box,
# with the part names the pose rules move, so heads, legs, tails, wings, tentacles and
# rods show their motion until the real shapes are supplied. Parts are
# (depth, name, pivot, boxes), boxes (origin, size) relative to the pivot, children's
# pivots relative to their parent's, in the model's units (y down).

def biped_figure(extras):
    parts = [(1, "body", (0, 0, 0), [((-4, 0, -2), (8, 12, 4))]),
             (1, "head", (0, 0, 0), [((-4, -8, -4), (8, 8, 8))])]
    if "hat" in extras:
        parts.append((2, "hat", (0, 0, 0), [((-4.25, -8.25, -4.25), (8.5, 8.5, 8.5))]))
    if "ears" in extras:
        parts += [(2, "right_ear", (-4.5, -6, 0), [((-1, 0, -2), (1, 5, 4))]),
                  (2, "left_ear", (4.5, -6, 0), [((0, 0, -2), (1, 5, 4))])]
    parts += [(1, "right_arm", (-5, 2, 0), [((-3, -2, -2), (4, 12, 4))]),
              (1, "left_arm", (5, 2, 0), [((-1, -2, -2), (4, 12, 4))]),
              (1, "right_leg", (-1.9, 12, 0), [((-2, 0, -2), (4, 12, 4))]),
              (1, "left_leg", (1.9, 12, 0), [((-2, 0, -2), (4, 12, 4))])]
    if "arms" in extras:
        parts.append((1, "arms", (0, 3, -1), [((-4, 2, -2), (8, 4, 4))]))
    if "wings" in extras:
        parts += [(1, "right_wing", (-1, 2, 2), [((-6, 0, 0), (6, 8, 1))]),
                  (1, "left_wing", (1, 2, 2), [((0, 0, 0), (6, 8, 1))])]
    return parts, 9.6


def quadruped_figure(extras):
    neck = "head_parts" if "neck" in extras else None
    parts = [(1, "body", (0, 0, 0), [((-6, 4, -9), (12, 10, 18))])]
    if neck:
        parts += [(1, "head_parts", (0, 6, -9), [((-2, -6, -4), (4, 8, 4))]),
                  (2, "head", (0, -6, -2), [((-3, -4, -7), (6, 5, 8))])]
    else:
        parts.append((1, "head", (0, 6, -9), [((-4, -4, -6), (8, 8, 6))]))
    parts += [(1, "right_hind_leg", (-3, 12, 7), [((-2, 0, -2), (4, 12, 4))]),
              (1, "left_hind_leg", (3, 12, 7), [((-2, 0, -2), (4, 12, 4))]),
              (1, "right_front_leg", (-3, 12, -6), [((-2, 0, -2), (4, 12, 4))]),
              (1, "left_front_leg", (3, 12, -6), [((-2, 0, -2), (4, 12, 4))]),
              (1, "tail", (0, 5, 9), [((-1, 0, 0), (2, 8, 2))])]
    if "chests" in extras:
        parts += [(2, "left_chest", (6, 6, 3), [((0, 0, -4), (3, 6, 8))]),
                  (2, "right_chest", (-6, 6, 3), [((-3, 0, -4), (3, 6, 8))])]
    return parts, 14.4


def creeper_figure():
    return [(1, "body", (0, 6, 0), [((-4, 0, -2), (8, 12, 4))]),
            (1, "head", (0, 6, 0), [((-4, -8, -4), (8, 8, 8))]),
            (1, "right_hind_leg", (-2, 18, 4), [((-2, 0, -2), (4, 6, 4))]),
            (1, "left_hind_leg", (2, 18, 4), [((-2, 0, -2), (4, 6, 4))]),
            (1, "right_front_leg", (-2, 18, -4), [((-2, 0, -2), (4, 6, 4))]),
            (1, "left_front_leg", (2, 18, -4), [((-2, 0, -2), (4, 6, 4))])], 9.6


def bird_figure():
    return [(1, "body", (0, 0, 0), [((-3, 12, -3), (6, 6, 8))]),
            (1, "head", (0, 13, -3), [((-2, -6, -2), (4, 6, 3))]),
            (1, "right_leg", (-1.5, 18, 1), [((-1, 0, -1), (2, 6, 2))]),
            (1, "left_leg", (1.5, 18, 1), [((-1, 0, -1), (2, 6, 2))]),
            (1, "right_wing", (-3, 13, 0), [((-1, 0, -3), (1, 4, 6))]),
            (1, "left_wing", (3, 13, 0), [((0, 0, -3), (1, 4, 6))])], 6.4


def fish_figure():
    return [(1, "body", (0, 0, 0), [((-1, 20, -5), (2, 4, 6))]),
            (1, "head", (0, 22, -5), [((-1, -2, -3), (2, 4, 3))]),
            (1, "body_back", (0, 22, 1), [((-1, -2, 0), (2, 4, 4))]),
            (2, "tail", (0, 0, 4), [((-0.5, -1.5, 0), (1, 3, 2))]),
            (3, "tail_fin", (0, 0, 2), [((-0.5, -2, 0), (1, 4, 3))])], 8.0


def guardian_figure():
    return [(1, "head", (0, 18, 0), [((-6, -6, -8), (12, 12, 16))]),
            (2, "tail0", (0, 0, 8), [((-2, -2, 0), (4, 4, 8))]),
            (3, "tail1", (0, 0, 8), [((-1.5, -1.5, 0), (3, 3, 7))]),
            (4, "tail2", (0, 0, 7), [((-1, -1, 0), (2, 2, 6))])], 13.6


def bat_figure():
    return [(1, "body", (0, 0, 0), [((-3, 10, -2), (6, 10, 4))]),
            (1, "head", (0, 10, 0), [((-3, -6, -3), (6, 6, 6))]),
            (1, "right_wing", (-3, 12, 0), [((-10, 0, 0), (10, 8, 1))]),
            (1, "left_wing", (3, 12, 0), [((0, 0, 0), (10, 8, 1))])], 8.0


def bee_figure():
    return [(1, "body", (0, 19, 0), [((-3.5, -4, -5), (7, 7, 10))]),
            (2, "right_wing", (-1.5, -4, -3), [((-9, 0, 0), (9, 0.5, 6))]),
            (2, "left_wing", (1.5, -4, -3), [((0, 0, 0), (9, 0.5, 6))]),
            (2, "legs", (0, 3, 0), [((-3, 0, -2), (6, 2, 4))])], 8.8


def phantom_figure():
    return [(1, "body", (0, 0, 0), [((-3, 20, -8), (5, 3, 9))]),
            (2, "head", (0, 21, -8), [((-4, -2, -5), (7, 3, 5))]),
            (1, "left_wing_base", (2, 20, -8), [((0, 0, 0), (6, 2, 9))]),
            (2, "left_wing_tip", (6, 0, 0), [((0, 0, 0), (13, 1, 9))]),
            (1, "right_wing_base", (-3, 20, -8), [((-6, 0, 0), (6, 2, 9))]),
            (2, "right_wing_tip", (-6, 0, 0), [((-13, 0, 0), (13, 1, 9))])], 14.4


def tentacled_figure(count):
    parts = [(1, "body", (0, 0, 0), [((-6, 0, -6), (12, 12, 12))])]
    for i in range(count):
        angle = i * math.pi * 2 / count
        parts.append((1, f"tentacle{i}", (math.cos(angle) * 5, 12, math.sin(angle) * 5),
                      [((-1, 0, -1), (2, 12, 2))]))
    return parts, 12.8


def blaze_figure():
    # The rods' pivots are placed by the pose in the real model's units, so this
    # figure is not scaled.
    parts = [(1, "head", (0, 0, 0), [((-4, -4, -4), (8, 8, 8))])]
    for i in range(12):
        parts.append((1, f"part{i}", (0, 0, 0), [((0, 0, 0), (2, 8, 2))]))
    return parts, None


def spider_figure():
    parts = [(1, "head", (0, 15, -3), [((-4, -4, -8), (8, 8, 8))]),
             (1, "body0", (0, 15, 0), [((-3, -3, -3), (6, 6, 6))]),
             (1, "body1", (0, 15, 9), [((-5, -4, -6), (10, 8, 12))])]
    for side, x in (("right", -4), ("left", 4)):
        for position, z in (("hind", 2), ("middle_hind", 1), ("middle_front", 0), ("front", -1)):
            origin = (-15, -1, -1) if side == "right" else (-1, -1, -1)
            parts.append((1, f"{side}_{position}_leg", (x, 15, z), [(origin, (16, 2, 2))]))
    return parts, 22.4


def segmented_figure():
    parts = []
    z = -3.5
    for i in range(7):
        width = (3, 4, 6, 3, 2, 2, 1)[i]
        parts.append((1, f"segment{i}", (0, 24 - width, z), [((-width / 2, 0, -1), (width, width, 2))]))
        z += 2
    return parts, 6.4


MOB_FIGURES = {}
for _kind in ("zombie husk drowned giant skeleton stray bogged parched wither_skeleton piglin_brute "
              "iron_golem snow_golem creaking warden breeze copper_golem").split():
    MOB_FIGURES[_kind] = lambda: biped_figure(())
for _kind in "piglin zombified_piglin".split():
    MOB_FIGURES[_kind] = lambda: biped_figure(("ears",))
MOB_FIGURES["enderman"] = lambda: biped_figure(("hat",))
for _kind in "zombie_villager villager wandering_trader witch evoker vindicator illusioner pillager".split():
    MOB_FIGURES[_kind] = lambda: biped_figure(("hat", "arms"))
for _kind in "vex allay".split():
    MOB_FIGURES[_kind] = lambda: biped_figure(("wings",))
for _kind in ("cow pig sheep mooshroom polar_bear panda goat hoglin zoglin sniffer turtle cat ocelot wolf "
              "fox armadillo ravager rabbit axolotl frog strider").split():
    MOB_FIGURES[_kind] = lambda: quadruped_figure(())
for _kind in "llama trader_llama".split():
    MOB_FIGURES[_kind] = lambda: quadruped_figure(("chests",))
for _kind in "donkey mule".split():
    MOB_FIGURES[_kind] = lambda: quadruped_figure(("neck", "chests"))
for _kind in "horse skeleton_horse zombie_horse camel camel_husk".split():
    MOB_FIGURES[_kind] = lambda: quadruped_figure(("neck",))
for _kind in "cod salmon pufferfish tropical_fish tadpole dolphin".split():
    MOB_FIGURES[_kind] = fish_figure
for _kind in "chicken parrot".split():
    MOB_FIGURES[_kind] = bird_figure
for _kind in "guardian elder_guardian".split():
    MOB_FIGURES[_kind] = guardian_figure
for _kind in "spider cave_spider".split():
    MOB_FIGURES[_kind] = spider_figure
for _kind in "silverfish endermite".split():
    MOB_FIGURES[_kind] = segmented_figure
for _kind in "squid glow_squid".split():
    MOB_FIGURES[_kind] = lambda: tentacled_figure(8)
for _kind in "ghast happy_ghast".split():
    MOB_FIGURES[_kind] = lambda: tentacled_figure(9)
MOB_FIGURES.update({"creeper": creeper_figure, "bat": bat_figure, "bee": bee_figure, "phantom": phantom_figure,
                    "blaze": blaze_figure})

# Kinds the renderer draws larger than their model: the figure fills the box once scaled.
FIGURE_DRAW_SCALE = {"giant": 6.0, "ghast": 4.5, "happy_ghast": 4.0, "wither_skeleton": 1.2, "cave_spider": 0.7}
# Layers drawn over the main one; armour is shaped elsewhere.
FIGURE_OVERLAYS = {"main": 0.0, "outer": 0.25, "wool": 0.5, "pattern": 0.1, "eyes": 0.05, "decor": 0.2,
                   "collar": 0.1, "saddle": 0.2}


def figure_kind(model):
    """The kind whose figure a model name draws: variant and size forms take their base."""
    model = model.replace("_baby", "")
    for prefix in ("cold_", "warm_"):
        model = model.removeprefix(prefix)
    for suffix in ("_small", "_medium", "_large", "_big", "_no_hat"):
        model = model.removesuffix(suffix)
    return model


def mob_figure_layer(layer, sizes):
    """The figure of a mob layer, or None for layers that keep the plain box."""
    model, layer_name = layer.split("#")
    kind = figure_kind(model)
    if kind not in MOB_FIGURES or layer_name not in FIGURE_OVERLAYS:
        return None
    parts, design_width = MOB_FIGURES[kind]()
    inflate = FIGURE_OVERLAYS[layer_name]
    baby = "_baby" in model
    width, height = sizes.get(kind, sizes.get(TYPE_OF_MODEL.get(model, model), FALLBACK_SIZE))
    draw_scale = FIGURE_DRAW_SCALE.get(kind, 1.0)
    width, height = width / draw_scale, height / draw_scale
    if baby:
        width, height = width * 0.5, height * 0.5
    if design_width is None:
        across = upright = 1.0
        shift = 0.0
    else:
        low, high = figure_vertical_extent(parts)
        across = width * 16 / design_width
        upright = height * 16 / (high - low)
        shift = 24 - high
    lines = [f"m {layer} 64 64", part(0, "root")]
    for depth, name, pivot, boxes in parts:
        px, py, pz = pivot
        if depth == 1:
            py = 24 + (py + shift - 24) * upright
        else:
            py *= upright
        lines.append(part(depth, name, (px * across, py, pz * across)))
        for (ox, oy, oz), (sx, sy, sz) in boxes:
            lines.append(cube((0, 0), (ox * across, oy * upright, oz * across),
                              (sx * across, sy * upright, sz * across), inflate))
    return lines


def figure_vertical_extent(parts):
    """The lowest and highest y any box of the figure reaches, children placed by their parents."""
    stack = []
    low, high = math.inf, -math.inf
    for depth, _, pivot, boxes in parts:
        del stack[depth - 1:]
        y = (stack[-1] if stack else 0) + pivot[1]
        stack.append(y)
        for origin, size in boxes:
            low, high = min(low, y + origin[1]), max(high, y + origin[1] + size[1])
    return low, high


def render(sizes):
    lines = [
        "# Generated by scripts/gen_entity_models.py. Layers marked 'stand-in' are a rough",
        "# figure or one box the size of the entity; entity-models.txt in the data folder",
        "# replaces a layer by name with its real shape. Do not edit by hand.",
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
            lines += mob_figure_layer(layer, sizes) or stand_in_layer(layer, sizes)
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
