#!/usr/bin/env bash
# Cross-compiles the Windows program (zarn.exe) and the test programs of the folders
# whose code calls the operating system through platform/ or opens the window
# (zarn_<folder>_tests.exe) with mingw-w64 into build-win/ (or the folder given as the
# first argument). world/ and audio/ reach the OS only through the clock and random
# numbers, which platform/'s tests cover there; the Linux trees run their tests. hud/ too:
# its one fact from the OS is the processor's count and name, which platform/'s tests read.
# render/ and ui/ compute meshes, geometry, glyphs and layouts over fixed-width types,
# which the Linux trees test alike: of theirs only the files that reach the OS run here
# (ZARN_WINDOWS_OS_TESTS_ONLY): those that open a GL context (WGL and the GL loader's
# Windows branch), the system fonts under WINDIR, the reference runs that include a
# platform/ header. The other folders' tests reach files, paths, processes, sockets or
# the window through their own code, and all of their files run.
# Of those folders' test files, each one whose every test skips on Windows (the window
# scenarios that X11 tools drive, the tests against Linux reference programs) stays out
# of its program when CMake configures the tree (cmake/zarn_windows_skipped.cmake), and
# each program's remaining files are listed in zarn_<folder>_tests.sources for
# scripts/test-windows.sh. Everything built here runs there: the test programs, zarn.exe,
# the launcher tests' stand-in, and the window probe that the Linux platform tests drive.
#   scripts/build-windows.sh [build-folder]
# ZARN_WINDOWS_TEST_FOLDERS overrides the folders (a CMake list, "platform;net"),
# ZARN_WINDOWS_OS_TESTS_ONLY the folders trimmed to their files that reach the OS.
# -O2 rather than CMake's -O3: g++ 12 raises false array-bounds and restrict warnings
# inside libstdc++ at -O3. Asserts stay on, as in every build of the project.
# The test programs (and GoogleTest) compile at -Og: they are some half of what this
# tree compiles, while the libraries they test and zarn.exe stay as shipped. -Og inlines
# as -O1 does, so the objects stay small enough to link quickly, but leaves out most of
# -O1's other passes: cold, on a loaded machine, the tree compiled in 1,119 CPU-s instead
# of 1,363 at -O1 (the test programs' part by about a third), and what the tests check
# is the libraries' code, compiled as before. There g++ 12 takes the string of an error
# result that a test destroys for a delete of a pointer that was never allocated
# (-Wfree-nonheap-object, inside libstdc++), and a global fixture pointer that SetUp
# fills for a null `this` (-Wnonnull); the sanitizer tree checks the frees and the
# calls. Not -O0, as the sanitizer tree's tests: unoptimised,
# the net tests' objects outgrow COFF's section count (-Wa,-mbig-obj) and ld takes
# minutes to link them, far longer than the optimiser saves. (lld would link faster,
# but Debian's mingw-w64 g++ 12 ignores -fuse-ld=lld and runs its own ld; the links
# take a few seconds each.)
# Each library and each set of a test program's files compiles as one unity batch, as in
# the test command's other trees (scripts/test.sh says why).
# Needs Debian's g++-mingw-w64-x86-64-posix and the GoogleTest sources in
# /usr/src/googletest (libgtest-dev); scripts/install-deps.sh --tests installs both.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-win}"
jobs="${ZARN_JOBS:-$(nproc)}"
folders="${ZARN_WINDOWS_TEST_FOLDERS:-platform;foundation;net;gamedata;render;ui;menu;addons;singleplayer;client;launcher;cli}"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE=-O2 \
  -DZARN_GTEST_FROM_SOURCE=ON "-DZARN_TEST_FOLDERS=$folders" \
  "-DZARN_WINDOWS_OS_TESTS_ONLY=${ZARN_WINDOWS_OS_TESTS_ONLY-render;ui}" \
  "-DZARN_TEST_OPT_FLAGS=-Og;-Wno-free-nonheap-object;-Wno-nonnull" \
  -DZARN_UNITY_BATCH=0 -DZARN_TEST_UNITY_BATCH=0 "${launcher[@]}" >/dev/null
ninja -C "$build" -j "$jobs"
# The shipped program carries no symbols; the test program keeps them for stack traces.
x86_64-w64-mingw32-strip "$build/zarn.exe"
ls -l "$build"/zarn*.exe
