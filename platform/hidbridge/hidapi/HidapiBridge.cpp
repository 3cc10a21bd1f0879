// libhidbridge.so (hidbridge.dll on Windows) for real devices, on hidapi:
// the library's calls, each handed to the one Bridge.
#include "platform/hidbridge/hidapi/Bridge.h"
#include "platform/hidbridge/hidbridge.h"
#include "platform/hidbridge/hidbridge_devices.h"

#include <hidapi/hidapi.h>

using hidbridge::Bridge;

int HID_Initialize (void*)
{
    return hid_init() == 0 ? 1 : 0;
}

int HID_SetCallback (void* window, int inputMessage, int arrivalMessage, int removalMessage)
{
    Bridge::get().setCallback (static_cast<HWND> (window), inputMessage, arrivalMessage, removalMessage);
    return 1;
}

int HID_Start()
{
    Bridge::get().start();
    return 1;
}

int HID_Stop()
{
    Bridge::get().stop();
    return 1;
}

int HID_Finalize()
{
    Bridge::get().stop();
    hid_exit();
    return 1;
}

int HID_EnumHIDno (int* deviceNumbers)
{
    return Bridge::get().enumerate (deviceNumbers);
}

int HID_GetDeviceType (int deviceNumber)
{
    return Bridge::get().deviceType (deviceNumber);
}

int HID_GetFirmwareVersion (int deviceType, int* buffer, int count)
{
    return Bridge::get().firmwareVersion (deviceType, buffer, count);
}

int HID_Input (int deviceNumber, unsigned char* buffer, int* length)
{
    return Bridge::get().input (deviceNumber, buffer, length);
}

int HID_Write (int deviceNumber, const unsigned char* data, int length)
{
    return Bridge::get().write (deviceNumber, data, length);
}

int HIDBRIDGE_ListDevices (HidbridgeDeviceInfo* infos, int capacity)
{
    return Bridge::get().listDevices (infos, capacity);
}
