#include "device/ControllerAccess.h"

#include "platform/BridgeExtras.h"
#include "platform/hidbridge/DeviceAccess.h"

ControllerAccess controllerAccessFor (hidbridge::DeviceAccess access)
{
    switch (access)
    {
        case hidbridge::DeviceAccess::denied:
            return ControllerAccess::denied;
        case hidbridge::DeviceAccess::inUse:
        case hidbridge::DeviceAccess::heldOpen:
            return ControllerAccess::inUse;
        case hidbridge::DeviceAccess::usable:
        case hidbridge::DeviceAccess::unopened:
        case hidbridge::DeviceAccess::noThread: // tried again at the bridge's next look
            break;
    }
    return ControllerAccess::unknown;
}

ControllerAccess blockedControllerAccess()
{
    using ListDevices = int (HIDBRIDGE_CALL*) (HidbridgeDeviceInfo*, int);
    const auto blocked = hidbridge::firstBlockedController (
        reinterpret_cast<ListDevices> (platform::bridgeFunction ("HIDBRIDGE_ListDevices")));
    return blocked ? controllerAccessFor (hidbridge::accessOf (*blocked)) : ControllerAccess::unknown;
}
