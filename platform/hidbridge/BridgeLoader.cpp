// The device bridge's calls for a Windows program that loads its bridge at
// run time instead of linking it: a program without the file, or with a file
// that lacks a call, then starts all the same and says so on its screen
// (platform/BridgeLibrary.h), where a linked one would die with the system's
// message before its first line. The device layer calls HID_* as it does
// against a linked bridge; each call forwards to the loaded library, or does
// nothing and reports failure when there is none.
//
// KLV_BRIDGE_FILE names the file, KLV_PROGRAM_NAME the program. The file is
// loaded by its full path in the executable's folder, never through the
// search path, so a file of that name elsewhere (the working directory,
// PATH, the system folder) is never taken.
#include "platform/BridgeLibrary.h"
#include "platform/hidbridge/hidbridge.h"

#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

namespace
{
using Initialize = int (HIDBRIDGE_CALL*) (void*);
using SetCallback = int (HIDBRIDGE_CALL*) (void*, int, int, int);
using NoArguments = int (HIDBRIDGE_CALL*)();
using EnumHIDno = int (HIDBRIDGE_CALL*) (int*);
using GetDeviceType = int (HIDBRIDGE_CALL*) (int);
using GetFirmwareVersion = int (HIDBRIDGE_CALL*) (int, int*, int);
using Input = int (HIDBRIDGE_CALL*) (int, unsigned char*, int*);
using Write = int (HIDBRIDGE_CALL*) (int, const unsigned char*, int);

struct Calls
{
    Initialize initialize = nullptr;
    SetCallback setCallback = nullptr;
    NoArguments start = nullptr, stop = nullptr, finalize = nullptr;
    EnumHIDno enumHIDno = nullptr;
    GetDeviceType getDeviceType = nullptr;
    GetFirmwareVersion getFirmwareVersion = nullptr;
    Input input = nullptr;
    Write write = nullptr;
};

std::wstring executableFolder()
{
    std::vector<wchar_t> path (MAX_PATH);
    for (;;)
    {
        const DWORD n = GetModuleFileNameW (nullptr, path.data(), (DWORD) path.size());
        if (n == 0)
            return {};
        if (n < path.size())
        {
            std::wstring text (path.data(), n);
            const auto slash = text.find_last_of (L"\\/");
            return slash == std::wstring::npos ? std::wstring() : text.substr (0, slash + 1);
        }
        if (path.size() >= 32768)
            return {};
        path.resize (path.size() * 2);
    }
}

template <typename Function>
bool find (HMODULE module, const char* name, Function& call)
{
    call = reinterpret_cast<Function> (reinterpret_cast<void*> (GetProcAddress (module, name)));
    if (call == nullptr)
        std::fprintf (stderr, "%s: %ls lacks the call %s: no controller can be updated\n", KLV_PROGRAM_NAME,
                      KLV_BRIDGE_FILE, name);
    return call != nullptr;
}

// All calls or none: a bridge that lacks one is not used at all.
Calls load()
{
    const auto folder = executableFolder();
    HMODULE module = nullptr;
    if (!folder.empty())
        // Its own imports are looked for beside it first.
        module = LoadLibraryExW ((folder + KLV_BRIDGE_FILE).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr)
    {
        std::fprintf (stderr,
                      "%s: %ls is missing beside the program (error %lu): no controller can be updated\n",
                      KLV_PROGRAM_NAME, KLV_BRIDGE_FILE, GetLastError());
        return {};
    }

    Calls calls;
    const bool whole = find (module, "HID_Initialize", calls.initialize) &&
                       find (module, "HID_SetCallback", calls.setCallback) &&
                       find (module, "HID_Start", calls.start) && find (module, "HID_Stop", calls.stop) &&
                       find (module, "HID_Finalize", calls.finalize) &&
                       find (module, "HID_EnumHIDno", calls.enumHIDno) &&
                       find (module, "HID_GetDeviceType", calls.getDeviceType) &&
                       find (module, "HID_GetFirmwareVersion", calls.getFirmwareVersion) &&
                       find (module, "HID_Input", calls.input) && find (module, "HID_Write", calls.write);
    if (!whole)
    {
        FreeLibrary (module);
        return {};
    }
    return calls;
}

// The bridge's name in the program's narrow text, for its screen.
const char* bridgeFileName()
{
    static const std::string name = []
    {
        std::string narrow;
        for (const wchar_t* c = KLV_BRIDGE_FILE; *c != 0; ++c)
            narrow += (char) *c;
        return narrow;
    }();
    return name.c_str();
}

// Loaded as the program starts, before its first window.
const Calls bridge = []
{
    auto calls = load();
    if (calls.initialize == nullptr)
        platform::setMissingBridge (bridgeFileName());
    return calls;
}();
} // namespace

extern "C"
{
    int HIDBRIDGE_CALL HID_Initialize (void* moduleInstance)
    {
        return bridge.initialize != nullptr ? bridge.initialize (moduleInstance) : 0;
    }

    int HIDBRIDGE_CALL HID_SetCallback (void* window, int inputMessage, int arrivalMessage,
                                        int removalMessage)
    {
        return bridge.setCallback != nullptr
                   ? bridge.setCallback (window, inputMessage, arrivalMessage, removalMessage)
                   : 0;
    }

    int HIDBRIDGE_CALL HID_Start (void)
    {
        return bridge.start != nullptr ? bridge.start() : 0;
    }

    int HIDBRIDGE_CALL HID_Stop (void)
    {
        return bridge.stop != nullptr ? bridge.stop() : 0;
    }

    int HIDBRIDGE_CALL HID_Finalize (void)
    {
        return bridge.finalize != nullptr ? bridge.finalize() : 0;
    }

    int HIDBRIDGE_CALL HID_EnumHIDno (int* deviceNumbers)
    {
        return bridge.enumHIDno != nullptr ? bridge.enumHIDno (deviceNumbers) : 0;
    }

    int HIDBRIDGE_CALL HID_GetDeviceType (int deviceNumber)
    {
        return bridge.getDeviceType != nullptr ? bridge.getDeviceType (deviceNumber) : 0;
    }

    int HIDBRIDGE_CALL HID_GetFirmwareVersion (int deviceType, int* buffer, int count)
    {
        return bridge.getFirmwareVersion != nullptr ? bridge.getFirmwareVersion (deviceType, buffer, count)
                                                    : 0;
    }

    int HIDBRIDGE_CALL HID_Input (int deviceNumber, unsigned char* buffer, int* length)
    {
        if (bridge.input != nullptr)
            return bridge.input (deviceNumber, buffer, length);
        if (length != nullptr)
            *length = 0;
        return 0;
    }

    int HIDBRIDGE_CALL HID_Write (int deviceNumber, const unsigned char* data, int length)
    {
        return bridge.write != nullptr ? bridge.write (deviceNumber, data, length) : 0;
    }
}
