#include "DevicesCommand.h"

#include "platform/Window.h"
#include "platform/hidbridge/hidbridge_devices.h"

#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <unistd.h>
#include <vector>

// The bridge posts its messages to the window it is given; klvupd gives none,
// but the bridge still needs the function to load.
extern "C" BOOL PostMessageA (HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

namespace
{
constexpr int controllerType = 13;

std::string executableFolder()
{
    char path[4096];
    const auto n = ::readlink ("/proc/self/exe", path, sizeof (path) - 1);
    if (n <= 0)
        return ".";
    path[n] = 0;
    const std::string s (path);
    return s.substr (0, s.find_last_of ('/'));
}

struct Bridge
{
    void* library = nullptr;
    int (*initialise) (void*) = nullptr;
    int (*setCallback) (void*, int, int, int) = nullptr;
    int (*start)() = nullptr;
    int (*stop)() = nullptr;
    int (*finalise)() = nullptr;
    int (*enumerate) (int*) = nullptr;
    int (*deviceType) (int) = nullptr;
    int (*firmware) (int, int*, int) = nullptr;
    int (*list) (HidbridgeDeviceInfo*, int) = nullptr; // our bridges only

    bool load (const std::string& path)
    {
        library = ::dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return false;
        const auto take = [this] (auto& f, const char* name)
        { f = reinterpret_cast<std::remove_reference_t<decltype (f)>> (::dlsym (library, name)); };
        take (initialise, "HID_Initialize");
        take (setCallback, "HID_SetCallback");
        take (start, "HID_Start");
        take (stop, "HID_Stop");
        take (finalise, "HID_Finalize");
        take (enumerate, "HID_EnumHIDno");
        take (deviceType, "HID_GetDeviceType");
        take (firmware, "HID_GetFirmwareVersion");
        take (list, "HIDBRIDGE_ListDevices");
        return initialise && setCallback && start && stop && finalise && enumerate && deviceType && firmware;
    }
};

void printListed (Bridge& bridge)
{
    std::vector<HidbridgeDeviceInfo> infos (HIDBRIDGE_MAX_DEVICES);
    const int count = std::min (bridge.list (infos.data(), (int) infos.size()), (int) infos.size());
    if (count == 0)
        std::printf ("No HID device found.\n");
    else
        std::printf ("%-4s %-5s %-24s %-8s %-9s %s\n", "NO", "TYPE", "PRODUCT", "RELEASE", "FIRMWARE", "STATE");

    int usable = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto& d = infos[(size_t) i];
        const bool controller = d.type == controllerType;
        const std::string number = d.number >= 0 ? std::to_string (d.number) : "-";
        const std::string version = controller ? CommandLine::versionText (d.firmwareVersion) : "-";
        std::string state = !controller ? "not a KLV-R4: never opened"
                            : d.usable  ? "ready"
                                        : std::string ("cannot be used: ") + d.problem;
        usable += controller && d.usable ? 1 : 0;
        std::printf ("%-4s %-5d %-24s 0x%04x   %-9s %s\n", number.c_str(), d.type, d.product, d.releaseNumber,
                     version.c_str(), state.c_str());
        std::printf ("     %s\n", d.path);
    }

    if (usable == 0)
        std::printf ("No KLV-R4 the program can use.\n");
}

// The maker's library tells less: the numbers, types and the version.
void printEnumerated (Bridge& bridge)
{
    int numbers[HIDBRIDGE_MAX_DEVICES];
    const int count = std::min (bridge.enumerate (numbers), HIDBRIDGE_MAX_DEVICES);
    std::printf ("%d HID devices.\n", count);
    for (int i = 0; i < count; ++i)
        std::printf ("%-4d type %d\n", numbers[i], bridge.deviceType (numbers[i]));

    int version[2] = {0, 0};
    if (bridge.firmware (controllerType, version, 1) != 0 || version[0] != 0)
        std::printf ("KLV-R4 firmware %s\n", CommandLine::versionText (version[0]).c_str());
    else
        std::printf ("No KLV-R4 the program can use.\n");
}
} // namespace

namespace DevicesCommand
{
int run (const CommandLine::Args& args)
{
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h"))
    {
        std::printf ("Usage: klvupd devices\n\n"
                     "Lists the HID devices that the device bridge beside klvupd (libhidbridge.so)\n"
                     "sees: number, type, USB product string, release number, and for a KLV-R4 its\n"
                     "firmware version and whether the program can use it.\n");
        return CommandLine::exitOk;
    }
    if (!args.empty())
    {
        std::fprintf (stderr, "klvupd devices: unexpected argument '%s'\n", args[0].c_str());
        return CommandLine::exitError;
    }

    const auto path = executableFolder() + "/libhidbridge.so";
    Bridge bridge;
    if (!bridge.load (path))
    {
        const char* why = ::dlerror();
        std::fprintf (stderr, "klvupd devices: cannot load the device bridge %s: %s\n", path.c_str(),
                      why != nullptr ? why : "a HID_ function is missing");
        return CommandLine::exitError;
    }

    std::printf ("Device bridge: %s\n", path.c_str());
    bridge.initialise (nullptr);
    bridge.setCallback (nullptr, 0, 0, 0);
    bridge.start();
    if (bridge.list != nullptr)
        printListed (bridge);
    else
        printEnumerated (bridge);
    bridge.stop();
    bridge.finalise();
    // Left loaded: the bridge's threads are gone, but it may keep state for
    // the life of the process.
    return CommandLine::exitOk;
}
} // namespace DevicesCommand
