// libhidbridge.so (hidbridge.dll on Windows) for real devices, on hidapi:
// its bus is the one Bridge (BusCalls.cpp holds the library's ten calls),
// and it lists the HID devices that look like a KLV-R4 for klvupd devices.
#include "platform/hidbridge/hidapi/Bridge.h"
#include "platform/hidbridge/hidbridge_devices.h"

hidbridge::Bus& hidbridge::bus()
{
    return Bridge::get();
}

int HIDBRIDGE_ListDevices (HidbridgeDeviceInfo* infos, int capacity)
{
    return hidbridge::Bridge::get().listDevices (infos, capacity);
}
