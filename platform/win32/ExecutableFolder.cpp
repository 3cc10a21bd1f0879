#include <windows.h>

#include "platform/ExecutableFolder.h"

#include <vector>

namespace platform
{
juce::File executableFolder()
{
    // The full path of the process's own .exe (module handle null), grown
    // until it fits: paths longer than MAX_PATH are cut short otherwise.
    std::vector<wchar_t> path (MAX_PATH);

    for (;;)
    {
        const DWORD n = ::GetModuleFileNameW (nullptr, path.data(), (DWORD) path.size());

        if (n == 0)
            return {};

        if (n < path.size())
        {
            path.resize (n);
            break;
        }

        if (path.size() >= 32768)
            return {};

        path.resize (path.size() * 2);
    }

    const juce::String text (path.data(), path.size());

    if (!juce::File::isAbsolutePath (text))
        return {};

    return juce::File (text).getParentDirectory();
}
} // namespace platform
