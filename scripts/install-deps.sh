#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and only those that are missing.
# Uses sudo when not run as root.
set -euo pipefail

# What the build and tests use today; the sound, movie and network services add their libraries when
# they arrive. zenity is the desktop file chooser the editor asks for level files.
packages=(
    build-essential cmake pkg-config clang libclang-rt-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libsdl2-dev
    libenet-dev zlib1g-dev
    libfluidsynth-dev fluid-soundfont-gm libsndfile1-dev
    libavformat-dev libavcodec-dev libswscale-dev libswresample-dev
    xvfb xauth
    zenity
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    sudo=()
else
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q || true
"${sudo[@]}" apt-get install -y -q "${missing[@]}"
