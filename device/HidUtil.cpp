#include "device/HidUtil.h"

#include "platform/hidbridge/DeviceTypes.h"
#include "platform/hidbridge/hidbridge.h"

#include <algorithm>
#include <iterator>

namespace
{
constexpr const char* windowClassName = "HID_WINDOW_CALLBACK";

// Device type the library reports for each model index.
constexpr int deviceTypes[] = {0, hidbridge::klvR4DeviceType};

// The one initialised HidUtil, for the window procedure. Message thread only.
HidUtil* registeredUtil = nullptr;
} // namespace

HidUtil::~HidUtil()
{
    shutdown();
}

bool HidUtil::initialise (HidHandler* newHandler, int newModelIndex)
{
    if (registeredUtil != nullptr)
        return false;

    registeredUtil = this;
    handler = newHandler;
    modelIndex = newModelIndex;

    moduleInstance = GetModuleHandleA (nullptr);
    if (moduleInstance == nullptr)
    {
        shutdown();
        return false;
    }

    WNDCLASSA windowClass;
    windowClass.style = 0;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = moduleInstance;
    windowClass.hIcon = nullptr;
    windowClass.hCursor = LoadCursor (nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH> (GetStockObject (BLACK_BRUSH));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = windowClassName;
    RegisterClassA (&windowClass);

    window = CreateWindowExA (0, windowClassName, windowClassName, WS_OVERLAPPEDWINDOW | WS_DISABLED, 0, 0,
                              10, 10, nullptr, nullptr, moduleInstance, nullptr);
    if (window == nullptr)
    {
        shutdown();
        return false;
    }
    ShowWindow (window, SW_HIDE);

    HID_Initialize (moduleInstance);
    HID_SetCallback (window, (int) inputReadyMessage, (int) deviceArrivedMessage, (int) deviceGoneMessage);
    if (HID_Start() == 0)
    {
        // The system refused the library a thread: it would never report.
        shutdown();
        return false;
    }
    return true;
}

void HidUtil::shutdown()
{
    closeDevice();

    // Cleared before the window goes, so messages sent during its destruction reach only
    // DefWindowProcA.
    if (registeredUtil == this)
        registeredUtil = nullptr;
    handler = nullptr;

    // A window exists only if initialise went on to start the library, so this also keeps a second
    // shutdown from stopping it again. The window must go before its class, which cannot be
    // unregistered while a window uses it.
    if (moduleInstance != nullptr && window != nullptr)
    {
        HID_Stop();
        HID_SetCallback (nullptr, 0, 0, 0);
        HID_Finalize();
        DestroyWindow (window);
        UnregisterClassA (windowClassName, moduleInstance);
        moduleInstance = nullptr;
        window = nullptr;
    }
}

// The unsigned comparison covers both bounds: -1 becomes 4294967295 and gives 0, as 2 does, while
// 1 gives the KLV-R4 type.
int HidUtil::deviceType() const
{
    // An unknown model looks for type 0, which no device reports.
    return (unsigned int) modelIndex < (unsigned int) std::size (deviceTypes) ? deviceTypes[modelIndex] : 0;
}

bool HidUtil::findDevice()
{
    if (deviceNumber >= 0)
        return true;

    int numbers[HIDBRIDGE_MAX_DEVICES];
    std::fill (std::begin (numbers), std::end (numbers), -1);

    // The library promises at most 128; never read past the array if it lies.
    const int count = juce::jlimit (0, (int) std::size (numbers), HID_EnumHIDno (numbers));
    const int wanted = deviceType();

    for (int i = 0; i < count; ++i)
    {
        if (HID_GetDeviceType (numbers[i]) == wanted)
        {
            deviceNumber = numbers[i];
            return true;
        }
    }

    closeDevice();
    return false;
}

bool HidUtil::closeDevice()
{
    // Only forgets the number, without a library call. The exchange gives true just to the call
    // that ended an open device; 0 is a valid number.
    return deviceNumber.exchange (-1) >= 0;
}

int HidUtil::getFirmwareVersion()
{
    if (deviceNumber < 0)
        return 0;

    // Zeroed first, so the result is 0 if the library fills in nothing.
    int buffer[2] = {0, 0};
    HID_GetFirmwareVersion (deviceType(), buffer, 1);
    return buffer[0];
}

int HidUtil::readInput (unsigned char* buffer, int capacity)
{
    const int number = deviceNumber;
    if (buffer == nullptr || capacity <= 0 || number < 0)
        return 0;

    // Passed in as the room available and read back as the report's length.
    int length = capacity;
    HID_Input (number, buffer, &length);
    return juce::jlimit (0, capacity, length); // the library must not claim more than fits
}

bool HidUtil::writeOutput (const unsigned char* data, int length)
{
    // Loaded once, so the number checked is the number written to, even if the message thread
    // resets deviceNumber in between.
    const int number = deviceNumber;
    if (data == nullptr || length <= 0 || number < 0)
        return false;

    return HID_Write (number, data, length) != 0;
}

LRESULT CALLBACK HidUtil::windowProcedure (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (registeredUtil != nullptr)
        registeredUtil->handleMessage (message, wParam);

    // Also runs for the library's messages and while the window is being created, which needs the
    // default answers to succeed.
    return DefWindowProcA (window, message, wParam, lParam);
}

void HidUtil::handleMessage (UINT message, WPARAM wParam)
{
    const int number = deviceNumber;
    const bool forOpenDevice = number >= 0 && (int) wParam == number;

    if (message == deviceGoneMessage)
    {
        // closeDevice has to come before the call: HidCtrl::deviceRemoved may call findDevice,
        // which would return true at once for a number still held.
        if (forOpenDevice && closeDevice() && handler != nullptr)
            handler->deviceRemoved();
    }
    else if (message == deviceArrivedMessage)
    {
        // Ignored while a device is held. wParam is not used here; findDevice searches the list
        // itself, so the arrival of another type of device tells the handler nothing unless a
        // wanted one is found.
        if (deviceNumber < 0 && findDevice() && handler != nullptr)
            handler->deviceArrived();
    }
    else if (message == inputReadyMessage)
    {
        if (forOpenDevice && handler != nullptr)
            handler->inputReportReceived();
    }
}
