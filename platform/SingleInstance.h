#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace platform
{
// The rule that a user runs one copy of the program: a later start hands its
// command line to the running instance and ends.
//
// On Windows JUCE's own lock is the rule, and JUCE tells the running
// instance itself; this class then leaves everything to it. On Linux JUCE's
// lock is one file in /var/tmp for every user, so the rule is kept here per
// user instead: a lock and a local socket in a folder only the user can
// enter.
class SingleInstance
{
public:
    // Called on the listening thread with each later start's command line.
    using Handler = std::function<void (const juce::String& commandLine)>;

    SingleInstance (const juce::String& appName, Handler onAnotherStart);

    // Stops listening at once, whatever a client is doing, and frees the rule
    // for the next start.
    ~SingleInstance();

    // True where JUCE's own lock is the rule (Windows); elsewhere JUCE's lock
    // must stay unused.
    static bool frameworkLockIsTheRule();

    // Where JUCE is the rule, it hands a later start's command line over as
    // the system gave it, so a path relative to this start's working folder
    // would be read from the running instance's. When another instance runs,
    // this sends it commandLine first (JUCE's own follows); false when none
    // runs, or where claim hands the command line over itself.
    static bool tellRunningInstance (const juce::String& appName, const juce::String& commandLine);

    enum class Start
    {
        first,     // this process holds the rule and hears later starts
        unguarded, // no private folder could be had: this process runs on its own
        another    // the user's running instance was told; this process ends
    };

    Start claim (const juce::String& commandLine);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleInstance)
};
} // namespace platform
