#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// Calls a function at an interval on the message thread while it is on.
class PeriodicCheck : private juce::Timer
{
public:
    PeriodicCheck (int intervalMs, std::function<void()> check);
    ~PeriodicCheck() override;

    void setOn (bool on);

private:
    void timerCallback() override;

    const int interval;
    const std::function<void()> function;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PeriodicCheck)
};
