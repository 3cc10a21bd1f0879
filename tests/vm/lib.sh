# shellcheck shell=bash
# The host's side of the test machine, sourced by scripts/test-vm.sh:
#   vm_prepare         Debian's kernel (downloaded and unpacked, not
#                      installed) and the initramfs, cached by kernel version
#   vm_probe_accel     KVM if the kernel boots under it here, else TCG
#   vm_run NAME LIMIT  runs the command on standard input in a fresh machine
#                      within LIMIT seconds; its output and files are in
#                      $vm_work/NAME
# The machine sees the host's root read-only (9p), so it runs the build
# tree's programs and the host's libraries as they are.

vm_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
vm_cache=${KLV_VM_CACHE:-$(klv_cache_home)/vm}
# shellcheck disable=SC2054 # -cpu takes a comma-separated list
vm_accel=(-accel tcg -cpu max,-smap)

# The modules the machine loads, with what they need: 9p over virtio for the
# shares, the USB gadget stack on dummy_hcd (two UDCs: the KLV-R4 and another
# HID device) and the host's side, usbhid with hidraw.
vm_modules=(virtio_pci 9pnet_virtio 9p configfs dummy_hcd libcomposite usb_f_hid usbhid hid-generic)

vm_fail()
{
    echo "test-vm: $*" >&2
    exit 1
}

vm_prepare()
{
    local package version
    package=$(apt-cache depends linux-image-amd64 2> /dev/null | awk '/Depends: linux-image-/ { print $2; exit }')
    [ -n "$package" ] || vm_fail "apt knows no linux-image-amd64 (run apt-get update)"
    version=$(apt-cache policy "$package" | awk '/Candidate:/ { print $2 }')
    vm_dir="$vm_cache/$package-$version"
    vm_kernel="$vm_dir/vmlinuz"
    vm_initrd="$vm_dir/initrd.cpio"
    # The initramfs is made again whenever its init or modules change.
    local stamp
    stamp=$({ cat "$vm_repo/tests/vm/init"; echo "${vm_modules[*]}"; } | sha256sum | cut -c1-16)
    [ -f "$vm_initrd" ] && [ "$(cat "$vm_dir/stamp" 2> /dev/null)" = "$stamp" ] && return 0

    echo "== Preparing the test machine's kernel $package $version in $vm_dir"
    rm -rf "$vm_dir"
    mkdir -p "$vm_dir/download" "$vm_dir/unpacked"
    local sandbox=()
    [ "$(id -u)" -eq 0 ] && sandbox=(-o APT::Sandbox::User=root) # _apt cannot write here
    (cd "$vm_dir/download" && apt-get download -q "${sandbox[@]}" "$package=$version" > /dev/null) ||
        vm_fail "cannot download $package $version"
    dpkg-deb -x "$vm_dir"/download/*.deb "$vm_dir/unpacked"
    rm -rf "$vm_dir/download"
    cp "$vm_dir"/unpacked/boot/vmlinuz-* "$vm_kernel"

    local moddir root="$vm_dir/initramfs"
    moddir=$(echo "$vm_dir"/unpacked/lib/modules/*)
    mkdir -p "$root"/{bin,proc,sys,dev,modules}
    cp /bin/busybox "$root/bin/busybox"
    cp "$vm_repo/tests/vm/init" "$root/init"
    chmod +x "$root/init"
    # Each module after the ones it needs, every one once.
    /usr/bin/python3 - "$moddir" "$root/modules" "${vm_modules[@]}" << 'PY' || vm_fail "cannot collect the modules"
import os, re, shutil, sys
moddir, dest, wanted = sys.argv[1], sys.argv[2], sys.argv[3:]
# The package has no modules.dep (depmod writes it on installing): each
# module names what it needs in its .modinfo, as "depends=a,b".
by_name = {}
for top, _, files in os.walk(moddir):
    for f in files:
        if ".ko" in f:
            by_name[f.split(".ko")[0].replace("-", "_")] = os.path.join(top, f)
def needs(path):
    found = re.search(rb"\0depends=([^\0]*)\0", open(path, "rb").read())
    return [n for n in found.group(1).decode().split(",") if n] if found else []
order = []
def visit(path):
    if path in order:
        return
    for d in needs(path):
        visit(by_name[d.replace("-", "_")])
    order.append(path)
for name in wanted:
    visit(by_name[name.replace("-", "_")])
options = {"dummy_hcd": "num=2"}
with open(os.path.join(dest, "load.list"), "w") as out:
    for path in order:
        base = os.path.basename(path)
        shutil.copy(path, os.path.join(dest, base))
        out.write(f"{base} {options.get(base.split('.ko')[0], '')}\n")
PY
    (cd "$root" && find . | busybox cpio -o -H newc -R 0:0 > "$vm_initrd" 2> /dev/null) || vm_fail "cannot make the initramfs"
    rm -rf "$vm_dir/unpacked" "$root"
    echo "$stamp" > "$vm_dir/stamp"
}

# $1: the machine's name; $2: its time limit; the command on standard input.
vm_qemu()
{
    local out="$vm_work/$1" limit=$2
    shift 2
    rm -rf "$out"
    mkdir -p "$out"
    cat > "$out/command.sh"
    timeout -k 5 "$limit" qemu-system-x86_64 "$@" -m 1536 -smp 1 -nodefaults -no-reboot \
        -display none -monitor none -serial "file:$out/console.log" \
        -kernel "$vm_kernel" -initrd "$vm_initrd" \
        -append "console=ttyS0 panic=-1 quiet loglevel=4 klvrepo=$vm_repo" \
        -fsdev local,id=hostroot,path=/,security_model=none,readonly=on,multidevs=remap \
        -device virtio-9p-pci,fsdev=hostroot,mount_tag=hostroot \
        -fsdev "local,id=out,path=$out,security_model=none" \
        -device virtio-9p-pci,fsdev=out,mount_tag=out > "$out/qemu.log" 2>&1
}

vm_probe_accel()
{
    if [ -w /dev/kvm ] && echo true | vm_qemu probe-kvm 15 -accel kvm -cpu host &&
        [ "$(cat "$vm_work/probe-kvm/status" 2> /dev/null)" = 0 ]; then
        vm_accel=(-accel kvm -cpu host)
        echo "== The test machine runs under KVM"
    else
        echo "== The test machine runs under TCG (KVM did not boot it within 15 s)"
    fi
}

# Runs the command on standard input in a fresh machine; fails naming the
# step when the machine does not finish in time or the command fails, with
# the end of its output.
vm_run()
{
    local name=$1 limit=$2 started=$SECONDS
    vm_qemu "$name" "$limit" "${vm_accel[@]}"
    local out="$vm_work/$name" status
    status=$(cat "$out/status" 2> /dev/null || echo "none")
    if [ "$status" = 0 ]; then
        echo "passed: $name ($((SECONDS - started)) s)"
        return 0
    fi
    echo "FAILED: $name (exit status $status, $((SECONDS - started)) s; files in $out)"
    if [ "$status" = none ]; then
        echo "   the machine did not finish within $limit s; its console:"
        tail -n 20 "$out/console.log" | sed 's/^/   | /'
    fi
    tail -n 30 "$out/log" 2> /dev/null | sed 's/^/   | /'
    return 1
}

# A Wine prefix for the Windows program in the machine, made here: under TCG
# wineboot would take minutes. Set up as scripts/test-windows.sh sets up its
# own (the language table's fonts), and with SDL off in Wine's HID bus
# driver, which leaves the hidraw nodes to its hidraw backend. Debian's Wine
# has no preloader: it runs with a fixed address layout.
vm_wine_prefix()
{
    local prefix=$1 pair
    local wine=(env -u DISPLAY WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
        setarch "$(uname -m)" --addr-no-randomize timeout 180)
    rm -rf "$prefix"
    "${wine[@]}" wineboot -i > /dev/null 2>&1 || vm_fail "wineboot failed for $prefix"
    "${wine[@]}" wine reg add 'HKLM\System\CurrentControlSet\Services\winebus' /v "Enable SDL" \
        /t REG_DWORD /d 0 /f > /dev/null || vm_fail "cannot turn SDL off in $prefix"
    for pair in "Arial=Liberation Sans" "SimHei=Noto Sans CJK SC" "BatangChe=Noto Serif CJK KR" \
        "MS UI Gothic=Noto Sans CJK JP"; do
        "${wine[@]}" wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "${pair%%=*}" /t REG_SZ \
            /d "${pair#*=}" /f > /dev/null || vm_fail "cannot set the font ${pair%%=*} in $prefix"
    done
    # The registry is on disk once the server has ended.
    "${wine[@]}" wineserver -w || vm_fail "Wine's server for $prefix did not end"
}
