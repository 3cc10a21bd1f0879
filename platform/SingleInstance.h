#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
// Tells the running instance that the program was started again.
//
// JUCE's own lock keeps a second process from starting; on Windows JUCE also
// tells the running instance, which then gets anotherInstanceStarted. On
// Linux JUCE takes the lock but tells nobody, so this layer carries the
// command line over a per-user local socket instead. On Windows all three
// calls do nothing.
struct SingleInstance
{
    // Called by the instance that holds the lock: accept later starts'
    // command lines and pass each to anotherInstanceStarted on the message
    // thread.
    static void listen (const juce::String& appName);
    static void stopListening();

    // Called by every starting process before the lock is tried: if another
    // instance listens, hand it this start's command line. Returns true when
    // one was reached.
    static bool notifyRunningInstance (const juce::String& appName, const juce::String& commandLine);
};
} // namespace platform
