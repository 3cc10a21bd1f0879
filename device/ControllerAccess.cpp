/*
 * Asks the bridge's optional device listing why an attached KLV-R4 cannot be used. The first
 * unusable one whose problem text is recognised decides the answer; other devices, usable ones and
 * other problems are passed over, and unknown remains when nothing matched.
 */
#include "device/ControllerAccess.h"

#include "platform/BridgeExtras.h"
#include "platform/hidbridge/DeviceTypes.h"
#include "platform/hidbridge/hidbridge_devices.h"

#include <cstring>
#include <vector>

ControllerAccess blockedControllerAccess()
{
    using ListDevices = int (HIDBRIDGE_CALL*) (HidbridgeDeviceInfo*, int);
    const auto list = reinterpret_cast<ListDevices> (platform::bridgeFunction ("HIDBRIDGE_ListDevices"));
    if (list == nullptr)
        return ControllerAccess::unknown;

    std::vector<HidbridgeDeviceInfo> devices (HIDBRIDGE_MAX_DEVICES);
    // The count is capped at the array's size, and a negative one means the loop makes no pass.
    const int n = std::min (list (devices.data(), (int) devices.size()), (int) devices.size());

    for (int i = 0; i < n; ++i)
    {
        const auto& d = devices[(size_t) i];
        if (d.type != hidbridge::klvR4DeviceType || d.usable != 0)
            continue;
        if (std::strcmp (d.problem, HIDBRIDGE_PROBLEM_DENIED) == 0)
        {
            // On Windows a refused open means that another program holds the device.
#if defined(_WIN32)
            return ControllerAccess::inUse;
#else
            return ControllerAccess::denied;
#endif
        }
        if (std::strcmp (d.problem, HIDBRIDGE_PROBLEM_IN_USE) == 0)
            return ControllerAccess::inUse;
    }
    return ControllerAccess::unknown;
}
