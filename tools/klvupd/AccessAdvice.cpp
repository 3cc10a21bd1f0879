#include "tools/klvupd/AccessAdvice.h"

#include "tools/klvupd/System.h"

#include <cstring>
#include <optional>
#include <vector>

namespace AccessAdvice
{
namespace
{
    // The first KLV-R4 the bridge sees but cannot use.
    std::optional<HidbridgeDeviceInfo> firstBlocked (const BridgeLibrary& bridge)
    {
        if (bridge.list == nullptr)
            return std::nullopt;

        std::vector<HidbridgeDeviceInfo> devices (HIDBRIDGE_MAX_DEVICES);
        const int n = std::min (bridge.list (devices.data(), (int) devices.size()), (int) devices.size());
        for (int i = 0; i < n; ++i)
        {
            const auto& d = devices[(size_t) i];
            if (d.type == BridgeLibrary::controllerType && d.usable == 0)
                return d;
        }
        return std::nullopt;
    }
} // namespace

std::string forBlockedController (const BridgeLibrary& bridge, const std::string& toolFolder)
{
    const auto d = firstBlocked (bridge);
    if (!d)
        return {};

    const std::string where = "A KLV-R4 is attached at " + std::string (d->path) + " but ";
    if (std::strcmp (d->problem, HIDBRIDGE_PROBLEM_DENIED) == 0)
        return where + "you have no permission to open it. " + System::deniedAdvice (toolFolder);
    if (std::strcmp (d->problem, HIDBRIDGE_PROBLEM_IN_USE) == 0)
        return where + "another program is using it: close that program and try again.";
    return where + "it cannot be opened (" + d->problem + ").";
}

bool threadRefused (const BridgeLibrary& bridge)
{
    const auto d = firstBlocked (bridge);
    return d && std::strcmp (d->problem, HIDBRIDGE_PROBLEM_NO_THREAD) == 0;
}
} // namespace AccessAdvice
