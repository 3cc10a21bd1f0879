#!/usr/bin/env bash
# Builds the MinGW-w64 libraries the Windows program needs and Debian does not
# ship for MinGW: libpng, libjpeg and hidapi (from Debian's own source
# packages) and GoogleTest (from /usr/src/googletest), into KLV_MINGW_PREFIX
# (/opt/klv-mingw as root, the user's cache folder otherwise: scripts/lib.sh),
# once per machine. zlib is Debian's libz-mingw-w64-dev. Runs
# scripts/install-deps.sh first for the packages themselves; does nothing
# when the prefix is already complete.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

./scripts/install-deps.sh
source scripts/lib.sh
source tests/fresh/lib.sh # host_apt_sources

prefix=$(klv_mingw_prefix)
stamp="$prefix/.klv-complete"
hidapi_patch="$root/scripts/patches/hidapi-windows-setupapi-list.patch"
stamp_text="libpng1.6 libjpeg-turbo hidapi googletest licences; toolchain $(md5sum < cmake/mingw-w64-x86_64.cmake | cut -c1-12); hidapi patch $(md5sum < "$hidapi_patch" | cut -c1-12)"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$stamp_text" ]; then
    exit 0
fi

mkdir -p "$prefix" 2> /dev/null || true
if [ ! -w "$prefix" ]; then
    echo "Cannot write $prefix: run as root or set KLV_MINGW_PREFIX" >&2
    exit 1
fi

# apt-get source needs deb-src entries: a private apt state beside the
# caches, with the host's Debian mirrors as deb-src, works for a normal user
# too and leaves the machine's apt as it is.
aptdir="$(klv_cache_home)/apt-sources"
mkdir -p "$aptdir/lists/partial" "$aptdir/cache/archives/partial" "$aptdir/parts"
host_apt_sources | while read -r uri suite; do echo "deb-src $uri $suite main"; done > "$aptdir/sources.list"
apt_src=(-o Dir::Etc::SourceList="$aptdir/sources.list" -o Dir::Etc::SourceParts="$aptdir/parts"
    -o Dir::State::Lists="$aptdir/lists" -o Dir::Cache="$aptdir/cache")
[ "$(id -u)" -ne 0 ] || apt_src+=(-o APT::Sandbox::User=root) # _apt cannot write there
apt-get "${apt_src[@]}" update -qq || {
    echo "apt-get update of the source lists in $aptdir failed" >&2
    exit 1
}

toolchain="$root/cmake/mingw-w64-x86_64.cmake"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$prefix"

export CCACHE_BASEDIR=$work CCACHE_NOHASHDIR=1
launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cross_build()
{
    local src="$1"
    shift
    cmake -S "$src" -B "$src/build-mingw" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKLV_MINGW_PREFIX="$prefix" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
        "${launcher[@]}" "$@" > "$src/configure.log" || { cat "$src/configure.log"; return 1; }
    cmake --build "$src/build-mingw" -j"$(nproc)" > "$src/build.log" || { tail -50 "$src/build.log"; return 1; }
    cmake --install "$src/build-mingw" > /dev/null
}

# A mirror may lack the newest source of a package (a security update): then
# the other versions apt knows, newest first.
fetch_source()
{
    local package="$1" version
    (cd "$work" && apt-get "${apt_src[@]}" source -qq --download-only "$package" > /dev/null 2>&1) && return 0
    for version in $(apt-cache "${apt_src[@]}" showsrc "$package" | sed -n 's/^Version: //p' | sort -r -V); do
        (cd "$work" && apt-get "${apt_src[@]}" source -qq --download-only "$package=$version" > /dev/null 2>&1) && return 0
    done
    echo "Could not fetch the source of $package" >&2
    return 1
}

cd "$work"
fetch_source libpng1.6
fetch_source libjpeg-turbo
fetch_source hidapi
for dsc in ./*.dsc; do
    dpkg-source -x -q "$dsc" > /dev/null
done

png_src=$(find . -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)
cross_build "$png_src" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF

jpeg_src=$(find . -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)
cross_build "$jpeg_src" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
# JUCE reads libjpeg's internals (JPEG_INTERNALS), which need jpegint.h.
# JUCE includes jpeglib.h inside a namespace of its own after <windows.h> and
# expects boolean in that namespace; jconfig.h skips its typedef once
# <windows.h> (rpcndr.h) has declared one globally, so it always declares it.
cp "$jpeg_src/jpegint.h" "$prefix/include/"
sed -i 's|^#ifndef __RPCNDR_H__.*|#if 1 /* boolean always, for JUCE (see install-windows-deps.sh) */|' \
    "$prefix/include/jconfig.h"
grep -q '^#if 1 /\* boolean always' "$prefix/include/jconfig.h" || {
    echo "jconfig.h: boolean guard not found" >&2
    exit 1
}

# hidapi's Windows backend, static, for the program's own hidbridge.dll. Its
# header marks every call dllexport on Windows, which would make the bridge
# DLL export hidapi too: a static library exports nothing.
hidapi_src=$(find . -maxdepth 1 -type d -name 'hidapi-*' | head -n 1)
# Where cfgmgr32 lacks CM_Get_Device_Interface_PropertyW (Wine 8, whose
# device interface list calls are stubs besides), the backend lists the HID
# devices through SetupAPI instead of failing to start; on Windows it is
# unchanged.
patch -s -p1 -d "$hidapi_src" < "$hidapi_patch" || {
    echo "hidapi: $hidapi_patch does not apply" >&2
    exit 1
}
sed -i 's|^\( *#define HID_API_EXPORT\) __declspec(dllexport)$|\1 /* static (see install-windows-deps.sh) */|' \
    "$hidapi_src/hidapi/hidapi.h"
grep -q 'define HID_API_EXPORT /\* static' "$hidapi_src/hidapi/hidapi.h" || {
    echo "hidapi.h: export macro not found" >&2
    exit 1
}
cross_build "$hidapi_src" -DBUILD_SHARED_LIBS=OFF -DHIDAPI_BUILD_HIDTEST=OFF

# The licences of what the Windows program links statically, for its bundles'
# notices (zlib's comes from Debian's package).
licences="$prefix/share/licenses"
mkdir -p "$licences"
keep_licence()
{
    local name="$1" src="$2" found=0 f
    shift 2
    : > "$licences/$name.txt"
    for f in "$@"; do
        [ -f "$src/$f" ] || continue
        cat "$src/$f" >> "$licences/$name.txt"
        found=1
    done
    [ $found = 1 ] || {
        echo "$name: no licence file in $src" >&2
        exit 1
    }
}
keep_licence libpng "$png_src" LICENSE
keep_licence libjpeg-turbo "$jpeg_src" LICENSE.md README.ijg
keep_licence hidapi "$hidapi_src" LICENSE.txt LICENSE-bsd.txt LICENSE-gpl3.txt LICENSE-orig.txt
keep_licence zlib /usr/share/doc/libz-mingw-w64-dev copyright

cp -r /usr/src/googletest "$work/googletest"
cross_build "$work/googletest" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF

echo "$stamp_text" > "$stamp"
echo "MinGW libraries in $prefix"
