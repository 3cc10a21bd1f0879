#pragma once

#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace platform
{
// What the programs and the bridges say when the system refuses them a thread
// (a task limit such as ulimit -u, or no address space for another stack).
inline constexpr const char* threadRefused = "the system refused a new thread";

// Starts run on thread. False when the system refuses a thread: std::thread
// then throws, and a thread start must never end the process; thread stays
// empty (not joinable). Any thread may call it.
template <typename Run>
bool startThread (std::thread& thread, Run&& run) noexcept
{
    try
    {
        thread = std::thread (std::forward<Run> (run));
        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

// True when the system gives this process a new thread now (one is started
// and ended at once).
inline bool canStartThread() noexcept
{
    std::thread probe;
    if (!startThread (probe, [] {}))
        return false;
    probe.join();
    return true;
}
} // namespace platform
