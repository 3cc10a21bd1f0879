#pragma once

#include "platform/hidbridge/DeviceTypes.h"
#include "platform/hidbridge/hidbridge_devices.h"

#include <algorithm>
#include <optional>
#include <vector>

// Why an attached KLV-R4 cannot be used, as this project's bridges list it
// (HidbridgeDeviceInfo::access): the bridges fill it, the window program
// (device/ControllerAccess) and klvupd (AccessAdvice) choose their words by
// it. A bridge gives the cause its system means; the front ends never look
// at the system themselves.
namespace hidbridge
{
enum class DeviceAccess
{
    usable = HIDBRIDGE_ACCESS_USABLE,
    unopened = HIDBRIDGE_ACCESS_UNOPENED,
    denied = HIDBRIDGE_ACCESS_DENIED,
    inUse = HIDBRIDGE_ACCESS_IN_USE,
    heldOpen = HIDBRIDGE_ACCESS_HELD_OPEN,
    noThread = HIDBRIDGE_ACCESS_NO_THREAD
};

// The code a listing gives; a number this program does not know (a newer
// bridge's) counts as a cause it cannot name.
inline DeviceAccess accessOf (const HidbridgeDeviceInfo& info)
{
    return info.access >= HIDBRIDGE_ACCESS_USABLE && info.access <= HIDBRIDGE_ACCESS_NO_THREAD
               ? DeviceAccess (info.access)
               : DeviceAccess::unopened;
}

// The bridge's words for a cause, shown as they are (klvupd devices).
inline const char* problemText (DeviceAccess access)
{
    switch (access)
    {
        case DeviceAccess::usable:
            return "";
        case DeviceAccess::denied:
        case DeviceAccess::heldOpen: // what the system itself answered
            return "permission denied";
        case DeviceAccess::inUse:
            return "in use by another program";
        case DeviceAccess::noThread:
            return "the system refused a new thread to read it";
        case DeviceAccess::unopened:
            break;
    }
    return "cannot be opened";
}

// The first KLV-R4 a bridge's listing (HIDBRIDGE_ListDevices, found at run
// time) shows attached but not usable; none when there is no such controller
// or no listing.
template <typename ListDevices>
std::optional<HidbridgeDeviceInfo> firstBlockedController (ListDevices list)
{
    if (list == nullptr)
        return std::nullopt;

    std::vector<HidbridgeDeviceInfo> devices (HIDBRIDGE_MAX_DEVICES);
    const int n = std::min (list (devices.data(), (int) devices.size()), (int) devices.size());
    for (int i = 0; i < n; ++i)
        if (const auto& d = devices[(size_t) i]; d.type == klvR4DeviceType && d.usable == 0)
            return d;
    return std::nullopt;
}
} // namespace hidbridge
