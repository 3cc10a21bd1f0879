#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace hidbridge
{
// A claim on one device node that keeps every other process (another user's
// updater, a second program) from driving the same controller: an exclusive
// advisory lock on the node, held while the bridge has the device open.
class NodeLock
{
public:
    enum class Result
    {
        claimed,
        denied, // no permission to open the node
        inUse,  // another process holds the claim
        gone    // the node went away
    };

    // On success `lock` holds the claim until it is destroyed.
    static Result acquire (const std::string& path, std::unique_ptr<NodeLock>& lock);

    ~NodeLock();

    NodeLock (const NodeLock&) = delete;
    NodeLock& operator= (const NodeLock&) = delete;

private:
    explicit NodeLock (std::intptr_t h) : handle (h) {}

    std::intptr_t handle;
};

// The operating-system details the bridge's threads need besides the lock.
namespace os
{
    // Keeps asynchronous signals off the calling thread (a bridge thread), so
    // that a signal meant for the program never interrupts a device read.
    void blockSignals();

    // Whether the failed call just made was interrupted by a signal and can be
    // repeated. Clear the error first with clearError().
    void clearError();
    bool interrupted();

    // Why the open just made failed, as this system means it: for want of
    // permission (denied), or, on Windows, whose answer to an open of a HID
    // device that another program holds open is "access denied", for that.
    enum class OpenFailure
    {
        denied,
        heldOpen,
        other
    };
    OpenFailure openFailure();

    // Whether a read without a time limit still hands out the reports a
    // device sent before its read with a time limit failed. hidapi on Linux
    // polls hidraw before a read with a limit, and that poll reports a
    // removed device even while hidraw holds its last reports (a controller
    // that restarts the moment it has answered); a read without a limit
    // reads hidraw at once, gets them, then fails, and never waits on a
    // device that has gone. On Windows such a read could wait for ever.
#if defined(_WIN32)
    constexpr bool lastReportsReadableAfterFailure = false;
#else
    constexpr bool lastReportsReadableAfterFailure = true;
#endif
} // namespace os
} // namespace hidbridge
