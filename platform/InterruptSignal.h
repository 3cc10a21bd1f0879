#pragma once

#include <functional>

namespace platform
{
// Ctrl+C in the terminal that started the program, handed to the program on
// the message thread instead of JUCE's own handling, which ends the program
// at once, whatever it is doing, with exit code 0. On Windows a windowed
// program has no terminal: nothing to hear there.
//
// One at a time; made and destroyed on the message thread, after JUCE's
// message manager exists.
class InterruptSignal
{
public:
    explicit InterruptSignal (std::function<void()> onInterrupt);
    ~InterruptSignal();

    InterruptSignal (const InterruptSignal&) = delete;
    InterruptSignal& operator= (const InterruptSignal&) = delete;
};
} // namespace platform
