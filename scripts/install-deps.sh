#!/usr/bin/env bash
# Installs what building (and, with --tests, testing and benchmarking) needs on a
# Debian 12 machine. Safe to run again: it only installs what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake ninja-build g++ pkg-config curl)
packages+=(libx11-dev libxi-dev libxrandr-dev libgl-dev)  # the game window: X11, XInput2, RandR, GLX
if [[ "${1:-}" == "--tests" ]]; then
  packages+=(
    clang lld libclang-rt-14-dev          # sanitizers, libFuzzer, the second compiler
    libgtest-dev libgmock-dev libbenchmark-dev
    python3 python3-cryptography openssl   # independent references in the tests
    python3-numpy                          # the float32 references of the start-up sounds and the mixer
    libasound2 libasound2-data             # ALSA at run time (never linked) and Debian's alsa.conf, for the sound tests
    zlib1g-dev libdeflate-dev libssl-dev libpng-dev rapidjson-dev nlohmann-json3-dev  # bench references
    imagemagick pngcheck libcommons-io-java
    default-jdk-headless                   # javac and java for the stand-in of the official server
    libvorbis-dev vorbis-tools sox         # the Vorbis reference decoder and test sounds
    g++-mingw-w64-x86-64-posix wine wine64  # the Windows build, its tests run under Wine
    libxcursor1 libxfixes3 libxcomposite1 libxinerama1 libxxf86vm1  # Wine's X11 driver loads them (only recommended)
    ccache                                 # every tree compiles through it when present
    xvfb libgl1-mesa-dri xdotool x11-utils x11-apps xclip  # window tests: X server, software GL, input, xprop, clipboard
    chromium                               # the launcher page in a real browser (playwright-core drives it)
    nginx-light                            # the launcher bench serves the same page beside it
    glslang-tools                          # the interface shaders checked offline
    libfreetype-dev fonts-dejavu-core      # reference for the TrueType reader, and its faces
  )
  # The npm reference server needs node and npm; a machine whose node comes with its
  # own npm (not Debian's packaging) keeps it.
  command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)
fi

# One query for every package: a dpkg-query a package costs a second or more in all.
declare -A installed=()
while read -r name status; do
  [[ "$status" == "install ok installed" ]] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [[ -n "${installed[$p]:-}" ]] || missing+=("$p")
done
sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
apt_updated=0
if ((${#missing[@]})); then
  "${sudo_cmd[@]}" apt-get update -qq
  apt_updated=1
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The reference tools the tests start must really start: an installed package is not
# enough (an alternatives link can be missing, a wrapper can want a folder). Each is
# tried, repaired when it fails (the repair named, then a reinstall of its packages),
# and tried again; one that still fails stops the script with its name, so no test
# fails later for the machine's sake.
check_output=""
starts() {
  check_output=$("$@" 2>&1) && return 0
  return 1
}
# A reinstall alone leaves a configuration file that was deleted deleted; confmiss
# puts the package's own back (changed ones stay as they are).
reinstall() {
  ((apt_updated)) || { "${sudo_cmd[@]}" apt-get update -qq; apt_updated=1; }
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends --reinstall \
    -o Dpkg::Options::=--force-confmiss "$@" >/dev/null
}
# Debian's numpy belongs to the system's Python (another python3 on PATH may lack it)
# and loads libblas.so.3 and liblapack.so.3 through Debian's alternatives links.
repair_numpy() {
  local name
  for name in $(update-alternatives --get-selections 2>/dev/null | awk '/^lib(blas|lapack)\.so\.3/ {print $1}'); do
    "${sudo_cmd[@]}" update-alternatives --auto "$name" >/dev/null 2>&1 || true
  done
  starts /usr/bin/python3 -c 'import numpy' || reinstall python3-numpy libblas3 liblapack3
}
# Debian's chromium wrapper reads every file of /etc/chromium.d and stops without the
# folder, and also when the folder is empty (its loop then sources the bare pattern):
# the package's files come back with the reinstall.
repair_chromium() {
  [[ -d /etc/chromium.d ]] || "${sudo_cmd[@]}" mkdir -p /etc/chromium.d
  starts chromium --headless --no-sandbox --version || reinstall chromium chromium-common
}
# Xvfb once: started, a display number written when it takes clients, then stopped.
xvfb_starts() {
  local out pid
  out=$(mktemp)
  Xvfb -displayfd 3 -screen 0 64x64x24 -nolisten tcp 3>"$out" 2>/dev/null &
  pid=$!
  for _ in $(seq 100); do
    [[ -s "$out" ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  local display
  display=$(head -n1 "$out")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -f "$out"
  check_output="no display number from Xvfb"
  [[ -n "$display" ]]
}
verify_tool() {  # name, repair command, then the command that must succeed
  local name=$1 repair=$2
  shift 2
  starts "$@" && return 0
  echo "install-deps: $name start niet (${check_output:0:300}); herstellen ..."
  $repair || true
  if ! starts "$@"; then
    echo "install-deps: FOUT: $name start nog steeds niet na herstel: ${check_output:0:500}" >&2
    echo "install-deps: de tests hebben $name nodig ($*); herstel het met de hand en probeer opnieuw." >&2
    exit 1
  fi
  echo "install-deps: $name hersteld"
}
if [[ "${1:-}" == "--tests" ]]; then
  verify_tool "python3 met numpy" repair_numpy /usr/bin/python3 -c 'import numpy'
  verify_tool chromium repair_chromium chromium --headless --no-sandbox --version
  verify_tool wine "reinstall wine wine64" wine --version
  verify_tool Xvfb "reinstall xvfb" xvfb_starts
fi

# The npm reference peers live in their own folder of the test tree. npm ci unpacks some
# 800 MB into it, which a fresh clone would pay on every run: the installed tree is kept
# once per lock file and node version outside the clone, and a clone takes it as hard
# links in a second or two. npm ci replaces files rather than writing into them, so the
# kept copy stays as npm left it.
peers_from_npm() {
  local lock=tests/peers/package-lock.json
  local kept_root="${XDG_CACHE_HOME:-$HOME/.cache}/zarn-test-peers" key kept
  key=$( (cat "$lock"; node --version) | sha256sum | cut -c1-16)
  kept="$kept_root/$key"
  rm -rf tests/peers/node_modules
  if [[ -d "$kept/node_modules" ]] && cp -al "$kept/node_modules" tests/peers/node_modules 2>/dev/null; then
    return 0
  fi
  rm -rf tests/peers/node_modules
  (cd tests/peers && npm ci --no-audit --no-fund --loglevel=error)
  # Kept under a name of this run's own, then renamed whole: a run beside this one sees
  # either no copy or a complete one. Copies for other lock files go.
  local scratch="$kept_root/.new-$$"
  rm -rf "$scratch" && mkdir -p "$scratch"
  if cp -al tests/peers/node_modules "$scratch/node_modules" 2>/dev/null && mv -T "$scratch" "$kept" 2>/dev/null; then
    find "$kept_root" -mindepth 1 -maxdepth 1 ! -name "$key" ! -name '.new-*' -exec rm -rf {} +
  fi
  rm -rf "$scratch"
}
if [[ "${1:-}" == "--tests" && -f tests/peers/package.json ]]; then
  if [[ ! -d tests/peers/node_modules ]] || [[ tests/peers/package-lock.json -nt tests/peers/node_modules ]]; then
    peers_from_npm
  fi
fi
