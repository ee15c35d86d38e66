#!/usr/bin/env python3
"""Checks the include lines of src/ against the layers in cmake/layers.txt.

A file in src/<folder>/ may include headers of its own folder and of folders on
lower layers, always by their path below src/ ("net/conn.h"), never with "..".
Operating-system headers (anything that is not a standard C++ header or a compiler
intrinsics header) belong in platform/ alone. src/main.cpp is the entry point above
every layer. Prints one line per broken rule, "file:line: rule", and exits 1 when
there is any.

    scripts/check_layers.py [repository folder]
"""
import os
import re
import sys

# The standard library's headers, and the compiler's own intrinsics headers.
STANDARD_HEADERS = set("""
algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine
csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque
exception execution expected filesystem format forward_list fstream functional future
initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map memory
memory_resource mutex new numbers numeric optional ostream queue random ranges ratio regex
scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept
stop_token streambuf string string_view syncstream system_error thread tuple type_traits
typeindex typeinfo unordered_map unordered_set utility valarray variant vector version
cpuid.h immintrin.h xmmintrin.h emmintrin.h pmmintrin.h tmmintrin.h smmintrin.h nmmintrin.h
wmmintrin.h arm_neon.h
""".split())

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def read_layers(path):
    layers = {}
    with open(path, encoding="utf-8") as table:
        for line in table:
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            for folder in words[1:]:
                layers[folder] = int(words[0])
    return layers


def check(root):
    layers = read_layers(os.path.join(root, "cmake", "layers.txt"))
    src = os.path.join(root, "src")
    problems = []
    for folder_path, _, names in sorted(os.walk(src)):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp", ".inc")):
                continue
            path = os.path.join(folder_path, name)
            relative = os.path.relpath(path, root).replace(os.sep, "/")
            parts = os.path.relpath(path, src).replace(os.sep, "/").split("/")
            own = parts[0] if len(parts) > 1 else None
            if own is None and name != "main.cpp":
                problems.append(f"{relative}:1: een bestand in src/ hoort in de map van zijn deelsysteem")
                continue
            if own is not None and own not in layers:
                problems.append(f"{relative}:1: map src/{own} staat niet in cmake/layers.txt")
                continue
            with open(path, encoding="utf-8", errors="replace") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    kind, target = match.groups()
                    where = f"{relative}:{number}"
                    if kind == "<":
                        if target not in STANDARD_HEADERS and own != "platform":
                            problems.append(f"{where}: <{target}> is een systeemheader; die horen alleen in platform/")
                        continue
                    if ".." in target.split("/"):
                        problems.append(f'{where}: "{target}": sluit in met het pad onder src/, zonder ".."')
                        continue
                    target_folder = target.split("/")[0]
                    if target_folder == "data":
                        continue  # built-in tables, generated into data/
                    if target_folder not in layers or "/" not in target:
                        problems.append(f'{where}: "{target}": sluit in met het pad onder src/ ("map/bestand.h")')
                        continue
                    if own is None or target_folder == own:
                        continue
                    if layers[target_folder] >= layers[own]:
                        problems.append(
                            f'{where}: {own} (laag {layers[own]}) mag "{target}" van {target_folder} '
                            f"(laag {layers[target_folder]}) niet insluiten: alleen de eigen map en lagere lagen")
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    problems = check(os.path.abspath(root))
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} overtreding(en) van de lagen (cmake/layers.txt)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
