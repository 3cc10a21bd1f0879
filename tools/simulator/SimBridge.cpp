// The ten library calls of the simulated libhidbridge.so, all handed to the
// one simulated bus.
#include "platform/hidbridge/hidbridge.h"
#include "tools/simulator/SimBus.h"

using klvsim::SimBus;

int HID_Initialize (void*)
{
    return 1;
}

int HID_SetCallback (void* window, int inputMessage, int arrivalMessage, int removalMessage)
{
    SimBus::get().setCallback (static_cast<HWND> (window), inputMessage, arrivalMessage, removalMessage);
    return 1;
}

int HID_Start()
{
    SimBus::get().start();
    return 1;
}

int HID_Stop()
{
    SimBus::get().stop();
    return 1;
}

int HID_Finalize()
{
    SimBus::get().stop();
    return 1;
}

int HID_EnumHIDno (int* deviceNumbers)
{
    return SimBus::get().enumerate (deviceNumbers);
}

int HID_GetDeviceType (int deviceNumber)
{
    return SimBus::get().deviceType (deviceNumber);
}

int HID_GetFirmwareVersion (int deviceType, int* buffer, int count)
{
    return SimBus::get().firmwareVersion (deviceType, buffer, count);
}

int HID_Input (int deviceNumber, unsigned char* buffer, int* length)
{
    return SimBus::get().input (deviceNumber, buffer, length);
}

int HID_Write (int deviceNumber, const unsigned char* data, int length)
{
    return SimBus::get().write (deviceNumber, data, length);
}
