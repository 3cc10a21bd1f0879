# shellcheck shell=bash
# Shared by the test command's stages (scripts/test*.sh): where caches live,
# and how a stage says it was skipped or failed.

# This machine's caches of the test command (the fresh Debian root, the
# MinGW libraries, the test machine's kernel): the system's cache folder as
# root, the user's own otherwise.
klv_cache_home()
{
    if [ "$(id -u)" -eq 0 ] && [ -z "${KLV_USERNS:-}" ]; then
        echo /var/cache/klv-r4-updater
    else
        echo "${XDG_CACHE_HOME:-$HOME/.cache}/klv-r4-updater"
    fi
}

# Where scripts/install-windows-deps.sh puts the MinGW libraries it builds.
klv_mingw_prefix()
{
    if [ -n "${KLV_MINGW_PREFIX:-}" ]; then
        echo "$KLV_MINGW_PREFIX"
    elif [ "$(id -u)" -eq 0 ]; then
        echo /opt/klv-mingw
    else
        echo "$(klv_cache_home)/mingw"
    fi
}

# A stage that cannot run here says why in one line and exits 77: the test
# command lists it as skipped, not failed.
KLV_SKIPPED=77
skip_stage()
{
    echo "SKIP: $*"
    [ -z "${KLV_STAGE_NOTE:-}" ] || echo "$*" > "$KLV_STAGE_NOTE"
    exit $KLV_SKIPPED
}

# A stage that found a fault says what in one line and exits 1.
fail()
{
    echo "FAIL: $*" >&2
    exit 1
}
