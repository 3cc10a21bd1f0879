#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <set>

// The device numbers klvupd has already seen or claimed, shared by the
// workers: a controller that restarts comes back under a new number, and
// each worker takes one that nobody has taken yet.
class KnownControllers
{
public:
    KnownControllers() = default;

    void add (int number)
    {
        std::lock_guard<std::mutex> l (lock);
        numbers.insert (number);
    }

    // True when number was new and is now this caller's.
    bool claim (int number)
    {
        std::lock_guard<std::mutex> l (lock);
        return numbers.insert (number).second;
    }

private:
    std::mutex lock;
    std::set<int> numbers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnownControllers)
};
