#pragma once

#include "tools/simulator/SimControl.h"

#include <string>
#include <vector>

namespace klvemu
{
// An emulated HID bus at hidapi's interface, for testing the real bridges:
// libklvhidemu has hidapi's functions (hid_enumerate, hid_open_path,
// hid_write, hid_read_timeout, ...) over simulated KLV-R4s that speak the
// update protocol as the simulated controller does, and other HID devices.
// Put in hidapi's place (linked into a test, or LD_PRELOAD'ed into the
// program; on Windows linked into a test-only copy of the bridge), it lets
// the real bridge run whole updates.
//
// A handle hands out the reports that arrived before its device left, then
// fails every read, as hidraw's read does.
//
// Every device has a node: a file in the emulator's folder, named like a
// hidraw node, so that the bridge's lock on it (flock; on Windows a named
// mutex, which needs no file) is a real lock. A device that
// is unplugged and plugged again gets the same path, as a hidraw node does.
//
// At start it reads the simulated controller's KLV_SIM_* variables (see
// docs/device.md) and its own:
//   KLV_EMU_DIR=FOLDER     where the nodes are made (default: a new temporary folder)
//   KLV_EMU_DENIED=1       the controllers' nodes refuse to open (permission denied)
//   KLV_EMU_READ_DELAY_MS=T every read that gives a report takes T ms (a slow host)
//   KLV_EMU_KEEP_STATE=1   a controller keeps an update under way from one run
//                          to the next while it stays plugged in (with
//                          KLV_EMU_DIR): it refuses a new UpdateStart until it
//                          is unplugged; one not attached at start was
//                          unplugged in between
//   KLV_EMU_NODE_IN_TRACE=1 each OUT line of the trace ends with the node that
//                          took the report (several controllers updated at once)
//   KLV_EMU_PRODUCT=TEXT   the other HID devices' product string (default: USB Keyboard)
//   KLV_EMU_MANUFACTURER=TEXT, KLV_EMU_SERIAL=TEXT  every device's manufacturer
//                          string and serial number (default: Test, empty); a
//                          byte that is not UTF-8 comes as the lone surrogate
//                          U+DC00 + byte
//   KLV_EMU_CONTROL=FILE   commands, one per line, read every 50 ms and then
//                          removed: unplug [NODE] (the first controller, or the
//                          device at NODE), plug [firmware=N] [path=NODE]
//                          [refuse=N] (a controller that answers 0xE5 to its
//                          own report N), reset (gone and back under
//                          the same path within 100 ms), interrupt (the next
//                          read is interrupted by a signal), failenum N (the
//                          next N enumerations fail)
struct EmuControl
{
    // Back to the state the environment describes (one KLV-R4 at firmware
    // 100 by default), with an empty trace; handles still open go dead.
    static void reset();

    // Attach a device; returns its node's path. A path already used by an
    // unplugged device can be given to plug it back there.
    static std::string plugController (int firmwareVersion = 100, const std::string& path = {});
    static std::string plugForeignDevice();
    static bool unplug (const std::string& path);
    static std::vector<std::string> attached();

    // Unplugged and plugged again under the same path at once: every handle
    // to the old device fails from now on.
    static bool replug (const std::string& path);

    static void setDenied (const std::string& path, bool denied);
    // The handles open on the device now fail every write from now on (as
    // after a reset the host has not noticed yet); new handles work.
    static void failWritesOnOpenHandles (const std::string& path);
    static void interruptNextRead (const std::string& path);
    static void failEnumerations (int count);
    static void setDelayMs (int milliseconds);
    // A controller restarting into its new firmware: from its 0xFC to
    // leaving the bus (0: at once), and how long it stays away.
    static void setLeaveAfterDoneMs (int milliseconds);
    static void setRestartMs (int milliseconds);
    static void setBusyPolls (int polls);
    // Every read that gives a report takes this long (a slow host).
    static void setReadDelayMs (int milliseconds);
    // Every answer sent twice, one right after the other.
    static void setRepeatAnswers (bool repeat);
    static void setSilentAt (int report);
    static void setCodeAt (int report, int code);

    // OUT and IN lines as the simulated controller's trace, with OPEN, CLOSE,
    // PLUG and UNPLUG lines naming the node, BADWRITE for a write that is not
    // a 65-byte report with report id 0 first, INTERRUPTED for a read that a
    // signal interrupted and ENUMFAIL for a failed enumeration.
    static std::vector<std::string> traceLines();
    static std::vector<klvsim::SectionReceived> received (const std::string& path);

    // hid_open_path calls that gave a handle, per path.
    static int opens (const std::string& path);
    // Handles open now, on every device.
    static int openHandles();
    // How often one handle was used by two threads at the same time.
    static int concurrentUses();
};
} // namespace klvemu
