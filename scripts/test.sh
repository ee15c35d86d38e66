#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test:
#   1. the layer check of src/ and tests/ with its own test, and every generator's
#      --check against the game data (a stale committed table fails here);
#   2. one clang tree with AddressSanitizer and UBSan: every library, every unit-test
#      program (one per folder) and the one libFuzzer program that holds every fuzz
#      target; the tests run, then each target over its committed seeds for a fixed
#      number of runs;
#   3. one g++ tree, optimised as the program ships: the program, a link check of each
#      library on its own dependencies, and the tests of the folders whose code the
#      optimiser and the platform change most: platform, foundation (the codecs' SIMD
#      paths and their checksums, which the fuzz-mode sanitizer tree skips), audio (the
#      decoder's float arithmetic) and cli (the program end to end); the sanitizer tree
#      runs them all;
#   4. the Windows program and the tests of the folders that call the operating system
#      or open the window, cross-built with mingw-w64 and run under Wine.
# Each library and test program is compiled once per tree, in unity batches; ccache is
# used when present. The g++ and Windows trees compile in the background, at a lower
# priority, while the sanitizer tree's tests and the fuzzers run (those often wait on
# programs, servers and displays and leave cores idle); their tests run after the fuzzers,
# in the order above.
# Exits non-zero on any failure. ZARN_FUZZ_RUNS sets the runs per fuzzer (default 4000),
# ZARN_JOBS the parallel compiles and tests (default: the cores this process may use).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/install-deps.sh --tests

jobs=${ZARN_JOBS:-$(nproc)}
export ZARN_JOBS=$jobs
fuzz_runs=${ZARN_FUZZ_RUNS:-4000}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Paths below the tree hash alike in every clone, so a fresh clone reuses the cache.
  export CCACHE_BASEDIR="$root"
  # The sanitizer tree's line tables name the build folder; the tree maps the checkout's
  # path away (CMakeLists.txt), so the folder need not be hashed either.
  export CCACHE_NOHASHDIR=true
  # The test programs use precompiled headers, which ccache caches only when told to.
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
fi
# A tree built once from clean compiles fastest in big unity batches: the headers are
# parsed, and GoogleTest's and the folder's inline code generated and optimised, once per
# batch, and with few cores there is no parallelism to lose. Here each library and each
# set of a test program's files (cmake/zarn_test_unity.cmake) is ONE batch (size 0):
# client/'s library and its tests each took about 45 % less CPU as one batch than as the
# three batches of 32 they were, the inline code of their shared headers being
# generated once instead of three times; a precompiled header would only spare the
# parsing, a fifth of a batch. The largest batch (client/'s tests) then needs some
# 4 GB at -O0 with the sanitizers. A developer's tree keeps the small default batches,
# which rebuild less after an edit.
unity=(-DZARN_UNITY_BATCH=0 -DZARN_TEST_UNITY_BATCH=0)
phase_start=$SECONDS
phase() {
  echo "   ($(( SECONDS - phase_start )) s)"
  phase_start=$SECONDS
  echo "== $1"
}

echo "== layer check, generated tables"
python3 scripts/check_layers.py
python3 tests/tools/check_layers_test.py
python3 scripts/check_generated.py

phase "clang build with ASan/UBSan: libraries, unit tests, fuzzers"
# -O1 keeps the sanitizer build quick to compile and still fast enough to run; lld
# links its test programs and the fuzz program several times faster than ld.
# The test programs compile at -O0: the optimiser spent half of their compile time,
# while their run time is mostly the libraries' (still -O1), the window tests' Xvfb and
# the programs they start; the tests run about a tenth longer, which the shorter build
# more than pays for. The programs link without PIE: a sanitized program's start-up
# then has no relocations of its own to apply, and ctest starts some six hundred.
cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DZARN_SANITIZE=ON -DZARN_FUZZ=ON \
  -DZARN_TEST_OPT_FLAGS=-O0 "-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -no-pie" "${unity[@]}" \
  "${launcher[@]}" >/dev/null
cmake --build build-san -j "$jobs"
# The g++ and Windows trees need nothing of the sanitizer tree: they compile in one chain
# in the background (two compiles at a time, as the foreground's; the g++ tree first,
# whose tests come first), at the lowest priority, so that the tests below get the cores
# whenever they want them and the compiles take what the tests leave idle. The chain runs
# in a process group of its own, which the exit ends if the run stops early, but in this
# session: the kernel gives a new session (setsid) an equal share of the cores whatever
# its nice value, which slowed the tests by half. It is no job of this shell, so the job
# pools below count only their own.
background="$(mktemp -d)"
background_pgid=""
cleanup() {
  [[ -n "$background_pgid" ]] && kill -- "-$background_pgid" 2>/dev/null || true
  rm -rf "$background" "${scratch:-}"
}
trap cleanup EXIT
background_pgid=$(
  set -m
  nice -n 19 bash -c '
    set -euo pipefail
    build_step() {
      local name=$1 started=$SECONDS code=0
      shift
      "$@" >"$0/$name.log" 2>&1 || code=$?
      echo "$((SECONDS - started)) s" >"$0/$name.seconds"
      echo "$code" >"$0/$name.code"
      return "$code"
    }
    gxx() {
      cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O2 -DCMAKE_CXX_COMPILER=g++ \
        "-DZARN_TEST_FOLDERS=platform;foundation;audio;cli" "-DZARN_TEST_OPT_FLAGS=-Og;-Wno-free-nonheap-object" \
        "$@" >/dev/null
      cmake --build build -j "$ZARN_JOBS"
    }
    build_step gxx gxx "${@:1}" && build_step windows scripts/build-windows.sh
  ' "$background" "${unity[@]}" "${launcher[@]}" </dev/null >/dev/null 2>&1 &
  echo $!
)
# await NAME: waits for a step of the background chain, shows its output, fails the run
# when it failed.
await() {
  while [[ ! -f "$background/$1.code" ]]; do
    state=$(ps -o stat= -p "$background_pgid" 2>/dev/null || true)
    if [[ -z "$state" || "$state" == Z* ]] && [[ ! -f "$background/$1.code" ]]; then
      echo "the background builds ended before $1"
      exit 1
    fi
    sleep 1
  done
  cat "$background/$1.log"
  echo "   (built in the background in $(cat "$background/$1.seconds"))"
  [[ "$(cat "$background/$1.code")" == 0 ]] || { echo "$1 build failed"; exit 1; }
}

phase "unit tests under ASan/UBSan"
# The tests start python3 some hundreds of times. Where python3 on PATH is a version
# manager's shim (pyenv's is a shell script that looks for the version each time), a
# start took a second or two instead of a tenth: the interpreter's own folder goes
# first on PATH, so the tests start the same interpreter directly.
if python=$(python3 -c 'import os, sys; print(os.path.realpath(sys.executable))' 2>/dev/null) &&
  [[ "$(realpath "$(command -v python3)")" != "$python" ]]; then
  export PATH="$(dirname "$python"):$PATH"
fi
# llvmpipe, the software OpenGL the window tests draw with, starts a drawing thread for
# every core of the machine in each game it renders for, whatever cores this run may
# use; the tests already run side by side on every core, and the threads' hand-offs cost
# the window tests a fifteenth of their CPU time. Drawn on the game's own thread, every
# pixel comes out the same. The Wine phase below draws through the same llvmpipe.
export LP_NUM_THREADS=0
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The window tests load X11 and Mesa, whose process-long allocations are not ours.
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan_gl.supp"
# A test that fails is run once more and its first failure stays in the log: a
# failure that repeats fails the run, one that does not is still shown for repair.
ctest --test-dir build-san --output-on-failure -j "$jobs" --repeat until-pass:2

phase "fuzzers over their seeds ($fuzz_runs runs each)"
scratch=$(mktemp -d)
# build-san/<name>_fuzz is a link to the one fuzz program, which runs the target it
# was started as.
run_fuzzer() {
  local fuzzer=$1 name target seeds args
  name=$(basename "$fuzzer")
  # Seeds and dictionary live beside the fuzz target, in its folder of tests/.
  target=$(ls tests/*/"$name.cpp")
  seeds="$(dirname "$target")/fuzz_seeds/$name"
  mkdir -p "$scratch/$name"
  # New inputs go to the scratch folder, never into the committed seeds. No NEW_FUNC
  # lines: libFuzzer names each newly reached function through llvm-symbolizer, which
  # reads the line tables of the whole fuzz program in every fuzzer; that cost the
  # phase about a sixth of its CPU time and shows nothing a failure needs (a crash's
  # trace is symbolized as before).
  args=(-runs="$fuzz_runs" -seed=1 -max_len=65536 -print_funcs=0 "$scratch/$name")
  [[ -d "$seeds" ]] && args+=("$seeds")
  [[ -f "$seeds.dict" ]] && args=(-dict="$seeds.dict" "${args[@]}")
  if "$fuzzer" "${args[@]}" >"$scratch/$name.log" 2>&1; then echo 0; else echo $?; fi >"$scratch/$name.code"
}
# The fuzzers run side by side, as many at a time as there are cores: each is one
# process with its own fixed seed, so the runs are the same as one after another.
# Most take a second or a few; the slowest, named here from a run on two cores (the
# game thread's drain some hundred seconds, the rest ten to forty), start first, so
# that none of them runs alone at the end while the other cores wait.
slow_fuzzers=(game_drain nbt boot_items mesh_section recipe_book session_forward model_json
  container worldmap_region minimap_tile chunk_decode)
ordered=()
for name in "${slow_fuzzers[@]}"; do
  if [[ -x "build-san/${name}_fuzz" ]]; then ordered+=("build-san/${name}_fuzz"); fi
done
for fuzzer in build-san/*_fuzz; do
  if [[ " ${ordered[*]} " != *" $fuzzer "* ]]; then ordered+=("$fuzzer"); fi
done
fuzzers=()
for fuzzer in "${ordered[@]}"; do
  [[ -x "$fuzzer" ]] || continue
  fuzzers+=("$fuzzer")
  while (( $(jobs -rp | wc -l) >= jobs )); do wait -n || true; done
  run_fuzzer "$fuzzer" &
done
wait
fuzz_failed=0
for fuzzer in "${fuzzers[@]}"; do
  name=$(basename "$fuzzer")
  echo "-- $name"
  if [[ "$(cat "$scratch/$name.code" 2>/dev/null)" != 0 ]]; then
    cat "$scratch/$name.log"
    echo "$name failed"
    fuzz_failed=1
  fi
done
(( fuzz_failed == 0 )) || exit 1
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

phase "g++ build: the program, the link checks, the tests of platform, foundation, audio and cli"
# Optimised without debug information: the sanitizer build above gives the traces.
# The libraries and the program compile as they ship; the test programs, whose own code
# only drives them, at -Og: it inlines as -O1 does but leaves out most of -O1's other
# passes, and their batches compiled in about two thirds of -O1's CPU time (92 s took
# 64), while what the tests check is the libraries' code, compiled as before. Without
# -Wfree-nonheap-object, as in the Windows tree (scripts/build-windows.sh says why, and
# why not -O0). Configured and built in the background chain above.
await gxx
ctest --test-dir build --output-on-failure -j "$jobs" --repeat until-pass:2

phase "Windows build, its tests under Wine"
await windows
scripts/test-windows.sh
phase "done"
echo "== all tests passed"
