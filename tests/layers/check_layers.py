#!/usr/bin/env python3
"""Each layer sees only the headers of the layers it links.

Compiles, with the very command the build uses for one source file of a
layer, a file that includes one header: a header of its own layer or of one
below must be found, a header of a layer above or beside must not.
"""
import json
import os
import shlex
import subprocess
import sys
import tempfile

# (a source of the layer, a header it may include, a header it must not see)
CASES = [
    ("platform/linux/Locale.cpp", "platform/Window.h", "resources/TextTable.h"),
    ("controller/updatefile/UpdateFileReader.cpp", "platform/RegularFile.h", "controller/transfer/FirmwareTransfer.h"),
    ("controller/transfer/FirmwareTransfer.cpp", "controller/updatefile/UpdateFileReader.h", "device/HidCtrl.h"),
    ("resources/TextTable.cpp", "platform/Locale.h", "look/AlineButton.h"),
    ("look/AlineButton.cpp", "resources/TextTable.h", "device/HidCtrl.h"),
    ("device/HidCtrl.cpp", "platform/hidbridge/hidbridge.h", "controller/UpdateState.h"),
    ("controller/MainComponent.cpp", "device/HidCtrl.h", "app/MainWindow.h"),
    ("tools/simulator/SimBus.cpp", "platform/hidbridge/DeviceTypes.h", "platform/RegularFile.h"),
    # klvupd stands on the update file, the transfer and the bridge's
    # interface, beside the window program and never on it; its platform
    # folder is the same layer.
    ("tools/klvupd/FlashSession.cpp", "controller/transfer/FirmwareTransfer.h", "controller/MainComponent.h"),
    ("tools/klvupd/JsonView.cpp", "controller/updatefile/UpdateFileReader.h", "look/AlineButton.h"),
    ("tools/klvupd/linux/BridgeWindow.cpp", "platform/hidbridge/DeviceTypes.h", "app/MainWindow.h"),
]


def main():
    build = sys.argv[1]
    source_root = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
    with open(os.path.join(build, "compile_commands.json")) as f:
        commands = {os.path.realpath(e["file"]): e for e in json.load(f)}

    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        for source, allowed, forbidden in CASES:
            entry = commands.get(os.path.join(source_root, source))
            if entry is None:
                failures.append(f"{source}: not in the build's compile commands")
                continue
            for header, should_build in ((allowed, True), (forbidden, False)):
                probe = os.path.join(scratch, "probe.cpp")
                with open(probe, "w") as f:
                    f.write(f'#include "{header}"\n')
                built = compile_alone(entry, probe, scratch)
                if built != should_build:
                    verb = "does not find" if should_build else "finds"
                    failures.append(f"{source}'s layer {verb} {header}")
    for failure in failures:
        print(failure)
    print(f"{len(CASES)} cases checked, {len(failures)} failures")
    return 1 if failures else 0


def compile_alone(entry, probe, scratch):
    """The entry's command on the probe, syntax only: True when it compiles."""
    words = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    if os.path.basename(words[0]) == "ccache":
        words = words[1:]
    kept, skip = [], False
    for word in words:
        if skip:
            skip = False
            continue
        if word in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if word.startswith(("-MD", "-MMD")) or os.path.realpath(os.path.join(entry["directory"], word)) == \
                os.path.realpath(entry["file"]):
            continue
        kept.append(word)
    result = subprocess.run(kept + ["-fsyntax-only", probe], cwd=entry["directory"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return result.returncode == 0


if __name__ == "__main__":
    sys.exit(main())
