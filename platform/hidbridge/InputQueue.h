#pragma once

#include <cstddef>
#include <deque>
#include <vector>

namespace hidbridge
{
// A device's input reports that HID_Input has not taken yet, oldest first.
// Like a real input buffer it is bounded: when the reader falls behind, the
// oldest go. Not locked itself: the bridge's lock guards it. The bus's
// reader fills it (hidapi/Bridge.cpp, the simulator's SimBus) and posts the
// input message through CallbackWindow; HID_Input takes from it.
class InputQueue
{
public:
    static constexpr std::size_t capacity = 64;

    void push (std::vector<unsigned char> report);
    bool empty() const { return reports.empty(); }

    // Moves the oldest report into buffer, cut to bufferSize bytes, and
    // returns the bytes copied; -1 when there is none.
    int take (unsigned char* buffer, int bufferSize);

    // HID_Input's arguments: *length is the caller's buffer size, which is
    // returned in capacity, and becomes 0 until a report is taken. False
    // when there is nowhere to put one.
    static bool startInput (const unsigned char* buffer, int* length, int& capacity)
    {
        if (length == nullptr)
            return false;
        capacity = *length;
        *length = 0;
        return buffer != nullptr && capacity > 0;
    }

private:
    std::deque<std::vector<unsigned char>> reports;
};
} // namespace hidbridge
