#include "platform/hidbridge/hidapi/NodeLock.h"

#include <windows.h>

#include <cctype>
#include <cstdint>
#include <cstdio>

namespace hidbridge
{
NodeLock::Result NodeLock::acquire (const std::string& path, std::unique_ptr<NodeLock>& lock)
{
    lock.reset();

    // Windows has no advisory lock on a HID device interface: a named mutex
    // per device path, in the global namespace so that every session sees it.
    // The claim is the mutex's existence, not its ownership: ownership
    // belongs to a thread, and the bridge takes a claim on one thread (the
    // caller of HID_Start, or its watcher) and may let it go on another. The
    // system removes the mutex when the last handle to it closes, so a
    // process that ends lets its claims go. Device paths are case-insensitive
    // and may not appear in a name as they are: the name carries a hash of
    // the lower-case path.
    std::uint64_t hash = 1469598103934665603ull;
    for (const char c : path)
    {
        hash ^= (std::uint64_t) (unsigned char) std::tolower ((unsigned char) c);
        hash *= 1099511628211ull;
    }
    char name[64];
    std::snprintf (name, sizeof (name), "Global\\klv-r4-hidbridge-%016llx", (unsigned long long) hash);

    HANDLE mutex = CreateMutexA (nullptr, FALSE, name);
    if (mutex == nullptr) // one of another user, which this user may not open
        return GetLastError() == ERROR_ACCESS_DENIED ? Result::inUse : Result::gone;

    if (GetLastError() == ERROR_ALREADY_EXISTS)
    {
        CloseHandle (mutex);
        return Result::inUse;
    }

    lock.reset (new NodeLock ((std::intptr_t) mutex));
    return Result::claimed;
}

NodeLock::~NodeLock()
{
    CloseHandle ((HANDLE) handle);
}

namespace os
{
    void blockSignals() {}

    void clearError()
    {
        SetLastError (0);
    }

    bool interrupted()
    {
        return false;
    }

    OpenFailure openFailure()
    {
        return GetLastError() == ERROR_ACCESS_DENIED ? OpenFailure::heldOpen : OpenFailure::other;
    }
} // namespace os
} // namespace hidbridge
