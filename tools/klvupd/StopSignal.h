#pragma once

#include <functional>

// Ctrl-C and SIGTERM for klvupd flash: taken off every thread and waited
// for on one thread of their own, which runs onStop (once) outside any
// signal handler, so it may lock and print.
namespace StopSignal
{
// Call before any other thread starts: threads inherit the blocked signals.
void watch (std::function<void (int signal)> onStop);
} // namespace StopSignal
