#pragma once

#include <juce_core/juce_core.h>

#include "platform/hidbridge/DeviceTypes.h"
#include "platform/hidbridge/hidbridge_devices.h"

#include <string>
#include <vector>

// The device bridge beside klvupd, loaded at run time: build/bin's klvupd
// loads only the real libhidbridge.so (hidbridge.dll), the demo's only the
// simulated one (each executable names its own file to the commands), so a
// tool for real controllers never drives a simulated one. The HID_* calls
// may come from any thread, as the bridge allows.
class BridgeLibrary
{
public:
    BridgeLibrary() = default;

    static constexpr int controllerType = hidbridge::klvR4DeviceType;

    // The full path of the bridge file fileName beside the running tool.
    static std::string pathBesideTool (const char* fileName);

    // False, with why, when the library or one of its ten calls is missing.
    bool load (const std::string& path, std::string& why);

    int (*initialise) (void*) = nullptr;
    int (*setCallback) (void*, int, int, int) = nullptr;
    int (*start)() = nullptr;
    int (*stop)() = nullptr;
    int (*finalise)() = nullptr;
    int (*enumerate) (int*) = nullptr;
    int (*deviceType) (int) = nullptr;
    int (*firmware) (int, int*, int) = nullptr;
    int (*input) (int, unsigned char*, int*) = nullptr;
    int (*write) (int, const unsigned char*, int) = nullptr;
    int (*list) (HidbridgeDeviceInfo*, int) = nullptr; // this project's bridges only

    struct Controller
    {
        int number = -1;
        int version = 0;
        bool versionExact = true; // false: the model's version, as the maker's call tells it
        std::string path;         // empty when the bridge does not tell
    };

    // The KLV-R4s the bridge offers, in its order, each with its firmware
    // version. Without the device list the maker's call tells one version per
    // model, the first controller's: the others get it too, marked not exact
    // (what the program itself would take for its controller).
    std::vector<Controller> controllers() const;

private:
    void* library = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BridgeLibrary)
};
