#!/usr/bin/env bash
# A new user's first steps, each on a fresh minimal Debian 12
# (`mmdebstrap --variant=minbase bookworm`, from the mirrors this machine's
# apt uses), so that nothing installed here by hand can hide a missing step:
#
#   run command   this checkout in a fresh root, `./scripts/run.sh` there as
#                 root: it installs, builds and opens the demo's window
#   packages      `apt-get install ./klv-r4-updater_*.deb` (and the demo's)
#                 in a fresh root each, only what the package pulls in; started
#                 with its menu entry's command; purged, leaving nothing
#   folders       the portable .tar.gz folders (demo, then real) with what
#                 their README.txt says to install, started from the folder
#
# Every window must show the language screen with its texts, on an Xvfb of
# this machine (tests/gui/run_in_xvfb.sh; the root sees its X socket folder).
# Every step has a time limit; a failure names the step, its log and a
# screenshot. Exits non-zero on any failure.
#
# Runs as root (chroot, mount) or as a normal user, then as root of a user
# namespace with the user's subordinate ids (tests/fresh/lib.sh); skipped
# (exit 77) where neither is possible.
#
# KLV_FRESH_STEPS picks steps (default "run packages folders");
# KLV_FRESH_CCACHE=0 builds without this machine's ccache folder.
#
# The root is made once (mmdebstrap) and kept as a tarball in KLV_FRESH_CACHE
# (/var/cache/klv-r4-updater/fresh-root as root, the user's cache folder
# otherwise: scripts/lib.sh); each step unpacks a pristine copy.
# Downloaded packages are kept there too, and the roots' builds share this
# machine's ccache folder: the run command in the root always builds in the
# same folder, so a later run takes the compiled objects from the cache.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$(pwd)

./scripts/install-deps.sh test
source scripts/lib.sh
source tests/fresh/lib.sh

git -C "$tree" rev-parse --git-dir > /dev/null 2>&1 || fail "not a git checkout: the tree to copy is what git knows"
export KLV_FRESH_CACHE=${KLV_FRESH_CACHE:-$(klv_cache_home)/fresh-root}

# --build-only: the root alone, made ahead of the steps (scripts/test.sh).
if [ "${1:-}" = --build-only ]; then
    if [ "$(id -u)" -ne 0 ]; then ! why=$(user_namespace_problem) || skip_stage "$why"; fi
    cached_root "$KLV_FRESH_CACHE" > /dev/null || fail "no root: see the messages above"
    exit 0
fi

# As a normal user, the root is made here (mmdebstrap makes a namespace of
# its own) and the steps run in a user namespace.
if [ "$(id -u)" -ne 0 ]; then
    ! why=$(user_namespace_problem) || skip_stage "$why"
    start=$SECONDS
    stamp_before=$(stat -c %Y "$KLV_FRESH_CACHE/$FRESH_SUITE-$FRESH_VARIANT.tar.gz.stamp" 2> /dev/null || echo none)
    cached_root "$KLV_FRESH_CACHE" > /dev/null || fail "no root: see the messages above"
    if [ "$(stat -c %Y "$KLV_FRESH_CACHE/$FRESH_SUITE-$FRESH_VARIANT.tar.gz.stamp")" != "$stamp_before" ]; then
        export KLV_FRESH_ROOT_MADE=$((SECONDS - start))
    fi
    enter_user_namespace bash "$tree/scripts/$(basename "$0")" "$@"
fi

export CCACHE_BASEDIR="$tree" CCACHE_NOHASHDIR=1 # the bundles' build on this machine
steps=" ${KLV_FRESH_STEPS:-run packages folders} "
cache=$KLV_FRESH_CACHE
build=${KLV_BUILD_DIR:-build}
out=$(realpath -m "${KLV_FRESH_OUT:-$build/fresh-root}") # logs and screenshots
ccache_dir=""
[ "${KLV_FRESH_CCACHE:-1}" = 0 ] || ccache_dir=$(ccache -k cache_dir 2> /dev/null || true)
version=$(sed -n 's/^set (KLV_RELEASE_VERSION \([0-9.]*\))/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
suffix="$version-linux-$(uname -m)"
rm -rf "$out" && mkdir -p "$out" "$cache/apt-archives"
parent=$(mktemp -d /var/tmp/klv-fresh.XXXXXX)

# Runs a command with a time limit, in the background so that a signal to
# this script is handled at once; the cleanup ends it with all it started
# (timeout leads a process group of its own).
CHILD=""
bounded()
{
    local limit="$1"
    shift
    timeout "$limit" "$@" &
    CHILD=$!
    local rc=0
    wait "$CHILD" || rc=$?
    CHILD=""
    return $rc
}

roots=()
cleanup()
{
    local r left=0
    [ -z "$CHILD" ] || kill -TERM -- -"$CHILD" 2> /dev/null
    for r in "${roots[@]}"; do
        remove_root "$r" || left=1
    done
    [ $left = 0 ] && rm -rf --one-file-system "$parent"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The steps' names and seconds, for the summary.
timings=()
stage_start=$SECONDS
step_start=$SECONDS
begin()
{
    STEP="$1"
    step_start=$SECONDS
    echo "== $STEP"
}
done_step()
{
    timings+=("$(printf '%5d s  %s' $((SECONDS - step_start)) "$STEP")")
}
step_fail()
{
    fail "step '$STEP': $*"
}

# A pristine root for one step, mounted, with the package downloads kept
# between runs (and the ccache folder for the run command).
fresh_root()
{
    local root binds=("$cache/apt-archives:/var/cache/apt/archives")
    root=$(new_root "$tarball" "$parent") || step_fail "cannot unpack $tarball"
    roots+=("$root")
    [ "${1:-}" = ccache ] && [ -n "$ccache_dir" ] && binds+=("$ccache_dir:/root/.cache/ccache")
    mount_root "$root" "${binds[@]}" || step_fail "cannot mount /proc, /sys, /dev or the X socket folder in $root"
    ROOT="$root"
}

# Runs a command in the root with a time limit; its output goes to LOG.
root_run()
{
    local limit="$1" log="$2"
    shift 2
    bounded "$limit" bash -c "$(declare -f in_root); in_root \"\$@\"" in_root "$ROOT" "$@" \
        < /dev/null > "$log" 2>&1
}

# The window a command in the root opens, checked under an Xvfb of its own.
window_of()
{
    local name="$1" limit="$2"
    shift 2
    local shot="$out/$name.png" log="$out/$name.log"
    # The demo (the run command starts it too) says so in its title.
    local -x KLV_WINDOW_TITLE="Updater Program"
    case "$name" in *demo* | run-command) KLV_WINDOW_TITLE+=" (Demo)" ;; esac
    bounded $((limit + 60)) bash tests/gui/run_in_xvfb.sh tests/fresh/window_in_root.sh \
        "$ROOT" "$shot" "$log" "$limit" "$@" && return 0
    echo "-- the last lines of $log:" >&2
    tail -n 15 "$log" >&2
    [ -f "$shot" ] || shot="none (no window)"
    step_fail "see above; the command's output: $log; screenshot: $shot"
}

# Only what a package depends on: a recommended package must not hide a
# missing dependency.
apt_in_root=(env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=60 --no-install-recommends)

begin "the fresh root ($FRESH_SUITE, $FRESH_VARIANT)"
stamp_before=$(stat -c %Y "$cache/$FRESH_SUITE-$FRESH_VARIANT.tar.gz.stamp" 2> /dev/null || echo none)
tarball=$(cached_root "$cache") || step_fail "no root: see the messages above"
if [ -n "${KLV_FRESH_ROOT_MADE:-}" ]; then
    STEP+=" (made, in a user namespace)"
    step_start=$((step_start - KLV_FRESH_ROOT_MADE))
elif [ "$(stat -c %Y "$tarball.stamp")" = "$stamp_before" ]; then STEP+=" (cached)"; else STEP+=" (made)"; fi
done_step

begin "the bundles"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release > "$out/configure.log" 2>&1 || step_fail "configure: $out/configure.log"
fi
# With the window's layout, where the windows of the roots are read (on this
# machine: a root has no Python).
bounded 1800 cmake --build "$build" --target bundles klv_screen_layout -j"$(nproc)" > "$out/bundles.log" 2>&1 ||
    step_fail "cmake --build $build --target bundles klv_screen_layout: $out/bundles.log"
packages="$build/packages"
export KLV_LAYOUT
KLV_LAYOUT=$(realpath "$build/screen-layout.json")
done_step

run_command()
{
    begin "run command: ./scripts/run.sh in a fresh root"
    fresh_root ccache
    # The checkout as it is: every file git knows or would add, none it ignores.
    mkdir -p "$ROOT/root/klv-r4-updater"
    git ls-files -z --cached --others --exclude-standard |
        (while IFS= read -r -d '' f; do [ ! -e "$f" ] || printf '%s\0' "$f"; done) |
        tar -c --null -T - -f - | tar -x -C "$ROOT/root/klv-r4-updater" || step_fail "cannot copy the checkout"
    # The first start installs every package, downloads JUCE, configures and
    # builds. Paths relative to the checkout in ccache's keys, as in this
    # machine's builds: the compiled objects are theirs.
    window_of run-command 1800 /bin/sh -c \
        'cd ~/klv-r4-updater && CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1 exec ./scripts/run.sh'
    grep -q "Build files have been written" "$out/run-command.log" || step_fail "no configure step in $out/run-command.log"
    remove_root "$ROOT"
    done_step
}

# apt-get install of one Debian package in a fresh root; started from its menu
# entry; purged, and nothing of it left.
try_package()
{
    local package="$1" deb="$2" id="$3" exec
    begin "package $package: installed, started from the menu, purged"
    fresh_root
    cp "$deb" "$ROOT/root/"
    root_snapshot "$ROOT" > "$out/$package-before.txt"
    root_run 900 "$out/$package-install.log" /bin/sh -c \
        "apt-get -q update && cd /root && ${apt_in_root[*]} install ./$(basename "$deb")" ||
        step_fail "apt-get install ./$(basename "$deb"): $out/$package-install.log"
    chroot "$ROOT" dpkg -L "$package" | sort > "$out/$package-files.txt"
    # Started as the menu starts it: no file in place of %f.
    exec=$(sed -n 's/^Exec=//p' "$ROOT/usr/share/applications/$id.desktop" | sed 's/ %f$//')
    [ -n "$exec" ] || step_fail "no Exec line in /usr/share/applications/$id.desktop"
    window_of "$package" 60 /bin/sh -c "cd / && exec $exec"

    root_run 300 "$out/$package-purge.log" "${apt_in_root[@]}" purge "$package" ||
        step_fail "apt-get purge $package: $out/$package-purge.log"
    [ -z "$(chroot "$ROOT" dpkg-query -W -f='${Status}' "$package" 2> /dev/null)" ] ||
        step_fail "dpkg still knows $package after the purge"
    # Nothing it installed is left, except folders other packages share.
    while read -r path; do
        [ -e "$ROOT$path" ] || [ -L "$ROOT$path" ] || continue
        [ -d "$ROOT$path" ] && [ ! -L "$ROOT$path" ] && chroot "$ROOT" dpkg -S "$path" > /dev/null 2>&1 && continue
        step_fail "left behind after the purge: $path"
    done < "$out/$package-files.txt"
    # Nor anything new that no installed package owns (what its scripts or
    # the program made), unless the scripts of a package it pulled in made
    # it: they name the path, or its folder and its name.
    # A package's /lib, /bin and /sbin are /usr's in a merged root.
    sed -e 's|^/||' -e 'p' -e 's#^\(bin\|sbin\|lib\|lib32\|lib64\|libx32\)/#usr/\1/#' \
        "$ROOT"/var/lib/dpkg/info/*.list | sort -u > "$out/$package-owned.txt"
    cat "$ROOT"/var/lib/dpkg/info/*.{preinst,postinst,config} > "$out/$package-scripts.txt" 2> /dev/null || true
    root_snapshot "$ROOT" | comm -13 "$out/$package-before.txt" - | comm -23 - "$out/$package-owned.txt" |
        while read -r path; do
            grep -qF "/$path" "$out/$package-scripts.txt" && continue
            grep -qF "/$(dirname "$path")" "$out/$package-scripts.txt" &&
                grep -qF "$(basename "$path")" "$out/$package-scripts.txt" && continue
            echo "/$path"
        done > "$out/$package-left.txt"
    [ ! -s "$out/$package-left.txt" ] ||
        step_fail "left behind after the purge, made by no other package: $(tr '\n' ' ' < "$out/$package-left.txt")"
    remove_root "$ROOT"
    done_step
}

# The packages one README.txt of a portable folder says to install.
readme_packages()
{
    sed -n 's/^ *sudo apt-get install \([^&;|]*\)$/\1/p' "$1" | head -n 1
}

try_folders()
{
    begin "portable folders: the packages their README.txt names, started from the folder"
    fresh_root
    root_run 300 "$out/folders-update.log" apt-get -q update || step_fail "apt-get update: $out/folders-update.log"
    for flavour in demo real; do
        name=klv-r4-updater-$suffix
        [ $flavour = demo ] && name=klv-r4-updater-demo-$suffix
        tar -xzf "$packages/$name.tar.gz" -C "$ROOT/root" || step_fail "cannot unpack $name.tar.gz"
        wanted=$(readme_packages "$ROOT/root/$name/README.txt")
        [ -n "$wanted" ] || step_fail "$name/README.txt names no packages to install"
        # shellcheck disable=SC2086 # the README's list, word by word
        root_run 600 "$out/folder-$flavour-install.log" "${apt_in_root[@]}" install $wanted ||
            step_fail "apt-get install $wanted: $out/folder-$flavour-install.log"
        window_of "folder-$flavour" 60 /bin/sh -c "cd ~/$name && exec ./KLVUpdateProgram"
    done
    remove_root "$ROOT"
    done_step
}

[[ "$steps" == *" run "* ]] && run_command
if [[ "$steps" == *" packages "* ]]; then
    try_package klv-r4-updater "$packages/klv-r4-updater_${version}_$arch.deb" org.klvr4.Updater
    try_package klv-r4-updater-demo "$packages/klv-r4-updater-demo_${version}_$arch.deb" org.klvr4.Updater.Demo
fi
[[ "$steps" == *" folders "* ]] && try_folders

echo "== What this stage cost"
printf '%s\n' "${timings[@]}"
printf '%5d s  in all (screenshots and logs: %s)\n' $((SECONDS - stage_start)) "$out"
echo PASS
