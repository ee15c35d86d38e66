#!/usr/bin/env bash
# Runs the Windows build under Wine: the test programs (zarn_*_tests.exe) and the program
# itself (`zarn.exe ping`) against the scripted Python test server, which must print
# what the Linux build prints. The tests that open a window or an OpenGL context run
# afterwards on an Xvfb display of this script's own (Wine's WGL on Mesa's llvmpipe),
# where a context that cannot be made fails instead of skipping; last, the Linux
# platform test program plays the window input table into the Windows window probe.
#   scripts/test-windows.sh [build-folder]      (default build-win; built when missing)
# ZARN_LINUX_BUILD names the Linux tree whose zarn_platform_tests drives the probe
# (default build; configured for the platform tests and built when it lacks them).
# Needs wine and wine64, xvfb, xdotool, x11-utils and python3 (scripts/install-deps.sh --tests).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="${1:-build-win}"
[[ "$build" = /* ]] || build="$root/$build"
linux="${ZARN_LINUX_BUILD:-build}"
[[ "$linux" = /* ]] || linux="$root/$linux"

if [[ ! -f "$build/zarn.exe" ]] || ! compgen -G "$build/zarn_*_tests.exe" >/dev/null; then
  scripts/build-windows.sh "$build"
fi

# A prefix of our own under the build folder, quiet, without the .NET and HTML
# installers that a new prefix would otherwise offer. No display: a message box fails
# at once instead of waiting for a click that never comes.
export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
# Booting a new prefix takes Wine some twenty seconds; a booted one is kept per Wine
# version outside the tree, and a new build folder copies it (a second or a few).
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  echo "== Wine prefix in $WINEPREFIX"
  kept_prefix="${XDG_CACHE_HOME:-$HOME/.cache}/zarn-wine-prefix/$(wine --version 2>/dev/null | tr -c 'A-Za-z0-9.\n-' _)"
  rm -rf "$WINEPREFIX"
  if [[ -f "$kept_prefix/system.reg" ]] && cp -a "$kept_prefix" "$WINEPREFIX" 2>/dev/null; then
    echo "(a copy of $kept_prefix)"
  else
    rm -rf "$WINEPREFIX"
    wineboot --init >/dev/null 2>&1 || true
    wineserver -w
    # Kept under a name of this run's own, then renamed whole: a run beside this one sees
    # either no copy or a complete one.
    if [[ -f "$WINEPREFIX/system.reg" ]]; then
      mkdir -p "$(dirname "$kept_prefix")"
      scratch_prefix="$kept_prefix.new-$$"
      rm -rf "$scratch_prefix"
      cp -a "$WINEPREFIX" "$scratch_prefix" 2>/dev/null && mv -T "$scratch_prefix" "$kept_prefix" 2>/dev/null || true
      rm -rf "$scratch_prefix"
    fi
  fi
fi
# One Wine server for the whole run, started before the first program and waited for:
# left to itself, the server of the prefix stops a few seconds after its last process
# and the next program starts a new one, and a process started while that happens on a
# loaded machine can fail with "Internal error" (1359).
# The first program of a new server also starts the prefix's desktop process, which keeps
# the display it was started with: the display phase below starts a server of its own.
start_wine_server() {
  wineserver -k 2>/dev/null || true
  wineserver -w
  wineserver -p
  # A crashing test program must end, not wait on Wine's crash dialog where a display
  # can show it; the setting is also the first program, which starts the desktop.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
}
xvfb_pid=""
stop_all() {
  wineserver -k 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
}
trap stop_all EXIT
start_wine_server

# The suites of a folder's tests that need a display: those in the files that open a
# window or a GL context, as a GoogleTest filter (empty when there are none). Only the
# files that the program holds count: the build leaves out those whose tests all skip
# on Windows and lists the rest in zarn_<folder>_tests.sources.
display_filter() {
  local files sources=("$root/tests/$1"/*_test.cpp)
  if [[ -f "$build/zarn_$1_tests.sources" ]]; then mapfile -t sources <"$build/zarn_$1_tests.sources"; fi
  files=$(grep -lE 'ZARN_GL_TEST_CONTEXT|ZARN_SKIP_WITHOUT_DISPLAY|gl_test_context_open' \
    "${sources[@]}" 2>/dev/null || true)
  [[ -z "$files" ]] && return 0
  # shellcheck disable=SC2086
  grep -hoE '^TEST(_F|_P)?\([A-Za-z0-9_]+' $files | sed -E 's/.*\(//' | sort -u |
    sed -E 's|(.*)|\1.*:*/\1.*|' | paste -sd: -
}
folder_of() {
  local name="${1#zarn_}"
  echo "${name%_tests.exe}"
}

# Tests that start Linux programs as reference peers (python3, openssl, node,
# ImageMagick, pngcheck, date), which a Windows program cannot start, or that expect
# Linux's own texts and paths, skip themselves here and print why.
# Inside the build folder the current drive is Wine's Z:, which is the Linux root, so
# the tests' Linux paths to fixtures and programs resolve as they are.
cd "$build"
status=0
# The programs run side by side in the one Wine server, as many at a time as there are
# cores; each one's output is shown whole once all have ended.
jobs="${ZARN_JOBS:-$(nproc)}"
logs="$build/wine-logs"
rm -rf "$logs" && mkdir -p "$logs"
# start_logged NAME COMMAND...: runs the command in the background once fewer than $jobs
# run, its output in $logs/NAME.txt, its exit code and its seconds beside it.
start_logged() {
  while (( $(jobs -rp | wc -l) >= jobs )); do wait -n || true; done
  logged "$@" &
}
logged() {
  local name=$1 started=$SECONDS code=0
  shift
  "$@" >"$logs/$name.txt" 2>&1 || code=$?
  echo "$code" >"$logs/$name.code"
  echo $((SECONDS - started)) >"$logs/$name.seconds"
}
logged_seconds() { cat "$logs/$1.seconds" 2>/dev/null || echo ?; }
logged_code() { cat "$logs/$1.code" 2>/dev/null || echo 1; }
# A test program that has not ended after this long waits for something that will not
# come: a passing one takes seconds (the slowest some twenty on a loaded machine). The
# bound leaves room in CI's time for a hang in each of the two phases below and the
# failure lines that name them. Wine ends a program on the TERM; the KILL is for a
# program that does not.
program_limit=600
bounded() { timeout -k 30 "$program_limit" "$@"; }
ran_out_of_time() { [[ $1 == 124 || $1 == 137 ]]; }
# The failure line of a test program: one stopped at the bound names that and its last
# output, since a hang leaves no failed test behind to name.
report_failure() {
  local what=$1 code=$2 log=$3
  if ran_out_of_time "$code"; then
    echo "$what under Wine: FAILED: did not end within $program_limit s; its last output: $(grep -v '^[[:space:]]*$' "$log" | tail -n1)"
  else
    echo "$what under Wine: FAILED (exit code $code)"
  fi
}
headless() {
  local filter
  filter=$(display_filter "$(folder_of "$1")")
  bounded wine "./$1" --gtest_brief=1 ${filter:+"--gtest_filter=-$filter"}
}
programs=(zarn_*_tests.exe)
for program in "${programs[@]}"; do
  start_logged "$program" headless "$program"
done
wait
# The names of the tests a GoogleTest log reports as failed, as one filter (empty when
# it names none, as after a crash).
failed_filter() {
  sed -nE 's/^\[  FAILED  \] ([A-Za-z0-9_/]+\.[A-Za-z0-9_/]+).*/\1/p' "$1" | sort -u | paste -sd: -
}
# The Linux trees give a failing test a second try (ctest --repeat until-pass:2); a
# program here gets the same: its failed tests run once more alone, and only a test
# that fails both times fails the run. A program that ended otherwise than with failed
# tests (GoogleTest's exit code 1) fails at once, even when it named a failed test
# first: a crash, or a hang stopped at the bound, is no failed test to try again.
second_try() {
  local program=$1 log=$2 code=$3 failed
  [[ $code == 1 ]] || return 1
  failed=$(failed_filter "$log")
  [[ -z "$failed" ]] && return 1
  echo "-- $program: a second try for $failed"
  bounded wine "./$program" --gtest_brief=1 "--gtest_filter=$failed" >"$log.again" 2>&1
  local again=$?
  cat "$log.again"
  ran_out_of_time "$again" && echo "-- $program: the second try did not end within $program_limit s"
  return $again
}
for program in "${programs[@]}"; do
  echo "== $program under Wine ($(logged_seconds "$program") s)"
  cat "$logs/$program.txt"
  code=$(logged_code "$program")
  if [[ "$code" != 0 ]] && ! second_try "$program" "$logs/$program.txt" "$code"; then
    report_failure "$program" "$code" "$logs/$program.txt"
    status=1
  fi
done

echo "== zarn.exe ping against tests/tools/test_server.py"
server_out="$build/wine-ping-server.txt"
python3 "$root/tests/tools/test_server.py" status --connections 1 --seconds 60 >"$server_out" &
server_pid=$!
port=""
for _ in $(seq 100); do
  port=$(head -n1 "$server_out" 2>/dev/null || true)
  [[ -n "$port" ]] && break
  sleep 0.1
done
if [[ -z "$port" ]]; then
  echo "the test server did not start"
  kill "$server_pid" 2>/dev/null || true
  exit 1
fi
set +e
wine ./zarn.exe ping "127.0.0.1:$port" >"$build/wine-ping-out.txt" 2>"$build/wine-ping-err.txt"
code=$?
set -e
wait "$server_pid" || true
# The latency is the one figure that differs between runs.
actual=$(sed -E 's/^(  Ping      )[0-9]+ ms$/\1N ms/' "$build/wine-ping-out.txt")
expected="Verbinden met 127.0.0.1:$port ...

  Server    Zarn testserver
  Versie    26.3 (protocol 777)
  Spelers   3 / 20
  Ping      N ms"
if [[ $code -eq 0 && "$actual" == "$expected" && ! -s "$build/wine-ping-err.txt" ]]; then
  echo "zarn.exe ping: OK"
else
  echo "zarn.exe ping: FAILED (exit code $code)"
  echo "--- standard output"; cat "$build/wine-ping-out.txt"
  echo "--- standard error"; cat "$build/wine-ping-err.txt"
  status=1
fi

# The launcher table's scenarios and the installer table run side by side, as many at a
# time as the programs above: each has a scratch folder of its own (its home, its lock,
# its browser log), and each launcher listens on a port the system picks. Each one's
# output is shown whole once all have ended; one that fails gets a second try alone, as
# a failed test does, and only a failure that repeats fails the run.
echo "== zarn.exe launcher and installer: tests/tools/launcher_table.py and installer_table.py under Wine"
tables=(table quit kill-during-save stale-port idle-connections three-starts hardware installer)
table_once() {
  if [[ $1 == installer ]]; then
    timeout 600 python3 "$root/tests/tools/installer_table.py" wine --zarn "$build/zarn.exe"
  else
    timeout 600 python3 "$root/tests/tools/launcher_table.py" "$1" --zarn "$build/zarn.exe" --wine
  fi
}
for name in "${tables[@]}"; do
  start_logged "table-$name" table_once "$name"
done
wait
for name in "${tables[@]}"; do
  echo "-- $name ($(logged_seconds "table-$name") s)"
  cat "$logs/table-$name.txt"
  if [[ "$(logged_code "table-$name")" != 0 ]]; then
    echo "-- $name: a second try alone"
    table_once "$name" || status=1
  fi
done

echo "== Xvfb for the window and OpenGL tests"
# -displayfd: the server picks a free display and writes its number once it accepts
# clients, so parallel runs never race for one number.
display_file="$build/xvfb-display.txt"
rm -f "$display_file"
# Started from a subshell, so that it is no job of this script: the display's programs
# below are counted and waited for as this script's jobs.
xvfb_pid=$(Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$display_file" >/dev/null 2>&1 &
  echo $!)
for _ in $(seq 200); do
  [[ -s "$display_file" ]] && break
  sleep 0.05
done
if [[ ! -s "$display_file" ]]; then
  echo "Xvfb did not start"
  exit 1
fi
export DISPLAY=":$(head -n1 "$display_file")"
start_wine_server
export ZARN_GL_REQUIRED=1
# The display's programs run side by side too, each with its output shown whole.
display_programs=()
for program in "${programs[@]}"; do
  filter=$(display_filter "$(folder_of "$program")")
  [[ -z "$filter" ]] && continue
  display_programs+=("$program")
  start_logged "$program.display" bounded wine "./$program" --gtest_brief=1 "--gtest_filter=$filter"
done
wait
for program in "${display_programs[@]}"; do
  echo "== $program, window and OpenGL tests, under Wine on $DISPLAY ($(logged_seconds "$program.display") s)"
  display_log="$logs/$program.display.txt"
  cat "$display_log"
  code=$(logged_code "$program.display")
  if [[ "$code" != 0 ]] && ! second_try "$program" "$display_log" "$code"; then
    report_failure "$program, window and OpenGL tests," "$code" "$display_log"
    status=1
  fi
done
unset ZARN_GL_REQUIRED

# The Linux test program drives: xdotool and the X tools are Linux programs, which a
# Windows program cannot start.
echo "== the window input table against zarn_window_probe.exe"
if [[ ! -f "$linux/build.ninja" ]]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$root" -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O2 \
    -DZARN_TEST_FOLDERS=platform "${launcher[@]}" >/dev/null
fi
if ! cmake --build "$linux" --target zarn_platform_tests -j "${ZARN_JOBS:-$(nproc)}" >"$build/linux-build.txt" 2>&1; then
  cat "$build/linux-build.txt"
  echo "the Linux platform tests in $linux did not build (ZARN_LINUX_BUILD names another tree)"
  exit 1
fi
table_out="$build/wine-input-table.txt"
set +e
ZARN_WINDOW_PROBE_WINE="$build/zarn_window_probe.exe" timeout 600 "$linux/zarn_platform_tests" \
  --gtest_filter=WindowInput.WindowsProgramUnderWineMatchesTheTable >"$table_out" 2>&1
code=$?
set -e
# A skip here means a missing tool, which this script promises is there.
if [[ $code -eq 0 ]] && ! grep -q '^\[  SKIPPED \]' "$table_out"; then
  echo "window input table under Wine: OK"
else
  cat "$table_out"
  echo "window input table under Wine: FAILED"
  status=1
fi

# The Linux client tests drive zarn.exe the same way: its start-up jingle through
# waveOut, which Wine hands to ALSA (the file plugin over null records it), against the
# Linux program's WAV capture, byte for byte in the frames that sound; and the
# title menu with dxgi=true, whose log names DXGI or the OpenGL fallback (Wine's Mesa
# has no WGL_NV_DX_interop, so the fallback here) while its frames reach the window.
echo "== zarn.exe: the start-up jingle through waveOut, and dxgi=true"
# The shipped-like tree builds no client tests; the sanitizer tree of the test command does.
jingle_tree="$linux"
if ! grep -q '^build zarn_client_tests[ :]' "$jingle_tree/build.ninja" 2>/dev/null && [[ -f "$root/build-san/build.ninja" ]]; then
  jingle_tree="$root/build-san"
fi
if grep -q '^build zarn_client_tests[ :]' "$jingle_tree/build.ninja" 2>/dev/null; then
  if ! cmake --build "$jingle_tree" --target zarn_client_tests -j "${ZARN_JOBS:-$(nproc)}" >"$build/linux-build.txt" 2>&1; then
    cat "$build/linux-build.txt"
    echo "the Linux client tests in $jingle_tree did not build"
    exit 1
  fi
  jingle_out="$build/wine-jingle.txt"
  set +e
  # Wine's own process-long allocations are not ours: no leak report for this one run.
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 ZARN_GAME_WINE="$build/zarn.exe" timeout 600 "$jingle_tree/zarn_client_tests" \
    --gtest_filter=GameAudioWindow.TheWindowsProgramUnderWinePlaysTheSameBytes:DxgiWindow.TheWindowsProgramUnderWineSaysHowItPresentsAndFramesShow \
    >"$jingle_out" 2>&1
  code=$?
  set -e
  if [[ $code -eq 0 ]] && ! grep -q '^\[  SKIPPED \]' "$jingle_out"; then
    echo "jingle through waveOut and dxgi=true under Wine: OK"
  else
    cat "$jingle_out"
    echo "jingle through waveOut and dxgi=true under Wine: FAILED"
    status=1
  fi
else
  echo "skipped: neither $linux nor build-san builds the client tests"
fi
exit $status
