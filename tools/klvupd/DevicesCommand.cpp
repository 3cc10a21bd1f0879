#include "DevicesCommand.h"

#include "AccessAdvice.h"
#include "BridgeLibrary.h"
#include "controller/updatefile/VersionText.h"
#include "platform/ExecutableFolder.h"
#include "platform/ThreadStart.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr int controllerType = BridgeLibrary::controllerType;
constexpr int productColumns = 24;

void printListed (const BridgeLibrary& bridge)
{
    std::vector<HidbridgeDeviceInfo> infos (HIDBRIDGE_MAX_DEVICES);
    const int count = std::min (bridge.list (infos.data(), (int) infos.size()), (int) infos.size());
    if (count == 0)
        std::printf ("No HID device found.\n");
    else
        std::printf ("%-4s %-5s %-*s %-8s %-9s %s\n", "NO", "TYPE", productColumns, "PRODUCT", "RELEASE",
                     "FIRMWARE", "STATE");

    // NO: the controller's number for klvupd flash --device, counted from 1
    // in the order flash lists them.
    int usable = 0, controllers = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto& d = infos[(size_t) i];
        const bool controller = d.type == controllerType;
        const std::string number = controller && d.number >= 0 ? std::to_string (++controllers) : "-";
        const std::string version = controller ? VersionText::of (d.firmwareVersion) : "-";
        std::string state = !controller ? "not a KLV-R4: never opened"
                            : d.usable  ? "ready"
                                        : std::string ("cannot be used: ") + d.problem;
        usable += controller && d.usable ? 1 : 0;
        // The product string and the path are the device's words: escaped,
        // and the product cut to its column.
        std::printf ("%-4s %-5d %s 0x%04x   %-9s %s\n", number.c_str(), d.type,
                     CommandLine::column (d.product, productColumns).c_str(), d.releaseNumber,
                     version.c_str(), CommandLine::printable (state).c_str());
        std::printf ("     %s\n", CommandLine::printable (d.path).c_str());
    }

    if (usable == 0)
        std::printf ("No KLV-R4 the program can use.\n");
    if (const auto advice = AccessAdvice::forBlockedController (
            bridge, platform::executableFolder().getFullPathName().toStdString());
        usable == 0 && !advice.empty())
        std::printf ("%s\n", CommandLine::printable (advice).c_str());
}

// The maker's library tells less: the numbers, types and the version.
void printEnumerated (const BridgeLibrary& bridge)
{
    int numbers[HIDBRIDGE_MAX_DEVICES];
    const int count = std::min (bridge.enumerate (numbers), HIDBRIDGE_MAX_DEVICES);
    std::printf ("%d HID devices.\n", count);
    int controllers = 0;
    for (int i = 0; i < count; ++i)
    {
        const int type = bridge.deviceType (numbers[i]);
        const auto number = type == controllerType ? std::to_string (++controllers) : std::string ("-");
        std::printf ("%-4s type %d\n", number.c_str(), type);
    }

    int version[2] = {0, 0};
    if (bridge.firmware (controllerType, version, 1) != 0 || version[0] != 0)
        std::printf ("KLV-R4 firmware %s\n", VersionText::of (version[0]).c_str());
    else
        std::printf ("No KLV-R4 the program can use.\n");
}
} // namespace

namespace DevicesCommand
{
int run (juce::ArgumentList arguments)
{
    if (CommandLine::indexOfOption (arguments, "--help|-h") == 0)
    {
        std::printf ("Usage: klvupd devices\n\n"
                     "Lists the HID devices that the device bridge beside klvupd (" KLVUPD_BRIDGE_FILE ")\n"
                     "sees: number, type, USB product string, release number, and for a KLV-R4 its\n"
                     "firmware version and whether the program can use it.\n");
        return CommandLine::exitOk;
    }
    const auto operands = CommandLine::takeOperandsAfterDoubleDash (arguments, "");
    if (arguments.size() == 0 && !operands.isEmpty())
        arguments.arguments.add ({operands[0]});
    if (arguments.size() > 0)
    {
        return CommandLine::usageError ("klvupd devices",
                                        "unexpected argument '" +
                                            CommandLine::printable (arguments[0].text.toStdString()) + "'");
    }

    const auto path = BridgeLibrary::pathBesideTool();
    BridgeLibrary bridge;
    std::string why;
    if (!bridge.load (path, why))
    {
        std::fprintf (stderr, "klvupd devices: cannot load the device bridge %s: %s\n", path.c_str(),
                      why.c_str());
        return CommandLine::exitError;
    }

    std::printf ("Device bridge: %s\n", CommandLine::printable (path).c_str());
    bridge.initialise (nullptr);
    bridge.setCallback (nullptr, 0, 0, 0);
    if (bridge.start() == 0)
    {
        std::fprintf (stderr, "klvupd devices: the device bridge did not start: %s\n",
                      platform::threadRefused);
        bridge.finalise();
        return CommandLine::exitError;
    }
    if (bridge.list != nullptr)
        printListed (bridge);
    else
        printEnumerated (bridge);
    bridge.stop();
    bridge.finalise();
    return CommandLine::exitOk;
}
} // namespace DevicesCommand
