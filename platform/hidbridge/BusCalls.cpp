// The library's ten calls, each handed to its one bus. Compiled into each
// bridge library, whose exports they are.
#include "platform/hidbridge/Bus.h"
#include "platform/hidbridge/hidbridge.h"

using hidbridge::bus;

// The module handle is ignored, and a bus that keeps the default initialise() gives 1 here.
int HID_Initialize (void*)
{
    return bus().initialise() ? 1 : 0;
}

int HID_SetCallback (void* window, int inputMessage, int arrivalMessage, int removalMessage)
{
    bus().setCallback (static_cast<HWND> (window), inputMessage, arrivalMessage, removalMessage);
    // setCallback() returns nothing, so the result is 1 whatever window was passed.
    return 1;
}

int HID_Start()
{
    return bus().start() ? 1 : 0;
}

int HID_Stop()
{
    bus().stop();
    return 1;
}

int HID_Finalize()
{
    // Stopped first, so that finalise() takes nothing down under a running bus. After an earlier
    // HID_Stop this is a second stop(), which a bus has to accept.
    bus().stop();
    bus().finalise();
    return 1;
}

int HID_EnumHIDno (int* deviceNumbers)
{
    return bus().enumerate (deviceNumbers);
}

int HID_GetDeviceType (int deviceNumber)
{
    return bus().deviceType (deviceNumber);
}

int HID_GetFirmwareVersion (int deviceType, int* buffer, int count)
{
    return bus().firmwareVersion (deviceType, buffer, count);
}

int HID_Input (int deviceNumber, unsigned char* buffer, int* length)
{
    // Passed on unchecked: null pointers and a zero size are left to the bus, and
    // InputQueue::startInput tests for them.
    return bus().input (deviceNumber, buffer, length);
}

int HID_Write (int deviceNumber, const unsigned char* data, int length)
{
    return bus().write (deviceNumber, data, length);
}
