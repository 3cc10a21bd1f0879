#include "AccessAdvice.h"

#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace AccessAdvice
{
namespace
{
    constexpr const char* ruleName = "70-klv-r4.rules";
    // Where udev reads rules from, the package's place first.
    constexpr const char* installedRuleFolders[] = {"/usr/lib/udev/rules.d", "/lib/udev/rules.d",
                                                    "/etc/udev/rules.d"};

    bool exists (const std::string& path)
    {
        struct stat s
        {
        };
        return ::stat (path.c_str(), &s) == 0 && S_ISREG (s.st_mode);
    }

    std::string deniedAdvice (const std::string& toolFolder)
    {
        for (const auto* folder : installedRuleFolders)
            if (const auto rule = std::string (folder) + "/" + ruleName; exists (rule))
                return "The access rule " + rule +
                       " is installed; it gives the controller to the user logged in at this machine's "
                       "own screen and keyboard, not to a remote (ssh) login. Run klvupd there, or plug the "
                       "controller in again if it was attached before the rule was installed.";

        const auto beside = toolFolder + "/" + ruleName;
        const auto source = exists (beside) ? beside : std::string (ruleName);
        return "Install the access rule once: sudo cp " + source +
               " /etc/udev/rules.d/ && sudo udevadm control --reload-rules && sudo udevadm trigger, then "
               "plug the controller in again.";
    }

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
        return where + "you have no permission to open it. " + deniedAdvice (toolFolder);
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
