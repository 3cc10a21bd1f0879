#!/usr/bin/env bash
# The bundles as users get them. Builds every Linux bundle twice: in the test
# build (no update file) and in a build for a test update file of its own
# (build-packages, without tests, as scripts/run.sh builds); checks their
# contents, that a refused update file stops the configure step, that
# `cmake --install` lays out what the Debian package does, and the packages
# with lintian, desktop-file-validate and appstreamcli. Then installs both
# Debian packages, starts each installed program with its menu entry's
# command under Xvfb, and removes them again, leaving nothing behind, in a
# throwaway Debian root (the fresh root of tests/fresh/lib.sh, only what the
# packages depend on), never on this machine; as a normal user the whole
# stage runs as root of a user namespace. Exits non-zero on any
# failure; 77 when the installation cannot be tried here (the rest passed).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

./scripts/install-deps.sh test
source scripts/lib.sh
source tests/fresh/lib.sh

install_skipped=""
export KLV_FRESH_CACHE=${KLV_FRESH_CACHE:-$(klv_cache_home)/fresh-root}
if [ "$(id -u)" -ne 0 ]; then
    if ! install_skipped=$(user_namespace_problem); then
        # The root is made here: mmdebstrap makes a namespace of its own.
        cached_root "$KLV_FRESH_CACHE" > /dev/null || fail "no Debian root"
        enter_user_namespace bash "$root/scripts/$(basename "$0")" "$@"
    fi
fi

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
jobs=$(nproc)
build=${KLV_BUILD_DIR:-build}
pkg_build=${KLV_PACKAGES_BUILD_DIR:-build-packages}
version=$(sed -n 's/^set (KLV_RELEASE_VERSION \([0-9.]*\))/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
suffix="$version-linux-$(uname -m)"

work=$(mktemp -d /tmp/klv-packages.XXXXXX)
# The throwaway root and the command that runs a command in it (empty:
# this machine).
R=""
in_root=()
cleanup()
{
    rm -rf "$work"
    if [ -n "$R" ]; then
        remove_root "$R" && rm -rf --one-file-system "$(dirname "$R")"
    fi
}
trap cleanup EXIT

# Names in a .tar.gz's one folder, or a .deb's paths, one a line, sorted.
tar_names() { tar tzf "$1" | sed -n 's|^[^/]*/\(..*\)$|\1|p' | sort; }
deb_paths() { dpkg-deb -c "$1" | awk '{ print $6 }' | sed 's|^\./||; s|/$||' | grep -v '^$' | sort; }
# One file of a .tar.gz or a .deb, to stdout.
tar_file() { tar xzf "$1" -O "$(basename "$1" .tar.gz)/$2"; }
deb_file() { dpkg-deb --fsys-tarfile "$1" | tar x -O "./$2"; }

echo "== The test build's bundles: no update file given"
# The window's layout too, for the installed program's window test.
cmake --build "$build" --target bundles klv_screen_layout -j"$jobs" > "$work/bundles.log" 2>&1 ||
    { cat "$work/bundles.log"; fail "bundles"; }
sample="$build/demo/KLV-R4_UP.upd"
plain="$build/packages/klv-r4-updater-$suffix.tar.gz"
[ "$(tar_names "$plain" | tr '\n' ' ')" = "70-klv-r4.rules KLVUpdateProgram README.txt klvupd libhidbridge.so " ] ||
    fail "$plain holds: $(tar_names "$plain" | tr '\n' ' ')"
deb_paths "$build/packages/klv-r4-updater_${version}_$arch.deb" | grep -q '\.upd$' &&
    fail "a package without an update file given carries one"

echo "== A test update file for real controllers (not the sample)"
sections="$work/sections"
mkdir -p "$sections"
head -c 50000 /dev/urandom > "$sections/1.bin"
head -c 7000 /dev/urandom > "$sections/3.bin"
"$build/bin/klvupd" build -o "$work/KLV-R4_UP.upd" --firmware-version 103 \
    --section 1:Y:"$sections/1.bin" --section 3:Y:"$sections/3.bin" > /dev/null
head -c 1000 "$work/KLV-R4_UP.upd" > "$work/cut.upd"

echo "== A refused update file stops the configure step with the checker's reason"
reason=$("$build/bin/klvupd" inspect "$work/cut.upd" | sed -n 's/^Error: *//p' || true) # exits 1: refused
[ -n "$reason" ] || fail "klvupd gives no reason for the cut file"
if cmake -S . -B "$work/refused" -DKLV_UPDATE_FILE="$work/cut.upd" > "$work/refused.log" 2>&1; then
    fail "configure accepted a cut update file"
fi
tr -s ' \n' ' ' < "$work/refused.log" | grep -qF "$reason" ||
    { cat "$work/refused.log"; fail "configure did not say: $reason"; }

echo "== The bundles for the test update file ($pkg_build, no tests)"
cmake -S . -B "$pkg_build" -DCMAKE_BUILD_TYPE=Release -DKLV_BUILD_TESTS=OFF \
    -DKLV_UPDATE_FILE="$work/KLV-R4_UP.upd" > "$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configure"; }
cmake --build "$pkg_build" -j"$jobs" > "$work/build.log" 2>&1 || { tail -50 "$work/build.log"; fail "build"; }
cmake --build "$pkg_build" --target bundles > "$work/bundles.log" 2>&1 || { cat "$work/bundles.log"; fail "bundles"; }
out="$pkg_build/packages"
real_tar="$out/klv-r4-updater-$suffix.tar.gz"
demo_tar="$out/klv-r4-updater-demo-$suffix.tar.gz"
real_deb="$out/klv-r4-updater_${version}_$arch.deb"
demo_deb="$out/klv-r4-updater-demo_${version}_$arch.deb"
sample="$pkg_build/demo/KLV-R4_UP.upd"

echo "== Contents"
[ "$(tar_names "$real_tar" | tr '\n' ' ')" = "70-klv-r4.rules KLV-R4_UP.upd KLVUpdateProgram README.txt klvupd libhidbridge.so " ] ||
    fail "$real_tar holds: $(tar_names "$real_tar" | tr '\n' ' ')"
[ "$(tar_names "$demo_tar" | tr '\n' ' ')" = "KLV-R4_UP.upd KLVUpdateProgram README.txt klvupd libhidbridge_sim.so " ] ||
    fail "$demo_tar holds: $(tar_names "$demo_tar" | tr '\n' ' ')"
tar_file "$real_tar" KLV-R4_UP.upd | cmp -s - "$work/KLV-R4_UP.upd" || fail "$real_tar: not the given update file"
tar_file "$demo_tar" KLV-R4_UP.upd | cmp -s - "$sample" || fail "$demo_tar: not the sample file"
tar_file "$real_tar" README.txt | grep -q "70-klv-r4.rules" || fail "$real_tar: README.txt does not tell the rule"
# The demo's klvupd, unpacked, drives the simulated controller beside it.
rm -rf "$work/demo-tar" && mkdir "$work/demo-tar" && tar xzf "$demo_tar" -C "$work/demo-tar"
listed=$("$work/demo-tar/$(basename "$demo_tar" .tar.gz)/klvupd" devices 2>&1) ||
    fail "the demo's klvupd devices: $listed"
echo "$listed" | grep -q 'KLV-R4 (simulated)' || fail "the demo's klvupd sees no simulated controller: $listed"

lib=usr/lib/klv-r4-updater
expected="usr/bin/klv-r4-updater usr/bin/klvupd $lib/KLV-R4_UP.upd $lib/KLVUpdateProgram $lib/klvupd $lib/libhidbridge.so
    usr/lib/udev/rules.d/70-klv-r4.rules usr/share/applications/org.klvr4.Updater.desktop
    usr/share/metainfo/org.klvr4.Updater.metainfo.xml usr/share/icons/hicolor/256x256/apps/org.klvr4.Updater.png"
for path in $expected; do
    deb_paths "$real_deb" | grep -qx "$path" || fail "$real_deb has no $path"
done
deb_file "$real_deb" $lib/KLV-R4_UP.upd | cmp -s - "$work/KLV-R4_UP.upd" || fail "$real_deb: not the given update file"
deb_file "$demo_deb" usr/lib/klv-r4-updater-demo/KLV-R4_UP.upd | cmp -s - "$sample" || fail "$demo_deb: not the sample file"
deb_paths "$demo_deb" | grep -qx usr/lib/klv-r4-updater-demo/libhidbridge_sim.so || fail "$demo_deb has no simulated bridge"

# A bundle for real controllers never holds the simulated bridge or the
# sample file, under any name.
for bundle in "$plain" "$real_tar" "$build/packages/klv-r4-updater_${version}_$arch.deb" "$real_deb"; do
    rm -rf "$work/unpacked" && mkdir "$work/unpacked"
    case "$bundle" in
        *.deb) dpkg-deb -x "$bundle" "$work/unpacked" ;;
        *) tar xzf "$bundle" -C "$work/unpacked" ;;
    esac
    [ -z "$(find "$work/unpacked" -name '*sim*')" ] || fail "$bundle holds a simulated bridge"
    while IFS= read -r -d '' file; do
        cmp -s "$file" "$sample" && fail "$bundle holds the sample file as ${file#"$work"/unpacked/}"
        [[ "$file" == *.so ]] && nm -D --defined-only "$file" | grep -qi simcontrol && fail "$bundle: $file is the simulated bridge"
    done < <(find "$work/unpacked" -type f -print0)
done

echo "== cmake --install lays out what the Debian package does"
DESTDIR="$work/installed" cmake --install "$pkg_build" > /dev/null
installed=$(cd "$work/installed/usr" && find . -mindepth 1 | sed 's|^\./|usr/|' | sort)
[ "$installed" = "$(deb_paths "$real_deb" | grep -vx usr)" ] ||
    fail "cmake --install differs from the package: $(diff <(echo "$installed") <(deb_paths "$real_deb" | grep -vx usr))"
[ "$(readlink "$work/installed/usr/bin/klv-r4-updater")" = ../lib/klv-r4-updater/KLVUpdateProgram ] ||
    fail "cmake --install: /usr/bin/klv-r4-updater is not the package's link"

echo "== lintian, desktop-file-validate, appstreamcli"
lintian --allow-root --fail-on error "$real_deb" "$demo_deb" || fail "lintian"
rm -rf "$work/unpacked" && mkdir "$work/unpacked"
dpkg-deb -x "$real_deb" "$work/unpacked" && dpkg-deb -x "$demo_deb" "$work/unpacked"
for desktop in "$work"/unpacked/usr/share/applications/*.desktop; do
    desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
done
for metainfo in "$work"/unpacked/usr/share/metainfo/*.xml; do
    appstreamcli validate --no-net "$metainfo" > "$work/appstream.log" || { cat "$work/appstream.log"; fail "appstreamcli $metainfo"; }
done

if [ -n "$install_skipped" ]; then
    skip_stage "installing the packages: $install_skipped"
fi
export DEBIAN_FRONTEND=noninteractive
apt=(apt-get -o DPkg::Lock::Timeout=300 -y -q)
export KLV_BUILD_DIR; KLV_BUILD_DIR=$(realpath "$build") # the emulated HID bus
debs=$work
# Never on this machine itself: as root the throwaway root is entered
# directly, as a normal user in a user namespace.
echo "== Installed in a throwaway Debian root, started from the menu, removed"
# The root sees the X sockets, this stage's temporary files (TMPDIR:
# the tests' runtime folders and traces) and the build folder (the
# emulated HID bus) where they are here; the downloads are the
# fresh-root stage's.
parent=$(mktemp -d /var/tmp/klv-packages.XXXXXX)
export TMPDIR="$parent/tmp"
mkdir -p "$TMPDIR" "$KLV_FRESH_CACHE/apt-archives"
debs=$(mktemp -d)
R=$(new_root "$(cached_root "$KLV_FRESH_CACHE")" "$parent") || fail "cannot unpack the Debian root"
mount_root "$R" "$KLV_FRESH_CACHE/apt-archives:/var/cache/apt/archives" "$TMPDIR:$TMPDIR" \
    "$KLV_BUILD_DIR:$KLV_BUILD_DIR" || fail "cannot mount /proc, /sys, /dev, $TMPDIR or the build folder in $R"
in_root=(chroot "$R" env HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
apt+=(--no-install-recommends)
# What the packages depend on is installed first, as on a machine where
# it is: what is left behind below is then the packages' own.
cp "$real_deb" "$demo_deb" "$debs/"
"${in_root[@]}" sh -c "apt-get -q update && $(printf '%q ' "${apt[@]}") install $debs/*.deb &&
    $(printf '%q ' "${apt[@]}") purge klv-r4-updater klv-r4-updater-demo" > "$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get update, install and purge in $R"; }
snapshot() { find "$R"/usr "$R"/etc "$R"/opt -xdev 2> /dev/null | sed "s|^$R/|/|" | sort; }
snapshot > "$work/before"
"${in_root[@]}" "${apt[@]}" install "$debs/$(basename "$real_deb")" "$debs/$(basename "$demo_deb")" > "$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get install"; }

cmp -s "$R/usr/lib/udev/rules.d/70-klv-r4.rules" platform/hidbridge/hidapi/70-klv-r4.rules || fail "udev rule not in place"
for id in org.klvr4.Updater org.klvr4.Updater.Demo; do
    [ -f "$R/usr/share/applications/$id.desktop" ] || fail "no desktop entry $id"
    [ -f "$R/usr/share/icons/hicolor/48x48/apps/$id.png" ] || fail "no icon $id"
done
"${in_root[@]}" klvupd inspect /usr/lib/klv-r4-updater/KLV-R4_UP.upd > /dev/null ||
    fail "klvupd in /usr/bin does not accept the installed file"
"${in_root[@]}" klvupd devices | grep -q "^Device bridge: /usr/lib/klv-r4-updater/libhidbridge.so" ||
    fail "klvupd does not use the bridge beside its real executable"
export KLV_PACKAGE_ROOT=$R
bash tests/gui/run_in_xvfb.sh tests/packages/installed_program.sh /usr/share/applications/org.klvr4.Updater.desktop real ||
    fail "the installed program"
bash tests/gui/run_in_xvfb.sh tests/packages/installed_program.sh /usr/share/applications/org.klvr4.Updater.Demo.desktop demo ||
    fail "the installed demo"

"${in_root[@]}" "${apt[@]}" purge klv-r4-updater klv-r4-updater-demo > "$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get purge"; }
snapshot > "$work/after"
# New paths that no package owns were left behind.
while read -r path; do
    "${in_root[@]}" dpkg -S "$path" > /dev/null 2>&1 || fail "left behind after removal: $path"
done < <(comm -13 "$work/before" "$work/after")
[ ! -e "$R/usr/lib/klv-r4-updater" ] && [ ! -e "$R/usr/bin/klv-r4-updater" ] || fail "the program is still installed"

echo "PASS"
