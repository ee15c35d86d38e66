#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test:
#   1. the unit tests built with g++;
#   2. the same tests built with clang under AddressSanitizer and UBSan;
#   3. every fuzz target over its committed seeds, for a fixed number of runs;
#   4. the Windows program and its tests, cross-built with mingw-w64 and run under Wine.
# Exits non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/install-deps.sh --tests

jobs=$(nproc)
fuzz_runs=${ZARN_FUZZ_RUNS:-4000}

echo "== g++ build and tests"
# Optimised without debug information: the sanitizer build below gives the traces.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O2 -DCMAKE_CXX_COMPILER=g++ >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== clang build with ASan/UBSan, tests and fuzzers"
# -O1 keeps the sanitizer build quick to compile and still fast enough to run.
cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DZARN_SANITIZE=ON -DZARN_FUZZ=ON >/dev/null
cmake --build build-san
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-san --output-on-failure -j "$jobs"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for fuzzer in build-san/*_fuzz; do
  [[ -x "$fuzzer" ]] || continue
  name=$(basename "$fuzzer")
  seeds="tests/fuzz_seeds/$name"
  mkdir -p "$scratch/$name"
  # New inputs go to the scratch folder, never into the committed seeds.
  args=(-runs="$fuzz_runs" -seed=1 -max_len=65536 "$scratch/$name")
  [[ -d "$seeds" ]] && args+=("$seeds")
  [[ -f "tests/fuzz_seeds/$name.dict" ]] && args=(-dict="tests/fuzz_seeds/$name.dict" "${args[@]}")
  echo "-- $name"
  "$fuzzer" "${args[@]}" >"$scratch/$name.log" 2>&1 || { cat "$scratch/$name.log"; echo "$name failed"; exit 1; }
done

echo "== Windows build, its tests under Wine"
scripts/build-windows.sh
scripts/test-windows.sh
echo "== all tests passed"
