#pragma once

#include "platform/hidbridge/DeviceAccess.h"
#include "platform/hidbridge/DeviceTypes.h"

#include <string>
#include <vector>

namespace klvsim
{
// What the simulated controller received of one section, as UpdateStart
// announced it.
struct SectionReceived
{
    bool marked = false;
    int length = 0;
    int checksum = 0;
    std::vector<unsigned char> data; // the data bytes only, without padding (while recording)
    int receivedLength = 0;          // how many data bytes arrived
    bool complete = false;           // every announced byte arrived
    bool matched = false;            // and their CRC-16 matched the announced one
};

// In-process control of the simulated HID bus, for tests: exported by the
// simulated libhidbridge.so beside the ten HID_* functions. Callable from any
// thread; messages that result from a change are posted on the bus's own
// thread while the library is started.
struct SimControl
{
    static constexpr int controllerType = hidbridge::klvR4DeviceType;
    static constexpr int foreignType = 7;

    // Back to one KLV-R4 with firmware 100, no delay, three busy polls, no
    // faults, an empty trace; the environment is not read again.
    static void reset();

    // Attach a KLV-R4 or another HID device; returns its device number.
    static int plugController (int firmwareVersion = 100);
    static int plugForeignDevice();
    static bool unplug (int deviceNumber);
    static std::vector<int> attachedDevices();

    static void setDelayMs (int milliseconds);
    static void setBusyPolls (int polls);
    static void setRestartMs (int milliseconds);
    // From the 0xFC that ends an update to leaving the bus (0: at once).
    static void setLeaveAfterDoneMs (int milliseconds);
    // Every answer sent twice, one right after the other.
    static void setRepeatAnswers (bool repeat);
    // Every answer sent again right ahead of the next answer, the two read
    // in one batch: a late copy with the awaited answer behind it.
    static void setRepeatWithNext (bool repeat);

    // Faults by output report number, counting from 1 (0 turns one off).
    static void setSilentAt (int report);
    static void setCodeAt (int report, int code);
    static void setUnplugAfter (int report);

    // While set to a cause other than usable, the KLV-R4s are attached but
    // never offered to the program, and listed with that cause, as a bridge
    // lists a controller it cannot open.
    static void setBlocked (hidbridge::DeviceAccess cause);

    // A misbehaving library: counts and lengths larger than the buffers given.
    static void setOverstatedCounts (bool overstate);

    // Queue an input report on a device count times, posting one input
    // message for each, as a chattering device would.
    static void injectInputReports (int deviceNumber, const std::vector<unsigned char>& report,
                                    int count = 1);

    // Blocks until every event the bus has queued has run (returns at once
    // when the library is not started).
    static void waitUntilIdle();

    static std::vector<std::string> traceLines();
    static std::vector<SectionReceived> received (int deviceNumber);
    static int outputReportCount();

    // When each output report arrived (steady clock, nanoseconds), for
    // measuring the program's round trip; kept only after setTiming (true).
    static std::vector<long long> outputReportTimes();
    static void setTiming (bool keep);

    // Whether the trace lines and the data received are kept in memory (they
    // are unless turned off; a memory measurement turns them off).
    static void setRecording (bool keep);
    static int enumerationCount();
    static int refusedPosts();
};
} // namespace klvsim
