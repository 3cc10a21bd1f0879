#!/usr/bin/env bash
# Builds every libFuzzer target in a clang build (build-fuzz, KLV_FUZZ=ON)
# and runs each for FUZZ_SECONDS seconds (default 60; a first argument
# overrides it). Fails when any target finds a crash, a leak or a broken
# promise; the input that did it lands in fuzz-out/<name>/.
#
# Convention for fuzz targets: the folder fuzz/<name>/ with a CMakeLists.txt
# defines the target klv_fuzz_<name>; its seeds lie in fuzz/<name>/corpus/
# (and the folders named in fuzz/<name>/seed-folders) and an optional
# dictionary in fuzz/<name>/*.dict.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-${FUZZ_SECONDS:-60}}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}" CCACHE_NOHASHDIR=1

if ! command -v clang++ >/dev/null; then
    echo "run_fuzzers: clang++ is needed (scripts/install-deps.sh installs it)" >&2
    exit 2
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DKLV_FUZZ=ON -DKLV_BUILD_TESTS=OFF >/dev/null

names=()
for dir in "$root"/fuzz/*/; do
    [ -f "$dir/CMakeLists.txt" ] && names+=("$(basename "$dir")")
done

if [ ${#names[@]} -eq 0 ]; then
    echo "run_fuzzers: no fuzz targets" >&2
    exit 2
fi

targets=()
for name in "${names[@]}"; do targets+=("klv_fuzz_$name"); done
cmake --build "$build" --target "${targets[@]}" -j2
# FUZZ_BUILD_ONLY=1: the build alone (scripts/test.sh builds ahead of the tests).
[ "${FUZZ_BUILD_ONLY:-0}" = 0 ] || exit 0

failed=()
for name in "${names[@]}"; do
    binary="$build/bin/klv_fuzz_$name"
    if [ ! -x "$binary" ]; then
        binary="$(find "$build" -type f -name "klv_fuzz_$name" -perm -u+x -print -quit)"
    fi
    if [ -z "$binary" ]; then
        echo "run_fuzzers: klv_fuzz_$name was not built" >&2
        failed+=("$name")
        continue
    fi
    work="$build/fuzz-corpus/$name"
    artifacts="$root/fuzz-out/$name/"
    mkdir -p "$work" "$artifacts"

    args=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts")
    for dict in "$root/fuzz/$name"/*.dict; do
        [ -f "$dict" ] && args+=(-dict="$dict")
    done

    seeds=()
    [ -d "$root/fuzz/$name/corpus" ] && seeds+=("$root/fuzz/$name/corpus")
    # fuzz/<name>/seed-folders: more seed folders of the tree (data files the
    # program carries), one a line, relative to the top; # starts a comment.
    if [ -f "$root/fuzz/$name/seed-folders" ]; then
        while read -r folder; do
            [ -n "$folder" ] && [ "${folder#\#}" = "$folder" ] && seeds+=("$root/$folder")
        done < "$root/fuzz/$name/seed-folders"
    fi

    echo "== klv_fuzz_$name for ${seconds}s"
    # New inputs go into the first folder (the build's), never into the
    # committed seeds.
    if ! "$binary" "${args[@]}" "$work" "${seeds[@]}" 2>"$build/fuzz-$name.log"; then
        tail -n 40 "$build/fuzz-$name.log" >&2
        failed+=("$name")
    else
        grep -E '^stat::(number_of_executed_units|new_units_added)|^Done' "$build/fuzz-$name.log" || true
    fi
done

if [ ${#failed[@]} -ne 0 ]; then
    echo "run_fuzzers: findings in: ${failed[*]} (inputs in $root/fuzz-out/)" >&2
    exit 1
fi
echo "run_fuzzers: ${#names[@]} target(s), no findings"
