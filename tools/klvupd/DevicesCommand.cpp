/*
 * Runs `klvupd devices`: loads the device bridge, starts it, gathers what it tells into one list
 * of Device records and prints that as a table or as JSON lines. Two gatherers fill the same
 * record, one for a bridge that has a list call and one for a bridge that has not, so both
 * printers work from either source and show what was not told as a dash, a question mark or null.
 * The bridge is initialised, given its callback settings and started before it is asked for
 * devices, and is stopped and finalised after printing. Each failure goes through one helper that
 * adds a JSON error line when JSON was asked for.
 */
#include "tools/klvupd/DevicesCommand.h"

#include "controller/updatefile/VersionText.h"
#include "platform/ExecutableFolder.h"
#include "platform/ThreadStart.h"
#include "tools/klvupd/AccessAdvice.h"
#include "tools/klvupd/BridgeLibrary.h"
#include "tools/klvupd/JsonView.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr int controllerType = BridgeLibrary::controllerType;
// Used for the heading and for the cells, so that the columns after the product line up.
constexpr int productColumns = 24;

// One HID device as the bridge tells it; unknown is what the maker's library
// does not say (product, release, usable, path).
struct Device
{
    int controller = 0; // its number for flash --device, from 1; 0 when not a KLV-R4 offered
    int type = 0;
    bool known = true; // false: only the number and type are known
    std::string product, path, problem;
    int release = 0, version = 0;
    // versionExact is false when version was read from another controller than this one.
    bool versionExact = true, usable = false;
};

// Copies each entry into strings of its own, so the result does not depend on infos after the
// return.
std::vector<Device> listed (const BridgeLibrary& bridge)
{
    std::vector<HidbridgeDeviceInfo> infos (HIDBRIDGE_MAX_DEVICES);
    // The count is held to the array's size, so the loop cannot read past infos; a count of zero
    // or less gives an empty list.
    const int count = std::min (bridge.list (infos.data(), (int) infos.size()), (int) infos.size());
    std::vector<Device> devices;
    int controllers = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto& d = infos[(size_t) i];
        Device device;
        device.type = d.type;
        // Numbered from 1 in the order flash lists them.
        device.controller = d.type == controllerType && d.number >= 0 ? ++controllers : 0;
        device.product = d.product;
        device.path = d.path;
        // Only a controller can have a problem here: other devices are never opened, so being
        // unusable is no fault of theirs.
        device.problem = d.type == controllerType && !d.usable ? d.problem : "";
        device.release = d.releaseNumber;
        device.version = d.firmwareVersion;
        device.usable = d.type == controllerType && d.usable;
        devices.push_back (device);
    }
    return devices;
}

// The maker's library tells less: the numbers, the types and one version
// per model, the first controller's.
std::vector<Device> enumerated (const BridgeLibrary& bridge)
{
    // enumerate is passed no size, so the array has room for HIDBRIDGE_MAX_DEVICES numbers, and
    // the count is held to the same limit.
    int numbers[HIDBRIDGE_MAX_DEVICES];
    const int count = std::min (bridge.enumerate (numbers), HIDBRIDGE_MAX_DEVICES);
    int version[2] = {0, 0};
    // Either sign is enough: a nonzero result, or a version written although the result was 0.
    const bool versionKnown = bridge.firmware (controllerType, version, 1) != 0 || version[0] != 0;
    std::vector<Device> devices;
    int controllers = 0;
    for (int i = 0; i < count; ++i)
    {
        Device device;
        device.known = false;
        device.type = bridge.deviceType (numbers[i]);
        if (device.type == controllerType)
        {
            device.controller = ++controllers;
            // -1 marks a version that is not known; the table shows it as "?" and the JSON as
            // null.
            device.version = versionKnown ? version[0] : -1;
            // The one version told is the first controller's, so with three controllers the first
            // is exact and the second and third get the "*" in the table.
            device.versionExact = controllers == 1;
        }
        devices.push_back (device);
    }
    return devices;
}

void printTable (const std::vector<Device>& devices, const BridgeLibrary& bridge)
{
    if (devices.empty())
        std::printf ("No HID device found.\n");
    else
        std::printf ("%-4s %-5s %-*s %-8s %-9s %s\n", "NO", "TYPE", productColumns, "PRODUCT", "RELEASE",
                     "FIRMWARE", "STATE");

    // NO: the controller's number for klvupd flash --device.
    int usable = 0;
    for (const auto& d : devices)
    {
        const bool controller = d.type == controllerType;
        const std::string number = d.controller > 0 ? std::to_string (d.controller) : "-";
        const std::string version = !controller ? "-"
                                    : d.version < 0
                                        ? "?"
                                        : VersionText::of (d.version) + (d.versionExact ? "" : "*");
        std::string state = !controller ? "not a KLV-R4: never opened"
                            : !d.known  ? "not told"
                            : d.usable  ? "ready"
                                        : std::string ("cannot be used: ") + d.problem;
        // A controller whose state was not told counts as usable, so the closing message and
        // advice appear only when no controller is ready or might be.
        usable += controller && (d.usable || !d.known) ? 1 : 0;
        // The product string and the path are the device's words: escaped,
        // and the product cut to its column.
        const auto release = d.known ? CommandLine::format ("0x%04x", d.release) : std::string ("-");
        // column() pads the product itself, because printf's width counts bytes and would misalign
        // names with accented or wide characters.
        std::printf ("%-4s %-5d %s %-8s %-9s %s\n", number.c_str(), d.type,
                     CommandLine::column (d.known ? d.product : "-", productColumns).c_str(), release.c_str(),
                     version.c_str(), CommandLine::printable (state).c_str());
        if (!d.path.empty())
            std::printf ("     %s\n", CommandLine::printable (d.path).c_str());
    }

    if (usable == 0)
        std::printf ("No KLV-R4 the program can use.\n");
    if (std::any_of (devices.begin(), devices.end(), [] (const Device& d) { return !d.versionExact; }))
        std::printf ("* This device bridge tells one firmware version for all KLV-R4s, the first one's.\n");
    // The advice is fetched in either case but printed only when no controller counted as usable.
    if (const auto advice = AccessAdvice::forBlockedController (
            bridge, platform::executableFolder().getFullPathName().toStdString());
        usable == 0 && !advice.empty())
        std::printf ("%s\n", CommandLine::printable (advice).c_str());
}

// One object per device, each with the same properties; null stands for what does not apply or was
// not told, so a reader can tell it from 0 or false.
void printJson (const std::vector<Device>& devices)
{
    for (const auto& d : devices)
    {
        const bool controller = d.type == controllerType;
        juce::DynamicObject::Ptr o = new juce::DynamicObject();
        o->setProperty ("event", "device");
        o->setProperty ("controller", d.controller > 0 ? juce::var (d.controller) : juce::var());
        o->setProperty ("type", d.type);
        o->setProperty ("product", d.known ? juce::var (CommandLine::unicode (d.product)) : juce::var());
        o->setProperty ("release", d.known ? juce::var (d.release) : juce::var());
        o->setProperty ("version", controller && d.version >= 0 ? juce::var (d.version) : juce::var());
        o->setProperty ("versionExact",
                        controller && d.version >= 0 ? juce::var (d.versionExact) : juce::var());
        o->setProperty ("usable", !d.known ? juce::var() : juce::var (d.usable));
        o->setProperty ("problem", JsonView::textOrNull (d.problem));
        o->setProperty ("path", JsonView::textOrNull (d.path));
        std::printf ("%s\n", JsonView::line (o).c_str());
    }
}

// Returns status unchanged, so callers can return its result directly. The plain message has
// already gone to standard error by then; only the JSON line goes to standard output.
int fail (bool json, int status, const std::string& why)
{
    if (json)
        std::printf ("%s", JsonView::errorLine (why, status).c_str());
    return status;
}
} // namespace

namespace DevicesCommand
{
int run (juce::ArgumentList arguments, const char* bridgeFile)
{
    // Help is given only when it is the first argument; after another one it is reported as
    // unexpected.
    if (CommandLine::indexOfOption (arguments, "--help|-h") == 0)
    {
        std::printf ("Usage: klvupd devices [--json]\n\n"
                     "Lists the HID devices that the device bridge beside klvupd (%s)\n"
                     "sees: number, type, USB product string, release number, and for a KLV-R4 its\n"
                     "firmware version and whether the program can use it.\n"
                     "\n"
                     "  --json   one JSON object per line and per device (docs/klvupd-json.md)\n",
                     bridgeFile);
        return CommandLine::exitOk;
    }
    // Taken out before --json is looked for, so that in "-- --json" the second word is an operand
    // and not the option.
    const auto operands = CommandLine::takeOperandsAfterDoubleDash (arguments, "");
    const bool json = CommandLine::takeOption (arguments, "--json");
    // No operand is accepted, so the first one is put back to be named in the error below:
    // "devices -- x" complains of 'x'.
    if (arguments.size() == 0 && !operands.isEmpty())
        arguments.arguments.add ({operands[0]});
    if (arguments.size() > 0)
    {
        const auto why =
            "unexpected argument '" + CommandLine::printable (arguments[0].text.toStdString()) + "'";
        return fail (json, CommandLine::usageError ("klvupd devices", why), why);
    }

    const auto path = BridgeLibrary::pathBesideTool (bridgeFile);
    BridgeLibrary bridge;
    std::string why;
    if (!bridge.load (path, why))
    {
        why = "cannot load the device bridge " + path + ": " + why;
        std::fprintf (stderr, "klvupd devices: %s\n", CommandLine::printable (why).c_str());
        return fail (json, CommandLine::exitError, why);
    }

    // Left out with --json, where standard output carries JSON lines only.
    if (!json)
        std::printf ("Device bridge: %s\n", CommandLine::printable (path).c_str());
    bridge.initialise (nullptr);
    bridge.setCallback (nullptr, 0, 0, 0);
    if (bridge.start() == 0)
    {
        why = std::string ("the device bridge did not start: ") + platform::threadRefused;
        std::fprintf (stderr, "klvupd devices: %s\n", why.c_str());
        // start() failed, so there is nothing to stop; initialise() is still undone.
        bridge.finalise();
        return fail (json, CommandLine::exitError, why);
    }
    // list is null when the loaded bridge does not offer that call.
    const auto devices = bridge.list != nullptr ? listed (bridge) : enumerated (bridge);
    if (json)
        printJson (devices);
    else
        printTable (devices, bridge);
    bridge.stop();
    bridge.finalise();
    return CommandLine::exitOk;
}
} // namespace DevicesCommand
