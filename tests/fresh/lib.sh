# shellcheck shell=bash
# Helpers for the fresh-root stage (scripts/test-fresh-root.sh): a minimal
# Debian 12 root as a new user's machine, cached as a tarball, unpacked afresh
# for each step, with the mounts a program inside needs and none left behind.

FRESH_SUITE=bookworm
FRESH_VARIANT=minbase
# Raised whenever the way the root is made changes, so an old cache is made anew.
FRESH_RECIPE=2
# A cached root older than this is made anew (Debian's point releases).
FRESH_MAX_AGE_DAYS=30

# "URI SUITE" for each binary-package source of the host's apt for this
# release (the release itself, -updates, -security), one-line and deb822 files.
host_apt_sources()
{
    {
        # Either kind of file may be missing (a caller may run with set -e).
        { cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2> /dev/null || true; } |
            awk '$1 == "deb" { i = 2; if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ } print $i, $(i + 1) }'
        for f in /etc/apt/sources.list.d/*.sources; do
            [ -e "$f" ] || continue
            awk 'BEGIN { RS = ""; FS = "\n" }
                 {
                     types = uris = suites = ""
                     for (n = 1; n <= NF; n++) {
                         if ($n ~ /^Types:/) types = $n
                         if ($n ~ /^URIs:/) uris = $n
                         if ($n ~ /^Suites:/) suites = $n
                     }
                     if (types !~ /[ \t]deb([ \t]|$)/) next
                     nu = split(uris, u, /[ \t]+/); ns = split(suites, s, /[ \t]+/)
                     for (a = 2; a <= nu; a++) for (b = 2; b <= ns; b++) print u[a], s[b]
                 }' "$f"
        done
    } | awk -v suite="$FRESH_SUITE" '$2 == suite || $2 == suite "-updates" || $2 == suite "-security"' | sort -u
}

# The mirror the host's apt takes the release from.
host_mirror()
{
    host_apt_sources | awk -v suite="$FRESH_SUITE" '$2 == suite { print $1; exit }'
}

# Makes the cached root tarball in CACHE unless a valid one is there; prints
# its path. Valid: made by this recipe from the same mirrors, complete (its
# size was recorded after it was written) and not too old. mmdebstrap makes
# it as root, or as a normal user in a user namespace of its own.
cached_root()
{
    local cache="$1" sources stamp tarball work mode=root
    sources=$(host_apt_sources | while read -r uri suite; do echo "deb $uri $suite main"; done)
    [ -n "$(host_mirror)" ] || { echo "the host's apt has no source for $FRESH_SUITE" >&2; return 1; }
    tarball="$cache/$FRESH_SUITE-$FRESH_VARIANT.tar.gz"
    stamp="recipe=$FRESH_RECIPE suite=$FRESH_SUITE variant=$FRESH_VARIANT sources=$(echo $sources | md5sum | cut -c1-12)"
    if [ -f "$tarball" ] && [ -f "$tarball.stamp" ] &&
        [ "$(head -n 1 "$tarball.stamp")" = "$stamp" ] &&
        [ "$(sed -n 2p "$tarball.stamp")" = "size=$(stat -c %s "$tarball")" ] &&
        [ -n "$(find "$tarball" -mtime -"$FRESH_MAX_AGE_DAYS")" ]; then
        echo "$tarball"
        return 0
    fi

    echo "making the $FRESH_SUITE $FRESH_VARIANT root from $(host_mirror) (cached in $cache)" >&2
    mkdir -p "$cache"
    rm -f "$tarball.stamp"
    work=$(mktemp -d "$cache/make.XXXXXX")
    [ "$(id -u)" -eq 0 ] || mode=unshare
    # What a new installation's apt reads: the host's mirrors for the
    # release, its updates and its security fixes. No package lists and no
    # downloaded packages are kept (mmdebstrap's cleanup): the first apt-get
    # update is the user's.
    local sources_args=()
    mapfile -t sources_args <<< "$sources"
    if ! timeout 1200 mmdebstrap --variant="$FRESH_VARIANT" --mode="$mode" --quiet \
        "$FRESH_SUITE" "$work/root.tar.gz" "${sources_args[@]}" > "$work/mmdebstrap.log" 2>&1; then
        tail -n 20 "$work/mmdebstrap.log" >&2
        echo "mmdebstrap failed" >&2
        rm -rf "$work"
        return 1
    fi
    mv "$work/root.tar.gz" "$tarball"
    printf '%s\nsize=%s\n' "$stamp" "$(stat -c %s "$tarball")" > "$tarball.stamp"
    rm -rf "$work"
    echo "$tarball"
}

# A pristine root unpacked from TARBALL into a new folder under PARENT;
# prints the folder.
new_root()
{
    local tarball="$1" parent="$2" root
    root=$(mktemp -d "$parent/root.XXXXXX") || return 1
    chmod 755 "$root"
    # /dev is the host's, bound by mount_root (a user namespace cannot make
    # device nodes).
    timeout 300 tar -C "$root" --numeric-owner --exclude='./dev/*' -xzf "$tarball" || return 1
    echo "$root"
}

# What a program in the root needs from the host: /proc, /sys, /dev with its
# pseudo-terminals, the host's X socket folder (the tests' Xvfb servers), the
# host's name server settings. Extra "HOST_FOLDER:ROOT_FOLDER" pairs are bound
# too. In a user namespace (enter_user_namespace) /sys and /dev can only be
# bound with what is mounted below them.
mount_root()
{
    local root="$1" pair
    shift
    # On a machine that has not run an X server yet, made as the server would.
    [ -d /tmp/.X11-unix ] || install -d -m 1777 /tmp/.X11-unix
    mount -t proc proc "$root/proc" || return 1
    if [ -n "${KLV_USERNS:-}" ]; then
        mount --rbind /sys "$root/sys" && mount --rbind /dev "$root/dev" || return 1
    else
        mount -t sysfs sysfs "$root/sys" && mount --bind /dev "$root/dev" &&
            mount --bind /dev/pts "$root/dev/pts" || return 1
    fi
    mkdir -p "$root/tmp/.X11-unix" && mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix" || return 1
    cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2> /dev/null
    for pair in "$@"; do
        mkdir -p "${pair%%:*}" "$root/${pair#*:}" && mount --bind "${pair%%:*}" "$root/${pair#*:}" || return 1
    done
}

# Mount points under the root, deepest first.
mounts_under()
{
    awk -v root="$1" '$5 == root || index($5, root "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r
}

umount_root()
{
    local root="$1" point
    # A mount bound with its sub-mounts in a user namespace comes off only
    # with them (umount -l of the top one).
    for point in $(mounts_under "$root"); do
        umount "$point" 2> /dev/null || umount -l "$point" 2> /dev/null
    done
    [ -z "$(mounts_under "$root")" ]
}

# Ends every process still running in the root (only this stage starts
# processes there).
stop_in_root()
{
    local root="$1" p
    for p in /proc/[0-9]*; do
        [ "$(readlink "$p/root" 2> /dev/null)" = "$root" ] && kill -KILL "${p#/proc/}" 2> /dev/null
    done
    return 0
}

# Removes a root, never through a mount that is still there (it would reach
# the host's /dev or caches).
remove_root()
{
    local root="$1"
    [ -n "$root" ] && [ -d "$root" ] || return 0
    stop_in_root "$root"
    if ! umount_root "$root"; then
        echo "still mounted under $root: left in place" >&2
        return 1
    fi
    rm -rf --one-file-system "$root"
}

# Runs a command in the root as root, with a clean environment as a login
# would give: HOME, PATH, the test's DISPLAY and a runtime folder of its own.
in_root()
{
    local root="$1"
    shift
    mkdir -p "$root/run/user/0" && chmod 700 "$root/run/user/0"
    chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        TERM=dumb DISPLAY="${DISPLAY:-}" XDG_RUNTIME_DIR=/run/user/0 "$@"
}

# Every path under /usr, /etc, /opt and /var/lib of a root, sorted (apt's and
# dpkg's own bookkeeping aside).
root_snapshot()
{
    (cd "$1" && find usr etc opt var/lib -xdev 2> /dev/null |
        grep -v -e '^var/lib/apt/' -e '^var/lib/dpkg/' -e '^etc/ld.so.cache$' | sort)
}

# A normal user's stage that needs root runs as root of a user namespace of
# its own (with a mount and a process namespace), the user's subordinate ids
# mapped so that a root's packages can own files as other users; the
# namespace's mounts and processes end with it.
#
# user_namespace_problem: why that cannot work here, if it cannot (status 0).
user_namespace_problem()
{
    local why
    if ! why=$(unshare --map-root-user true 2>&1); then
        echo "this kernel gives a normal user no user namespace ($why)"
    elif ! why=$(unshare --map-auto --map-root-user true 2>&1); then
        echo "no subordinate user and group ids for $(id -un) in /etc/subuid and /etc/subgid (as root: usermod --add-subuids 100000-165535 --add-subgids 100000-165535 $(id -un)): $why"
    else
        return 1
    fi
}

# enter_user_namespace COMMAND...: runs the command there, in place of this
# shell.
enter_user_namespace()
{
    export KLV_USERNS=1
    # chroot and the like, which a normal user's PATH may lack.
    export PATH="/usr/sbin:/sbin:$PATH"
    exec unshare --map-auto --map-root-user --mount --pid --fork --kill-child --mount-proc "$@"
}
