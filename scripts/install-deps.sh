#!/usr/bin/env bash
# Installs every Debian package this project needs, and only the missing ones.
# As root it runs apt-get; otherwise it prints the command to run and stops.
set -euo pipefail

packages=(
    # build
    build-essential cmake pkg-config ccache
    # JUCE from Debian (modules, CMake config and the prebuilt juceaide)
    juce-modules-source
    # JUCE's Linux GUI
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxrender-dev
    libfreetype-dev libpng-dev libjpeg-dev zlib1g-dev fontconfig-config
    # real devices
    libhidapi-dev
    # tests
    googletest libgtest-dev xvfb openbox xdotool x11-utils imagemagick python3
    # the idle benchmark's first-frame timer (X DAMAGE)
    libxdamage-dev
    # sanitizers and fuzzing
    clang libclang-rt-14-dev
    # every glibc locale, so all twelve languages can be offered
    locales-all
    # fonts for the twelve languages
    fonts-liberation fonts-noto-cjk
    # the Windows program: MinGW-w64 cross compiler, its zlib, Debian's source
    # packages of libpng and libjpeg (scripts/install-windows-deps.sh), Wine
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev
    wine wine64
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

cmd=(apt-get -o DPkg::Lock::Timeout=300 install -y --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Run as root:" >&2
    echo "  apt-get update && ${cmd[*]}" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=300 update -qq
"${cmd[@]}"
