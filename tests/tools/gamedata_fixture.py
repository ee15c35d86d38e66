#!/usr/bin/env python3
"""Builds the game-data fixture of the tests: a client jar and the two lists that the
block state table loader reads, in one folder.

    tests/tools/gamedata_fixture.py OUT_DIR [--assets DIR]

Writes into OUT_DIR:
  client.jar       a real ZIP holding, under assets/minecraft/: blockstates/, models/block/,
                   textures/block/ (with the .mcmeta files), textures/colormap/,
                   textures/item/, items/, models/item/, lang/en_us.json; the interface,
                   mob-effect, environment, particle and misc textures, particle
                   definitions, the font description with its pages, texts/splashes.txt;
                   and the block tags under data/minecraft/tags/block/ and a timeline
                   under data/minecraft/timeline/
  blocks.txt       the 26.3 block states, expanded from tests/gamedata/fixtures/blocks_26.3.txt
  entities.txt     three entity kinds, at ids 0, 1 and 5
  client-jar.txt   the absolute path of client.jar
  stamp            what the folder was built from; an equal stamp means nothing is rebuilt

The pictures the npm package lacks, and those the tests read pixel by pixel, are made
here as PNGs of known content (GENERATED_PICTURES): the sun, crack stages 0 (32 x 32)
and 1 (8 x 8), a 1 x 16 sprite, a sprite of a folder "hud_extra" that no list names,
and the font pages (see font_files).

The assets come from the npm package minecraft-assets (its newest game version) and,
for the language file, the items and the tags, from minecraft-data, both installed in
tests/peers/node_modules. The blockstates, models and textures are Mojang's own files as
those packages carry them; the item model definitions and item models are made here
(a flat "generated" model per item texture, else the block's model), and the block tags
from minecraft-data's tool categories. A few items get hand-written definitions instead
(HAND_WRITTEN_ITEMS: every node kind, and tinted items) with the models they name.
Blocks that the npm version lacks have no
blockstate file in the jar: the loader draws them in plain colours.

Prints the folder on success. Several test programs may ask at once: a lock file beside
the folder makes the later ones wait and then find the stamp.
"""

import fcntl
import hashlib
import io
import itertools
import json
import os
import shutil
import struct
import sys
import zipfile
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent
COMPACT_LIST = ROOT / "tests" / "gamedata" / "fixtures" / "blocks_26.3.txt"
NODE_MODULES = ROOT / "tests" / "peers" / "node_modules"
VERSION = "26.3"


def version_key(name):
    try:
        return tuple(int(p) for p in name.split("."))
    except ValueError:
        return ()


def newest_version(data_dir):
    versions = [d.name for d in data_dir.iterdir() if d.is_dir() and version_key(d.name)]
    return max(versions, key=version_key)


def blocks_txt():
    lines = [f"tovi-blocks 1 {VERSION}"]
    for line in COMPACT_LIST.read_text(encoding="utf-8").splitlines():
        if not line or line.startswith("#"):
            continue
        name, first, props = line.split("\t")
        pairs = [p.split("=", 1) for p in props.split(",")] if props else []
        keys = [k for k, _ in pairs]
        values = [v.split("|") for _, v in pairs]
        for n, combo in enumerate(itertools.product(*values)):
            text = ",".join(f"{k}={v}" for k, v in sorted(zip(keys, combo)))
            lines.append(f"{int(first) + n}\t{name}\t{text}")
    return "\n".join(lines) + "\n"


def block_names():
    names = []
    for line in COMPACT_LIST.read_text(encoding="utf-8").splitlines():
        if line and not line.startswith("#"):
            names.append(line.split("\t")[0])
    return names


def item_files(assets, data, block_models):
    """Item model definitions and item models for every item of minecraft-data."""
    files = {}
    generated = {"parent": "builtin/generated", "gui_light": "front",
                 "display": {"ground": {"rotation": [0, 0, 0], "translation": [0, 2, 0], "scale": [0.5, 0.5, 0.5]},
                             "gui": {"rotation": [0, 0, 0], "translation": [0, 0, 0], "scale": [1, 1, 1]}}}
    files["assets/minecraft/models/item/generated.json"] = generated
    files["assets/minecraft/models/item/handheld.json"] = {
        "parent": "item/generated",
        "display": {"thirdperson_righthand": {"rotation": [0, -90, 55], "translation": [0, 4, 0.5],
                                              "scale": [0.85, 0.85, 0.85]}}}
    item_textures = {p.stem for p in (assets / "items").glob("*.png")}
    for item in json.loads((data / "items.json").read_text(encoding="utf-8")):
        name = item["name"]
        if name in item_textures:
            parent = "minecraft:item/handheld" if name.endswith(("_sword", "_pickaxe", "_axe", "_shovel", "_hoe")) \
                else "minecraft:item/generated"
            files[f"assets/minecraft/models/item/{name}.json"] = {
                "parent": parent, "textures": {"layer0": f"minecraft:item/{name}"}}
            model = f"minecraft:item/{name}"
        elif name in block_models:
            model = f"minecraft:block/{name}"
        elif f"{name}_inventory" in block_models:
            model = f"minecraft:block/{name}_inventory"
        else:
            continue
        files[f"assets/minecraft/items/{name}.json"] = {"model": {"type": "minecraft:model", "model": model}}
    for name, tree in HAND_WRITTEN_ITEMS.items():
        files[f"assets/minecraft/items/{name}.json"] = {"model": tree}
    for name, value in HAND_WRITTEN_MODELS.items():
        files[f"assets/minecraft/models/item/{name}.json"] = value
    return files


def model_node(path, **more):
    return {"type": "minecraft:model", "model": path, **more}


# Definitions written by hand in the shapes the game's own files have, over the plain
# ones made above: selections (on the display context and on other properties),
# conditions, range dispatches, composites, special renderers, and tinted items. Each
# names only models that exist in the jar, unless the reduction never reaches them.
HAND_WRITTEN_ITEMS = {
    # Condition (always its on_false branch) holding a selection on a stack property.
    "crossbow": {"type": "minecraft:condition", "property": "minecraft:using_item",
                 "on_true": {"type": "minecraft:range_dispatch", "property": "minecraft:crossbow/pull",
                             "entries": [{"threshold": 0.58, "model": model_node("minecraft:item/crossbow_pulling_1")},
                                         {"threshold": 1.0, "model": model_node("minecraft:item/crossbow_pulling_2")}],
                             "fallback": model_node("minecraft:item/crossbow_pulling_0")},
                 "on_false": {"type": "minecraft:select", "property": "minecraft:charge_type",
                              "cases": [{"when": "arrow", "model": model_node("minecraft:item/crossbow_arrow")},
                                        {"when": "rocket", "model": model_node("minecraft:item/crossbow_firework")}],
                              "fallback": model_node("minecraft:item/crossbow")}},
    # Selection on the display context whose gui case is a condition over a composite
    # with the bundle's selected item inside.
    "bundle": {"type": "minecraft:select", "property": "minecraft:display_context",
               "cases": [{"when": "gui", "model": {
                   "type": "minecraft:condition", "property": "minecraft:bundle/has_selected_item",
                   "on_true": {"type": "minecraft:composite", "models": [
                       model_node("minecraft:item/bundle_open_back"), {"type": "minecraft:bundle/selected_item"},
                       model_node("minecraft:item/bundle_open_front")]},
                   "on_false": model_node("minecraft:item/bundle")}}],
               "fallback": model_node("minecraft:item/bundle")},
    # A composite whose first part draws nothing.
    "compass": {"type": "minecraft:composite", "models": [
        {"type": "minecraft:empty"}, model_node("minecraft:item/compass_00"), model_node("minecraft:item/compass_01")]},
    # A selection on another property falls back; a range dispatch without a fallback
    # gives its first entry.
    "clock": {"type": "minecraft:select", "property": "minecraft:context_dimension",
              "cases": [{"when": "minecraft:overworld", "model": model_node("minecraft:item/clock_01")}],
              "fallback": {"type": "minecraft:range_dispatch", "property": "minecraft:time", "source": "random",
                           "entries": [{"threshold": 0.0, "model": model_node("minecraft:item/clock_00")},
                                       {"threshold": 0.5, "model": model_node("minecraft:item/clock_01")}]}},
    "iron_chestplate": {"type": "minecraft:select", "property": "minecraft:trim_material",
                        "cases": [{"when": "minecraft:quartz",
                                   "model": model_node("minecraft:item/iron_chestplate_quartz_trim")}],
                        "fallback": model_node("minecraft:item/iron_chestplate")},
    # Special renderers: the shield everywhere, the trident only in the hand.
    "shield": {"type": "minecraft:special", "base": "minecraft:item/shield", "model": {"type": "minecraft:shield"}},
    "trident": {"type": "minecraft:select", "property": "minecraft:display_context",
                "cases": [{"when": ["gui", "ground", "fixed"], "model": model_node("minecraft:item/trident")}],
                "fallback": {"type": "minecraft:special", "base": "minecraft:item/trident_in_hand",
                             "model": {"type": "minecraft:trident"}}},
    # Tinted: a dyed layer under an untinted overlay, and a grass-tinted block.
    "leather_helmet": model_node("minecraft:item/leather_helmet", tints=[{"type": "minecraft:dye", "default": -6265536}]),
    "grass_block": model_node("minecraft:block/grass_block",
                         tints=[{"type": "minecraft:grass", "temperature": 0.5, "downfall": 1.0}]),
}


def layered(*textures):
    return {"parent": "minecraft:item/generated",
            "textures": {f"layer{k}": f"minecraft:item/{t}" for k, t in enumerate(textures)}}


HAND_WRITTEN_MODELS = {
    "crossbow": layered("crossbow_standby"),
    **{f"crossbow_{t}": layered(f"crossbow_{t}") for t in ("arrow", "firework", "pulling_0", "pulling_1", "pulling_2")},
    "bundle_open_back": layered("bundle_open_back"),
    "bundle_open_front": layered("bundle_open_front"),
    **{f"{name}_{k:02}": layered(f"{name}_{k:02}") for name in ("compass", "clock") for k in range(2)},
    "leather_helmet": layered("leather_helmet", "leather_helmet_overlay"),
    "shield": {"parent": "minecraft:builtin/entity", "textures": {"particle": "minecraft:block/dark_oak_planks"}},
    "trident_in_hand": {"parent": "minecraft:builtin/entity", "textures": {"particle": "minecraft:item/trident"}},
}


def tag_files(data):
    """Block tags from minecraft-data's tool categories and harvest tools."""
    blocks = json.loads((data / "blocks.json").read_text(encoding="utf-8"))
    items = {i["id"]: i["name"] for i in json.loads((data / "items.json").read_text(encoding="utf-8"))}
    tags = {}
    for block in blocks:
        for material in (block.get("material") or "").split(";"):
            if material and material != "default" and not material.startswith("incorrect_for_"):
                tags.setdefault(material, []).append(f"minecraft:{block['name']}")
        tools = [items.get(int(i), "") for i in (block.get("harvestTools") or {})]
        for tier in ("diamond", "iron", "stone"):
            if tools and not any(t.startswith(("wooden_", "golden_", "copper_")) for t in tools) \
                    and min(tools, key=lambda t: ("netherite", "diamond", "iron", "stone").index(t.split("_")[0])
                            if t.split("_")[0] in ("netherite", "diamond", "iron", "stone") else 9).startswith(tier):
                tags.setdefault(f"needs_{tier}_tool", []).append(f"minecraft:{block['name']}")
                break
    # Nested as the game nests them, so that resolving a tag follows references.
    tags["incorrect_for_diamond_tool"] = []
    tags["incorrect_for_iron_tool"] = ["#minecraft:needs_diamond_tool"]
    tags["incorrect_for_stone_tool"] = ["#minecraft:incorrect_for_iron_tool", "#minecraft:needs_iron_tool"]
    tags["incorrect_for_wooden_tool"] = ["#minecraft:incorrect_for_stone_tool", "#minecraft:needs_stone_tool"]
    tags["incorrect_for_gold_tool"] = tags["incorrect_for_wooden_tool"]
    return {f"data/minecraft/tags/block/{name}.json": {"values": values} for name, values in tags.items()}


def png(width, height, pixel):
    """A PNG of 8-bit RGBA; pixel(x, y) gives the (r, g, b, a) of each pixel."""
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def flat(width, height, colour):
    return png(width, height, lambda x, y: colour)


# Crack stage pixels say where they came from: red the column, green the row.
def crack(side):
    return png(side, side, lambda x, y: (x, y, 0, 255))


GENERATED_PICTURES = {
    "textures/environment/celestial/sun.png": flat(32, 32, (250, 200, 40, 255)),
    "textures/block/destroy_stage_0.png": crack(32),
    "textures/block/destroy_stage_1.png": crack(8),
    "textures/gui/sprites/hud/zz_thin.png": flat(1, 16, (255, 255, 255, 255)),
    "textures/gui/sprites/hud_extra/extra.png": flat(4, 4, (255, 255, 255, 255)),
}

# The fixture's own code points: 256 of them from U+0021 up (no space, no U+0000).
FONT_FIRST = 0x21


def font_page(cell, inked):
    """A 16 x 16-cell page; inked(n) is the ink width of cell n (row by row), drawn as
    one opaque pixel in the cell's top row with transparent pixels around it."""
    def pixel(x, y):
        n = (y // cell) * 16 + x // cell
        width = inked(n)
        return (255, 255, 255, 255) if width and x % cell == width - 1 and y % cell == 0 else (0, 0, 0, 0)
    return png(16 * cell, 16 * cell, pixel)


def font_files():
    """The font description and its two pages: 8 x 8 cells whose cell n has ink width
    n % 9, and (second, "ascent" 10) 16 x 16 cells of width n % 17 whose first row
    repeats the first page's first code points. A missing page and a provider whose
    rows are no strings are passed over; no provider has a space."""
    first = [chr(FONT_FIRST + r * 16 + k) for r in range(16) for k in range(16)]
    second = first[:16] + [chr(0x4E00 + n) if n % 16 else "\0" for n in range(16, 256)]
    rows = lambda chars: ["".join(chars[r * 16:(r + 1) * 16]) for r in range(16)]
    description = {"providers": [
        {"type": "space", "advances": {" ": 4}},
        {"type": "bitmap", "file": "minecraft:font/zarn_small.png", "ascent": 7, "chars": rows(first)},
        {"type": "bitmap", "file": "minecraft:font/zarn_missing.png", "ascent": 7, "chars": ["\u2603"]},
        {"type": "bitmap", "file": "minecraft:font/zarn_small.png", "chars": [1, None]},
        {"type": "bitmap", "file": "font/zarn_big.png", "height": 8, "ascent": 10, "chars": rows(second)},
    ]}
    return {
        "assets/minecraft/font/include/default.json": json.dumps(description).encode(),
        "assets/minecraft/textures/font/zarn_small.png": font_page(8, lambda n: n % 9),
        "assets/minecraft/textures/font/zarn_big.png": font_page(16, lambda n: n % 17),
    }


def picture_files(assets):
    """Interface, environment, particle and misc pictures from the npm package, the
    generated ones over them, particle definitions, a timeline and the splashes."""
    files = {}
    for folder, target in (("gui", "gui"), ("mob_effect", "mob_effect"), ("environment", "environment"),
                           ("particle", "particle"), ("misc", "misc")):
        for path in sorted((assets / folder).rglob("*.png")):
            files[f"assets/minecraft/textures/{target}/{path.relative_to(assets / folder).as_posix()}"] = path.read_bytes()
    for name, data in GENERATED_PICTURES.items():
        files["assets/minecraft/" + name] = data
    definitions = {
        "flame": {"textures": ["minecraft:flame"]},
        "two_of_three": {"textures": ["minecraft:angry", "minecraft:zarn_absent", "bubble"]},
        "none_found": {"textures": ["minecraft:zarn_absent"]},
        "mixed": {"textures": [1, None, "minecraft:bubble_pop_0", {"a": 1}]},
        "no_list": {"textures": "minecraft:flame"},
    }
    for name, value in definitions.items():
        files[f"assets/minecraft/particles/{name}.json"] = json.dumps(value).encode()
    files["assets/minecraft/particles/broken.json"] = b"{ kapot"
    files["data/minecraft/timeline/day.json"] = json.dumps({
        "period_ticks": 24000,
        "tracks": {"minecraft:visual/sky_color": {"keyframes": [{"ticks": 0, "value": "#78a7ff"}]}}}).encode()
    files["data/minecraft/timeline/broken.json"] = b"[1, 2"
    files["assets/minecraft/texts/splashes.txt"] = b"Zarn!\n\nTweede regel\r\n\xff kapot\n"
    files.update(font_files())
    return files


def build(out, assets, data):
    states = json.loads((assets / "blocks_states.json").read_text(encoding="utf-8"))
    models = json.loads((assets / "blocks_models.json").read_text(encoding="utf-8"))
    jar_path = out / "client.jar"
    with zipfile.ZipFile(jar_path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as jar:
        def put_json(name, value):
            jar.writestr(name, json.dumps(value, separators=(",", ":")))

        for name, value in sorted(states.items()):
            put_json(f"assets/minecraft/blockstates/{name}.json", value)
        for name, value in sorted(models.items()):
            put_json(f"assets/minecraft/models/block/{name}.json", value)
        pictures = picture_files(assets)
        for folder, target in (("blocks", "block"), ("colormap", "colormap"), ("items", "item")):
            for path in sorted((assets / folder).iterdir()):
                if f"assets/minecraft/textures/{target}/{path.name}" in pictures:
                    continue
                if path.suffix in (".png", ".mcmeta"):
                    # PNG data does not shrink: stored, as the game's own jar keeps many.
                    method = zipfile.ZIP_STORED if path.suffix == ".png" else zipfile.ZIP_DEFLATED
                    jar.write(path, f"assets/minecraft/textures/{target}/{path.name}", compress_type=method)
        for name, value in sorted(item_files(assets, data, models).items()):
            put_json(name, value)
        jar.writestr("assets/minecraft/lang/en_us.json", (data / "language.json").read_text(encoding="utf-8"))
        for name, value in sorted(tag_files(data).items()):
            put_json(name, value)
        for name, value in sorted(pictures.items()):
            method = zipfile.ZIP_STORED if name.endswith(".png") else zipfile.ZIP_DEFLATED
            jar.writestr(name, value, compress_type=method)
    (out / "blocks.txt").write_text(blocks_txt(), encoding="utf-8", newline="\n")
    (out / "entities.txt").write_text("0\tallay\n1\tplayer\n5\tfishing_bobber\textra\n", encoding="utf-8", newline="\n")
    (out / "client-jar.txt").write_text(str(jar_path.resolve()) + "\n", encoding="utf-8")


def main(argv):
    if not argv:
        print(__doc__, file=sys.stderr)
        return 2
    out = Path(argv[0]).resolve()
    assets_root = NODE_MODULES / "minecraft-assets" / "minecraft-assets" / "data"
    data_root = NODE_MODULES / "minecraft-data" / "minecraft-data" / "data" / "pc"
    if "--assets" in argv:
        assets_root = Path(argv[argv.index("--assets") + 1])
    if not assets_root.is_dir() or not data_root.is_dir():
        print("minecraft-assets or minecraft-data is not installed in tests/peers/node_modules", file=sys.stderr)
        return 3
    assets = assets_root / newest_version(assets_root)
    data = data_root / newest_version(data_root)
    digest = hashlib.sha256()
    for path in (Path(__file__), COMPACT_LIST, assets / "blocks_states.json", assets / "blocks_models.json"):
        digest.update(path.read_bytes())
    digest.update(str(assets).encode() + str(data).encode())
    stamp = digest.hexdigest()

    out.parent.mkdir(parents=True, exist_ok=True)
    with open(out.parent / (out.name + ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        stamp_path = out / "stamp"
        if not (stamp_path.is_file() and stamp_path.read_text() == stamp):
            scratch = out.parent / (out.name + ".new")
            shutil.rmtree(scratch, ignore_errors=True)
            scratch.mkdir()
            build(scratch, assets, data)
            (scratch / "stamp").write_text(stamp)
            shutil.rmtree(out, ignore_errors=True)
            os.rename(scratch, out)
            # client-jar.txt names the jar where it now lies.
            (out / "client-jar.txt").write_text(str((out / "client.jar").resolve()) + "\n", encoding="utf-8")
    print(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
