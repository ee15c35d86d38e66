#!/usr/bin/env python3
"""Builds the fixtures of the setup tests (tests/gamedata/setup_command_test.cpp):

  setup_fixture.py base OUT       programs, installation and expected lists, once
  setup_fixture.py serve DIR [M]  a copy of Mojang's services for the fake curl,
                                  with mutation M (see MUTATIONS) applied

base writes OUT/bin-java (fake java and fake curl), OUT/bin-curl (fake curl only),
OUT/bin-empty, OUT/game.jar (a tiny hand-made client jar), OUT/home (a HOME with a
Minecraft installation: the jar under .minecraft/versions/26.3/, asset indexes and
objects), OUT/reports (the generator's blocks.json and registries.json, expanded from
the compact reports, which the fake java copies) and OUT/expected (blocks.txt,
items.txt and entities.txt written here from the same compact reports, as an
independent oracle).

serve writes DIR/<host>/<path> for every address the client fetches: the version
list, the version description, the server and client jars, the Java runtime list, its
manifest and 41 runtime files (the fake java among them), each listed with its size
and SHA-1.
"""
import hashlib
import json
import os
import shutil
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPORTS = os.path.join(os.path.dirname(HERE), "gamedata", "fixtures", "reports26")
META = "piston-meta.mojang.com"
DATA = "piston-data.mojang.com"
RUNTIME_LIST = "v1/products/java-runtime/2ec0cc96c44e5a76b9c8b7c39df7210883d12871/all.json"
LANG_KEY = "minecraft/lang/nl_nl.json"
MUTATIONS = ["no-version", "outside-prefix", "dotdot-runtime", "server-sha1", "client-size", "runtime-file-sha1",
             "runtime-component"]


def sha1(data):
    return hashlib.sha1(data).hexdigest()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def launcher(tool):
    """A program file that runs tests/tools/<tool> with this interpreter."""
    return (f"#!{sys.executable} -S\nimport runpy\nrunpy.run_path({os.path.join(HERE, tool)!r}, run_name='__main__')\n")


def program(path, tool):
    write(path, launcher(tool))
    os.chmod(path, 0o755)


def jar(entries):
    """A ZIP with fixed entry times, so every build gives the same bytes."""
    from io import BytesIO
    buf = BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in entries:
            z.writestr(zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0)), text)
    return buf.getvalue()


def game_jar():
    return jar([("assets/minecraft/blockstates/stone.json", '{"variants":{"":{"model":"block/stone"}}}'),
                ("assets/minecraft/models/block/stone.json", '{"parent":"block/cube_all","textures":{"all":"block/stone"}}'),
                ("assets/minecraft/lang/en_us.json", '{"block.minecraft.stone":"Stone"}')])


def server_jar():
    return jar([("META-INF/MANIFEST.MF", "Main-Class: net.minecraft.bundler.Main\n")])


def expected_lists(out, reports_out):
    sys.path.insert(0, HERE)
    import fake_java
    blocks = fake_java.blocks_report(os.path.join(REPORTS, "blocks.tsv"))
    lines = []
    for name, block in blocks.items():
        short = name[len("minecraft:"):] if name.startswith("minecraft:") else name
        for state in block["states"]:
            props = ",".join(f"{k}={v}" for k, v in sorted(state.get("properties", {}).items(), key=lambda kv: kv[0].encode()))
            lines.append((state["id"] & 0xFFFFFFFF, f"{state['id']}\t{short}\t{props}"))
    lines.sort()
    fake_java.write_reports(REPORTS, reports_out, blocks)
    write(os.path.join(out, "blocks.txt"), "tovi-blocks 1 26.3\n" + "".join(text + "\n" for _, text in lines))
    registries = fake_java.registries_report(os.path.join(REPORTS, "registries.tsv"))
    for registry, file in (("minecraft:item", "items.txt"), ("minecraft:entity_type", "entities.txt")):
        entries = sorted((e["protocol_id"], k.removeprefix("minecraft:")) for k, e in registries[registry]["entries"].items())
        write(os.path.join(out, file), "".join(f"{i}\t{n}\n" for i, n in entries))


def base(out):
    shutil.rmtree(out, ignore_errors=True)
    program(os.path.join(out, "bin-java", "java"), "fake_java.py")
    program(os.path.join(out, "bin-java", "curl"), "fake_curl.py")
    program(os.path.join(out, "bin-curl", "curl"), "fake_curl.py")
    os.makedirs(os.path.join(out, "bin-empty"))
    write(os.path.join(out, "python.txt"), sys.executable)
    jar = game_jar()
    write(os.path.join(out, "game.jar"), jar)
    home = os.path.join(out, "home")
    versions = os.path.join(home, ".minecraft", "versions")
    write(os.path.join(versions, "26.3", "26.3.jar"), jar)
    write(os.path.join(versions, "26.2", "26.2.jar"), b"old")
    write(os.path.join(versions, "26.3-rc1", "26.3-rc1.jar"), b"rc")
    # Asset indexes 5, 19, 26 and 30: by number 30 is newest, but its hash is a path
    # out of the store; 26 names an object that is not there; 19's object is copied.
    # Sorted as text, 5.json would win instead.
    assets = os.path.join(home, ".minecraft", "assets")
    objects = {}
    for index, text in (("5", '{"taal":"oud"}'), ("19", '{"taal":"goed"}')):
        data = text.encode()
        objects[index] = sha1(data)
        write(os.path.join(assets, "objects", sha1(data)[:2], sha1(data)), data)
    write(os.path.join(assets, "secret.json"), '{"geheim":true}')
    indexes = {"5": objects["5"], "19": objects["19"], "26": sha1(b"absent"), "30": "../../secret.json"}
    for index, hash_ in indexes.items():
        write(os.path.join(assets, "indexes", index + ".json"),
              json.dumps({"objects": {LANG_KEY: {"hash": hash_, "size": 1}}}))
    expected_lists(os.path.join(out, "expected"), os.path.join(out, "reports"))
    write(os.path.join(out, "expected", "lang.json"), '{"taal":"goed"}')
    geometry(out)


# A hand-made geometry file in the vendor's published layout and a manifest naming it,
# so that setup's step for the mobs' shapes runs from a local folder.
GEOMETRY = ('{"format_version":"1.12.0","minecraft:geometry":[{"description":{"identifier":"geometry.blob",'
            '"texture_width":64,"texture_height":32},"bones":[{"name":"head","pivot":[0,24,0],'
            '"cubes":[{"origin":[-4,24,-4],"size":[8,8,8],"uv":[0,0]}]}]}]}')


def geometry(out):
    data = GEOMETRY.encode()
    write(os.path.join(out, "geometry", "models", "blob.geo.json"), data)
    write(os.path.join(out, "geometry-manifest.txt"),
          "commit 2222222222222222222222222222222222222222\n"
          f"f models/blob.geo.json {len(data)} {sha1(data)}\n"
          "l slime#main models/blob.geo.json geometry.blob likely 64 32\n")


def serve(root, mutation=None):
    shutil.rmtree(root, ignore_errors=True)

    def put(host, path, data):
        data = data if isinstance(data, bytes) else data.encode()
        write(os.path.join(root, host, path), data)
        return f"https://{host}/{path}", sha1(data), len(data)

    def put_object(name, data):
        data = data if isinstance(data, bytes) else data.encode()
        return put(DATA, f"v1/objects/{sha1(data)}/{name}", data)

    # The Java runtime: 41 files (two batches of 40 and 1), directories and a link.
    files = {"bin": {"type": "directory"}, "lib": {"type": "directory"},
             "legal/LICENSE": {"type": "link", "target": "../lib/f00"}}
    runtime_files = {"bin/java": (launcher("fake_java.py"), True), "release": ('JAVA_VERSION="25.0.1"\n', False)}
    for n in range(39):
        runtime_files[f"lib/f{n:02d}"] = (f"runtime file {n}\n" * (n + 1), False)
    for name, (data, executable) in runtime_files.items():
        url, digest, size = put_object(name.replace("/", "_"), data)
        if mutation == "runtime-file-sha1" and name == "lib/f00":
            write(os.path.join(root, DATA, url[len("https://" + DATA + "/"):]), data.upper())
        files[name] = {"type": "file", "executable": executable,
                       "downloads": {"raw": {"url": url, "sha1": digest, "size": size}}}
    if mutation == "dotdot-runtime":
        url, digest, size = put_object("x", "x")
        files["bin/../../x"] = {"type": "file", "downloads": {"raw": {"url": url, "sha1": digest, "size": size}}}
    manifest_url, manifest_sha1, manifest_size = put(META, f"v1/packages/{'a' * 40}/manifest.json",
                                                     json.dumps({"files": files}))
    component = "java-runtime-zeta" if mutation == "runtime-component" else "java-runtime-epsilon"
    offer = [{"manifest": {"url": manifest_url, "sha1": manifest_sha1, "size": manifest_size}}]
    put(META, RUNTIME_LIST, json.dumps({"linux": {component: offer}, "windows-x64": {component: offer}}))

    server = server_jar()
    server_url, server_sha1, server_size = put_object("server.jar", server)
    if mutation == "server-sha1":
        write(os.path.join(root, DATA, server_url[len("https://" + DATA + "/"):]), server[:-1] + b"!")
    if mutation == "outside-prefix":
        server_url = put("evil.example", "server.jar", server)[0]
    client_url, client_sha1, client_size = put_object("client.jar", game_jar())
    if mutation == "client-size":
        client_size += 1
    description = {"id": "26.3", "javaVersion": {"component": component, "majorVersion": 25},
                   "downloads": {"server": {"url": server_url, "sha1": server_sha1, "size": server_size},
                                 "client": {"url": client_url, "sha1": client_sha1, "size": client_size}}}
    version_url, version_sha1, _ = put(META, "v1/packages/" + "b" * 40 + "/26.3.json", json.dumps(description))
    versions = [{"id": "26.4-snapshot-1", "url": version_url + ".missing", "sha1": "0" * 40},
                {"id": "26.3", "url": version_url, "sha1": version_sha1},
                {"id": "26.2", "url": version_url + ".old", "sha1": "0" * 40}]
    if mutation == "no-version":
        versions = [v for v in versions if v["id"] != "26.3"]
    put(META, "mc/game/version_manifest_v2.json", json.dumps({"latest": {"release": "26.3"}, "versions": versions}))


def main(argv):
    if argv[:1] == ["base"] and len(argv) == 2:
        base(argv[1])
    elif argv[:1] == ["serve"] and len(argv) in (2, 3):
        if len(argv) == 3 and argv[2] not in MUTATIONS:
            sys.exit(f"unknown mutation {argv[2]}")
        serve(argv[1], argv[2] if len(argv) == 3 else None)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
