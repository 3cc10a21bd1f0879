#pragma once

#include "platform/hidbridge/DeviceAccess.h"

#include <string>

namespace klvsim
{
// How the simulated bus behaves; read once from the KLV_SIM_* environment
// variables (see docs/device.md). A malformed value is reported on stderr
// and its default kept.
struct SimSettings
{
    bool connected = true;
    int firmwareVersion = 100;
    int controllers = 1;    // KLV-R4s attached at start when connected
    int foreignDevices = 0; // other HID devices, enumerated before them
    int delayMs = 0;
    int busyPolls = 3;
    int restartMs = 500;
    int leaveAfterDoneMs = 200;  // from the 0xFC that ends an update to leaving the bus
    bool repeatAnswers = false;  // every answer is sent twice
    bool repeatWithNext = false; // every answer sent again right ahead of the next, in one batch
    int unplugAfter = 0;
    int silentAt = 0;
    int codeAtReport = 0;
    int codeAtValue = 0;
    int delayAtReport = 0; // the answer to this report comes delayAtMs late (not delayMs)
    int delayAtMs = 0;
    int repeatLowMs = -1; // every answer sent again, repeatLowMs to repeatHighMs later
    int repeatHighMs = -1;
    int dropAt = 0;         // leaves the bus on receiving this report, without taking it,
    int dropBackMs = 0;     // and comes back this long after, with the state it had
    bool laxFinish = false; // UpdateFinish does not check that every section arrived
    int plugAfterMs = -1;
    // Anything but usable: the KLV-R4s are attached but never offered, and
    // listed with this cause, as a bridge lists one it cannot open.
    hidbridge::DeviceAccess blocked = hidbridge::DeviceAccess::usable;
    int unplugAtMs = -1;
    std::string traceFile;

    static SimSettings fromEnvironment();
};
} // namespace klvsim
