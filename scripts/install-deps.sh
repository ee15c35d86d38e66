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
    zlib1g-dev libssl-dev libpng-dev rapidjson-dev nlohmann-json3-dev  # bench references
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

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The npm reference peers live in their own folder of the test tree.
if [[ "${1:-}" == "--tests" && -f tests/peers/package.json ]]; then
  if [[ ! -d tests/peers/node_modules ]] || [[ tests/peers/package-lock.json -nt tests/peers/node_modules ]]; then
    (cd tests/peers && npm ci --no-audit --no-fund --loglevel=error)
  fi
fi
