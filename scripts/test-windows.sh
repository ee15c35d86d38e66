#!/usr/bin/env bash
# Runs the Windows build under Wine: the test programs (zarn_*_tests.exe) and the program
# itself (`zarn.exe ping`) against the scripted Python test server, which must print
# what the Linux build prints.
#   scripts/test-windows.sh [build-folder]      (default build-win; built when missing)
# Needs wine and wine64 (scripts/install-deps.sh --tests) and python3.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="${1:-build-win}"
[[ "$build" = /* ]] || build="$root/$build"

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
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  echo "== Wine prefix in $WINEPREFIX"
  wineboot --init >/dev/null 2>&1 || true
  wineserver -w
fi
# One Wine server for the whole run, started before the first program and waited for:
# left to itself, the server of the prefix stops a few seconds after its last process
# and the next program starts a new one, and a process started while that happens on a
# loaded machine can fail with "Internal error" (1359).
wineserver -k 2>/dev/null || true
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
wine cmd /c exit >/dev/null 2>&1

# Tests that start Linux programs as reference peers (python3, openssl, node,
# ImageMagick, pngcheck, date), which a Windows program cannot start, or that expect
# Linux's own texts and paths, skip themselves here and print why.
# Inside the build folder the current drive is Wine's Z:, which is the Linux root, so
# the tests' Linux paths to fixtures and programs resolve as they are.
cd "$build"
status=0
for program in zarn_*_tests.exe; do
  echo "== $program under Wine"
  timeout 1200 wine "./$program" --gtest_brief=1 || status=1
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

echo "== zarn.exe launcher: tests/tools/launcher_table.py under Wine"
for scenario in table quit kill-during-save; do
  timeout 600 python3 "$root/tests/tools/launcher_table.py" "$scenario" --zarn "$build/zarn.exe" --wine || status=1
done
exit $status
