#!/usr/bin/env bash
# Installs the Debian 12 packages this project needs, only the missing ones,
# by group:
#   run      building and running the program (scripts/run.sh)
#   test     what the tests, sanitizer and fuzz builds and the packages need
#   windows  the Windows cross build and Wine
#   all      every group (the default; scripts/test.sh)
# As root it runs apt-get. As another user it installs nothing: it names the
# missing packages with the command to install them, and exits 77 (a test
# stage that calls it is then skipped, scripts/lib.sh).
#
# JUCE: Debian's juce-modules-source depends on the headers of every JUCE
# module (GTK, WebKit, ALSA, curl, FLAC...), about 250 packages this program
# never compiles against. Its two packages are downloaded with apt-get and
# unpacked into .deps/juce without their dependencies; CMake finds JUCE there
# first (cmake/FindJuceFromDebian.cmake), also where the package is installed
# (the Windows group), so that every checkout compiles JUCE from the same
# place relative to it and ccache shares the objects (the fresh roots' run
# command with this machine's builds).
set -euo pipefail
cd "$(dirname "$0")/.."

run_packages=(
    # build
    build-essential cmake pkg-config ccache
    # JUCE's Linux GUI (the modules the program compiles: core, events,
    # graphics, gui_basics) and the prebuilt juceaide's libraries
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxrender-dev
    libfreetype-dev libpng-dev libjpeg-dev zlib1g-dev
    # JUCE finds the font folders through fontconfig's configuration, and
    # the program the first screen's font files through fontconfig; the
    # texts in Latin and Cyrillic letters are drawn with Liberation Sans
    libfontconfig-dev fontconfig-config fonts-liberation
    # real devices
    libhidapi-dev
)
test_packages=(
    googletest libgtest-dev xvfb openbox xdotool x11-utils imagemagick python3
    # the idle benchmark's first-frame timer (X DAMAGE)
    libxdamage-dev
    # sanitizers and fuzzing
    clang libclang-rt-14-dev
    # every glibc locale, so all twelve languages can be offered
    locales-all
    # the Chinese, Korean and Japanese faces, for all twelve languages
    fonts-noto-cjk
    # the fresh Debian roots that the first steps of a new user are tried in,
    # and the packages installed: made by mmdebstrap, as root or in a user
    # namespace of a normal user (its subordinate ids mapped by newuidmap)
    mmdebstrap uidmap
    # the packages: dependencies computed by dpkg-shlibdeps (with file), and
    # the checkers of the package, its desktop entry and its metainfo
    dpkg-dev file lintian desktop-file-utils appstream
    # the real-controller programs against a KLV-R4 made by the Linux
    # kernel's USB gadget and HID stack in a virtual machine
    # (scripts/test-vm.sh): QEMU, the guest's busybox and udevd; Debian's
    # kernel is downloaded and unpacked there, not installed
    qemu-system-x86 busybox-static udev
)
windows_packages=(
    # the MinGW-w64 cross compiler, its zlib, Debian's source packages of
    # libpng and libjpeg (scripts/install-windows-deps.sh), Wine; the cross
    # build's toolchain file takes JUCE from the installed package
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev
    wine wine64 juce-modules-source
    # the Windows installer, and its signing (with a certificate given; the
    # Windows tests sign with one of their own)
    nsis osslsigncode
)

groups=("${@:-all}")
packages=()
for group in "${groups[@]}"; do
    case "$group" in
        run) packages+=("${run_packages[@]}") ;;
        test) packages+=("${run_packages[@]}" "${test_packages[@]}") ;;
        windows) packages+=("${run_packages[@]}" "${windows_packages[@]}") ;;
        all) packages+=("${run_packages[@]}" "${test_packages[@]}" "${windows_packages[@]}") ;;
        *)
            echo "usage: $0 [run|test|windows|all]..." >&2
            exit 2
            ;;
    esac
done

installed()
{
    dpkg-query -W -f='${Status}' "$1" 2> /dev/null | grep -q "install ok installed"
}

missing=()
for p in "${packages[@]}"; do
    if ! installed "$p" && [[ " ${missing[*]} " != *" $p "* ]]; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    cmd=(apt-get -o DPkg::Lock::Timeout=300 install -y --no-install-recommends "${missing[@]}")
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages: ${missing[*]}. To install them, as root:" >&2
        echo "  apt-get update && ${cmd[*]}" >&2
        [ -z "${KLV_STAGE_NOTE:-}" ] || echo "missing packages: ${missing[*]}" > "$KLV_STAGE_NOTE"
        exit 77
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get -o DPkg::Lock::Timeout=300 update -qq
    "${cmd[@]}"
fi

# JUCE's modules, CMake files and juceaide, unpacked from Debian's packages:
# the installed version where the package is installed.
version=""
installed juce-modules-source && version=$(dpkg-query -W -f='${Version}' juce-modules-source)
[ -n "$version" ] || version=$(apt-cache policy juce-modules-source | awk '/Candidate:/ { print $2 }')
if [ -z "$version" ] || [ "$version" = "(none)" ]; then
    echo "juce-modules-source is not known to apt: run apt-get update" >&2
    exit 1
fi
if [ "$(cat .deps/juce/.version 2> /dev/null)" != "$version" ]; then
    rm -rf .deps/juce .deps/download
    mkdir -p .deps/download
    sandbox=()
    [ "$(id -u)" -eq 0 ] && sandbox=(-o APT::Sandbox::User=root) # _apt cannot write here
    (cd .deps/download && apt-get download -q "${sandbox[@]}" "juce-modules-source=$version" "juce-modules-source-data=$version")
    for deb in .deps/download/*.deb; do
        dpkg-deb -x "$deb" .deps/juce
    done
    rm -rf .deps/download
    echo "$version" > .deps/juce/.version
fi
