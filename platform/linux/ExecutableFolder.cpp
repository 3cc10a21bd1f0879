#include "platform/ExecutableFolder.h"

#include <string>

#include <unistd.h>

namespace platform
{
juce::File executableFolder()
{
    // The kernel's link to the file this process executes: an absolute path
    // whatever argv[0] was and wherever the process started or moved since.
    std::string path (256, '\0');

    for (;;)
    {
        const auto n = ::readlink ("/proc/self/exe", path.data(), path.size());

        if (n <= 0)
            return {};

        if ((size_t) n < path.size())
        {
            path.resize ((size_t) n);
            break;
        }

        if (path.size() >= 65536)
            return {};

        path.resize (path.size() * 2);
    }

    // A replaced executable reads "/folder/name (deleted)": its folder is
    // still the one it was started from.
    if (path.empty() || path.front() != '/')
        return {};

    return juce::File (juce::String::fromUTF8 (path.data(), (int) path.size())).getParentDirectory();
}
} // namespace platform
