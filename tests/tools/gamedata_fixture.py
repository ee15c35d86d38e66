#!/usr/bin/env python3
"""Builds the game-data fixture of the tests: a client jar and the two lists that the
block state table loader reads, in one folder.

    tests/tools/gamedata_fixture.py OUT_DIR [--assets DIR]

Writes into OUT_DIR:
  client.jar       a real ZIP holding, under assets/minecraft/: blockstates/, models/block/,
                   textures/block/ (with the .mcmeta files), textures/colormap/,
                   textures/item/, items/, models/item/, lang/en_us.json; and the block
                   tags under data/minecraft/tags/block/
  blocks.txt       the 26.3 block states, expanded from tests/gamedata/fixtures/blocks_26.3.txt
  client-jar.txt   the absolute path of client.jar
  stamp            what the folder was built from; an equal stamp means nothing is rebuilt

The assets come from the npm package minecraft-assets (its newest game version) and,
for the language file, the items and the tags, from minecraft-data, both installed in
tests/peers/node_modules. The blockstates, models and textures are Mojang's own files as
those packages carry them; the item model definitions and item models are made here
(a flat "generated" model per item texture, else the block's model), and the block tags
from minecraft-data's tool categories. Blocks that the npm version lacks have no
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
import sys
import zipfile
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
    return files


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
        for folder, target in (("blocks", "block"), ("colormap", "colormap"), ("items", "item")):
            for path in sorted((assets / folder).iterdir()):
                if path.suffix in (".png", ".mcmeta"):
                    # PNG data does not shrink: stored, as the game's own jar keeps many.
                    method = zipfile.ZIP_STORED if path.suffix == ".png" else zipfile.ZIP_DEFLATED
                    jar.write(path, f"assets/minecraft/textures/{target}/{path.name}", compress_type=method)
        for name, value in sorted(item_files(assets, data, models).items()):
            put_json(name, value)
        jar.writestr("assets/minecraft/lang/en_us.json", (data / "language.json").read_text(encoding="utf-8"))
        for name, value in sorted(tag_files(data).items()):
            put_json(name, value)
    (out / "blocks.txt").write_text(blocks_txt(), encoding="utf-8", newline="\n")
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
