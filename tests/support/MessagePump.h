#pragma once

#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace juce
{
// JUCE's own dispatch step (juce_linux_Messaging.cpp). The tests run the
// message loop with the step MessageManager::runDispatchLoopUntil is made of:
// that one stops dispatching for good once a quit has been asked for, which
// some tests do.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// Runs the message loop on this (the message) thread until done() holds.
// The bound only keeps a broken build from hanging; it is not a timing goal.
inline bool pumpUntil (const std::function<bool()>& done, int boundMs = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (boundMs);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

// Runs the message loop until everything posted before this call has been
// handled: a marker posted now comes out after it.
inline bool pumpPending()
{
    auto reached = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([reached] { *reached = true; });
    return pumpUntil ([reached] { return *reached; });
}
