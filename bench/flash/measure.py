#!/usr/bin/env python3
"""Measures klvupd flash (build/demo/klvupd) sending a 16 MiB update to the
simulated controller, which answers every report at once.

- Time per report: the transfer's time (UpdateStart to the end, less the
  one 100 ms pause after the controller's Done) over the reports sent,
  against the floor that bench/roundtrip measures for the window program
  (a bare ping-pong between a worker and the message thread), run just
  before in the same run. Goal: within 1.1 times the floor.
- CPU: user + system time of the klvupd process.
- Peak memory: klvupd's peak resident set (the simulated controller's own
  trace and received data turned off by a preloaded library), against idle + largest section +
  2 MiB, where idle is the peak of the same klvupd that loads the bridge and
  checks the same file but finds no controller.

usage: measure.py BUILD_DIR [FLOOR_REPORTS]
"""
import json
import os
import re
import subprocess
import sys
import tempfile

SECTIONS = [0x600000, 0x500000, 0x4FFFFF]  # 16 MiB - 1 byte in all, as the format allows


def run_child(args, env):
    """Runs a child; gives its output, and its own CPU seconds and peak RSS in KiB."""
    with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
        child = subprocess.Popen(args, env=env, stdout=out, stderr=err, text=True)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        child.stdout, child.stderr = out.read(), err.read()
    return child, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def floor_median(build, reports):
    out = subprocess.run([os.path.join(build, "bench", "klv_bench_roundtrip"), str(reports)],
                         env={k: v for k, v in os.environ.items() if k != "DISPLAY"},
                         capture_output=True, text=True, check=True).stdout
    # The floor with both threads on one CPU: the lower of its two placements.
    one_cpu = out[out.index("one CPU:"):]
    floor = float(re.search(r"floor:\s+median\s+([\d.]+)", one_cpu).group(1))
    program = float(re.search(r"program:\s+median\s+([\d.]+)", one_cpu).group(1))
    return floor, program


def main():
    build = os.path.abspath(sys.argv[1])
    floor_reports = int(sys.argv[2]) if len(sys.argv) > 2 else 12000
    klvupd = os.path.join(build, "demo", "klvupd")

    with tempfile.TemporaryDirectory(prefix="klvflashbench") as tmp:
        args = []
        for n, size in enumerate(SECTIONS, 1):
            path = os.path.join(tmp, f"s{n}.bin")
            with open(path, "wb") as f:
                f.write(os.urandom(size))
            args += ["--section", f"{n}:Y:{path}"]
        upd = os.path.join(tmp, "big.upd")
        subprocess.run([os.path.join(build, "bin", "klvupd"), "build", "-o", upd, "--firmware-version", "102"] + args,
                       check=True, capture_output=True)

        env = {k: v for k, v in os.environ.items() if not k.startswith("KLV_")}
        # A controller older than the file: one at its version is rightly left alone.
        env.update(KLV_SIM_BUSY_POLLS="0", KLV_SIM_RESTART_MS="0", KLV_SIM_FIRMWARE="101",
                   LD_PRELOAD=os.path.join(build, "bench", "libklv_bench_quiet_sim.so"))

        floor, program = floor_median(build, floor_reports)

        # Idle: a process of its own, so that its peak is its own.
        idle_p, _, idle_kib = run_child([klvupd, "flash", "--yes", upd], dict(env, KLV_SIM_CONNECTED="0"))
        assert idle_p.returncode == 3, idle_p.stderr

        p, cpu, peak_kib = run_child([klvupd, "flash", "--yes", "--json", upd], env)
        assert p.returncode == 0, p.stderr
        done = [json.loads(l) for l in p.stdout.splitlines() if '"completed"' in l][0]

    per_report = (done["seconds"] - 0.1) / done["reports"] * 1e6
    allowed = idle_kib + max(SECTIONS) // 1024 + 2048
    print(f"klvupd flash, 16 MiB update, {done['reports']} reports, simulated controller answering at once")
    print(f"  floor (window program's ping-pong, one CPU):   median {floor:8.1f} us")
    print(f"  window program's own round trip, one CPU:      median {program:8.1f} us")
    print(f"  klvupd flash, time per report:                 mean   {per_report:8.1f} us")
    print(f"  ratio to the floor: {per_report / floor:.2f} (goal: within 1.1)")
    print(f"  transfer {done['seconds']:.2f} s; CPU {cpu:.2f} s ({cpu / done['reports'] * 1e6:.1f} us per report)")
    print(f"  memory: idle {idle_kib} KiB, peak {peak_kib} KiB, allowed {allowed} KiB "
          f"(idle + largest section + 2 MiB): {'within' if peak_kib <= allowed else 'OVER'}")


if __name__ == "__main__":
    main()
