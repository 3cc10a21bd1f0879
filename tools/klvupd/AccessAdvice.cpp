#include "tools/klvupd/AccessAdvice.h"

#include "tools/klvupd/System.h"

#include "platform/hidbridge/DeviceAccess.h"

namespace AccessAdvice
{
std::string forBlockedController (const BridgeLibrary& bridge, const std::string& toolFolder)
{
    const auto d = hidbridge::firstBlockedController (bridge.list);
    if (!d)
        return {};

    // A simulated controller has no node to name.
    const std::string path = d->path;
    const std::string where =
        "A KLV-R4 is attached " + (path.empty() ? std::string() : "at " + path + " ") + "but ";
    switch (hidbridge::accessOf (*d))
    {
        case hidbridge::DeviceAccess::denied:
            return where + "you have no permission to open it. " + System::deniedAdvice (toolFolder);
        case hidbridge::DeviceAccess::heldOpen:
            return where + "you have no permission to open it. Windows refused this user access to it: close "
                           "any other program that may hold it, then unplug the controller and plug it in "
                           "again.";
        case hidbridge::DeviceAccess::inUse:
            return where + "another program is using it: close that program and try again.";
        case hidbridge::DeviceAccess::usable:
        case hidbridge::DeviceAccess::unopened:
        case hidbridge::DeviceAccess::noThread:
            break;
    }
    const std::string problem = d->problem;
    return where + "it cannot be opened" + (problem.empty() ? std::string() : " (" + problem + ")") + ".";
}

bool threadRefused (const BridgeLibrary& bridge)
{
    const auto d = hidbridge::firstBlockedController (bridge.list);
    return d && hidbridge::accessOf (*d) == hidbridge::DeviceAccess::noThread;
}
} // namespace AccessAdvice
