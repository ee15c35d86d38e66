#!/usr/bin/env python3
"""Checks the include lines of src/ and tests/ against the layers in cmake/layers.txt.

A file in src/<folder>/ may include headers of its own folder and of folders on
lower layers, always by their path below src/ ("net/conn.h"), never with "..".
Operating-system headers (anything that is not a standard C++ header or a compiler
intrinsics header) belong in platform/ alone. src/main.cpp is the entry point above
every layer. An include must name its header: one through a macro cannot be checked
and is refused in src/ (tests include system libraries that name theirs so). Every C++ file counts, whatever its suffix (.h, .hpp, .cpp, .inc, ...).

A file in tests/<folder>/ may include the headers of src/ that its folder's library
may, those of the folders CMakeLists.txt names for that folder's tests
(ZARN_TEST_EXTRA_<folder>) or for a fuzzer alone (ZARN_FUZZ_EXTRA_<name>) and the
folders below those, the shared
test helpers (support/, tools/) and files beside it; tests/support/ serves every
folder and may include any.

Prints one line per broken rule, "file:line: rule", and exits 1 when there is any.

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
ANY_INCLUDE = re.compile(r'^\s*#\s*include\b\s*(.*)')
CPP_SUFFIXES = (".h", ".hh", ".hpp", ".hxx", ".c", ".cc", ".cpp", ".cxx", ".inc", ".ipp", ".inl", ".tpp")
# Folders of tests/ that are not a subsystem's tests.
TEST_HELPERS = {"support", "tools"}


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


def read_test_extras(root):
    """Folders the tests may use from above their own: {folder or fuzzer: [folders]}."""
    extras = {}
    path = os.path.join(root, "CMakeLists.txt")
    if not os.path.exists(path):
        return extras
    with open(path, encoding="utf-8") as cmake:
        for line in cmake:
            match = re.match(r"\s*set\(ZARN_(TEST|FUZZ)_EXTRA_(\w+)\s+([^)]*)\)", line)
            if match:
                extras[match.group(2)] = match.group(3).split()
    return extras


def source_files(top):
    for folder_path, folders, names in os.walk(top):
        folders[:] = sorted(f for f in folders if f not in ("node_modules", "fixtures", "fuzz_seeds"))
        for name in sorted(names):
            if name.endswith(CPP_SUFFIXES):
                yield os.path.join(folder_path, name)


def check_file(path, relative, own, allowed, layers, tests, problems):
    """own: the folder the rules are for (None: above every layer); allowed: extra folders."""
    with open(path, encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            where = f"{relative}:{number}"
            match = INCLUDE.match(line)
            if not match:
                other = ANY_INCLUDE.match(line)
                # Tests include system libraries' headers through their macros (FreeType).
                if other and not tests:
                    problems.append(f"{where}: #include {other.group(1).strip()}: sluit in met de naam van de header, "
                                    "niet met een macro (de lagen zijn dan niet te controleren)")
                continue
            kind, target = match.groups()
            if kind == "<":
                if not tests and target not in STANDARD_HEADERS and own != "platform":
                    problems.append(f"{where}: <{target}> is een systeemheader; die horen alleen in platform/")
                continue
            if ".." in target.split("/"):
                problems.append(f'{where}: "{target}": sluit in met het pad onder src/, zonder ".."')
                continue
            target_folder = target.split("/")[0]
            if target_folder == "data":
                continue  # built-in tables, generated into data/
            if tests and ("/" not in target or target_folder in TEST_HELPERS):
                continue  # a file beside it, or the shared test helpers
            if target_folder not in layers or "/" not in target:
                problems.append(f'{where}: "{target}": sluit in met het pad onder src/ ("map/bestand.h")')
                continue
            if own is None or target_folder == own or target_folder in allowed:
                continue
            # A test that links a higher folder's library may use what lies below that one.
            limit = max([layers[own]] + [layers[extra] for extra in allowed if extra in layers])
            if layers[target_folder] >= limit:
                who = f"tests/{own}" if tests else own
                problems.append(
                    f'{where}: {who} (laag {layers[own]}) mag "{target}" van {target_folder} '
                    f"(laag {layers[target_folder]}) niet insluiten: alleen de eigen map en lagere lagen"
                    + (" (of wat ZARN_TEST_EXTRA_ in CMakeLists.txt noemt)" if tests else ""))


def check(root):
    layers = read_layers(os.path.join(root, "cmake", "layers.txt"))
    extras = read_test_extras(root)
    src = os.path.join(root, "src")
    problems = []
    for path in source_files(src):
        relative = os.path.relpath(path, root).replace(os.sep, "/")
        parts = os.path.relpath(path, src).replace(os.sep, "/").split("/")
        own = parts[0] if len(parts) > 1 else None
        if own is None and parts[0] != "main.cpp":
            problems.append(f"{relative}:1: een bestand in src/ hoort in de map van zijn deelsysteem")
            continue
        if own is not None and own not in layers:
            problems.append(f"{relative}:1: map src/{own} staat niet in cmake/layers.txt")
            continue
        check_file(path, relative, own, [], layers, False, problems)
    tests = os.path.join(root, "tests")
    for path in source_files(tests) if os.path.isdir(tests) else []:
        relative = os.path.relpath(path, root).replace(os.sep, "/")
        parts = os.path.relpath(path, tests).replace(os.sep, "/").split("/")
        own = parts[0] if len(parts) > 1 else None
        if own is None or own in TEST_HELPERS or own == "peers":
            continue
        if own not in layers:
            problems.append(f"{relative}:1: map tests/{own} hoort bij geen map van src/ in cmake/layers.txt")
            continue
        name = os.path.splitext(parts[-1])[0]
        allowed = extras.get(own, []) + extras.get(name, [])
        check_file(path, relative, own, allowed, layers, True, problems)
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
