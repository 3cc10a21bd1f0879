#pragma once

#include <juce_core/juce_core.h>

#include <shared_mutex>

// Closes once, on Ctrl-C or SIGTERM: after close() has returned no report
// starts on its way. Workers send through it side by side; close() waits
// for the writes already under way, so what was sent is known.
class SendGate
{
public:
    SendGate() = default;

    template <typename Write>
    bool send (Write&& write)
    {
        std::shared_lock<std::shared_mutex> l (lock);
        if (closed)
            return false;
        write();
        return true;
    }

    void close()
    {
        std::unique_lock<std::shared_mutex> l (lock);
        closed = true;
    }

private:
    std::shared_mutex lock;
    bool closed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SendGate)
};
