#pragma once

#include <functional>

// Ctrl-C, SIGTERM and SIGHUP (a closed terminal or ssh session) for klvupd
// flash: taken off every thread and waited for on one thread of their own,
// which runs onSignal for each one outside any signal handler, so it may
// lock and print. SIGPIPE is ignored: a closed output is a write error.
//
// On Windows the console's events come as the same numbers: Ctrl-C as
// SIGINT, Ctrl-Break as SIGTERM, a closed console window, a logoff or a
// shutdown as SIGHUP (1); each on a thread the system starts for it.
namespace StopSignal
{
inline constexpr int hangUp = 1; // SIGHUP, which Windows' headers lack

// Call before any other thread starts: threads inherit the blocked signals.
// False when the system refuses the thread: the signals then keep their
// usual effect (SIGPIPE stays ignored), and onSignal is never called.
bool watch (std::function<void (int signal)> onSignal);

// No more calls of onSignal once this has returned (it waits for one under
// way); the signals stay taken.
void release();
} // namespace StopSignal
