#!/bin/bash
# In the test machine, as its first process, in the host's root: runs the
# command the runner left in the share (/run/klv-out/command.sh), keeps its
# output and exit status there, and switches the machine off.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export HOME=/tmp LANG=C.UTF-8
out=/run/klv-out
cd /tmp || exit 1
status=0
bash "$out/command.sh" > "$out/log" 2>&1 || status=$?
echo "$status" > "$out/status"
sync
echo b > /proc/sysrq-trigger
