#!/usr/bin/env bash
# The udev rule with the host's systemd-udevd in the test machine: before it
# is installed a user without access is told to install it; installed, it
# tags the KLV-R4's hidraw node (and no other HID device's) for the seat's
# user, again after the controller reset; a user who is not at the seat is
# refused and told why.
# shellcheck source=tests/vm/guest-lib.sh
source "$(dirname "$0")/guest-lib.sh"
nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups)

tags_of()
{
    udevadm info --query=property --name="$1" | sed -n 's/^TAGS=//p'
}

step "udevd starts with the host's rules and an empty /etc/udev/rules.d"
mount -t tmpfs tmpfs /etc/udev/rules.d
/lib/systemd/systemd-udevd --daemon || fail "systemd-udevd did not start"
"$build/tests/klv_gadget_controller" --udc dummy_udc.1 --name other --product "KLV Pad" --passive &
other_pid=$!
start_controller 102 "$out/udev.trace"
for _ in $(seq 100); do [ -n "$(hidraw_node "KLV Pad")" ] && break; sleep 0.1; done
timeout 30 udevadm settle || fail "udev did not settle"
node=$(hidraw_node)
other=$(hidraw_node "KLV Pad")
[ -n "$other" ] || fail "the other HID device has no hidraw node"
echo "the KLV-R4 is at $node, the other HID device at $other"

step "without the rule a user is refused and told to install it"
expect_exit 30 denied-no-rule 0 "${nobody[@]}" "$klvupd" devices
grep -q "A KLV-R4 is attached at $node but you have no permission to open it. Install the access rule once: sudo cp $build/bin/70-klv-r4.rules /etc/udev/rules.d/" \
    "$out/denied-no-rule.log" || fail "no advice to install the rule: $(cat "$out/denied-no-rule.log")"

step "the rule installed as the documents say tags the KLV-R4's node, and only it"
cp "$repo/platform/hidbridge/hidapi/70-klv-r4.rules" /etc/udev/rules.d/
udevadm control --reload-rules
udevadm trigger --subsystem-match=hidraw
timeout 30 udevadm settle || fail "udev did not settle"
[[ "$(tags_of "$node")" == *:uaccess:* ]] || fail "$node has the tags '$(tags_of "$node")', not uaccess"
[[ "$(tags_of "$other")" != *uaccess* ]] || fail "the other HID device's $other is tagged: $(tags_of "$other")"

step "after a reset the controller's new node is tagged again"
kill -USR1 "$controller_pid"
for _ in $(seq 100); do
    sed -n '/^RESET/,$p' "$out/udev.trace" | grep -q '^PLUG' && break
    sleep 0.1
done
wait_for_controller 102
timeout 30 udevadm settle || fail "udev did not settle"
node=$(hidraw_node)
echo "the KLV-R4 is back at $node"
[[ "$(tags_of "$node")" == *:uaccess:* ]] || fail "after the reset $node has the tags '$(tags_of "$node")'"

step "a user who is not at the seat is refused, told that the rule is installed"
expect_exit 30 denied 3 "${nobody[@]}" "$klvupd" flash --yes "$1"
grep -q "you have no permission to open it. The access rule /etc/udev/rules.d/70-klv-r4.rules is installed" \
    "$out/denied.log" || fail "no word of the installed rule: $(cat "$out/denied.log")"

stop_controller
kill "$other_pid"
echo "udev scenarios passed"
