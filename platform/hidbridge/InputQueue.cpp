/*
 * Holds reports first in, first out; both a full push and a take remove from the front.
 */
#include "platform/hidbridge/InputQueue.h"

#include <algorithm>
#include <cstring>

namespace hidbridge
{
void InputQueue::push (std::vector<unsigned char> report)
{
    if (reports.size() >= capacity)
        reports.pop_front();
    reports.push_back (std::move (report));
}

int InputQueue::take (unsigned char* buffer, int bufferSize)
{
    if (reports.empty())
        return -1;

    const auto report = std::move (reports.front());
    reports.pop_front();
    // A 64-byte report taken into 16 bytes returns 16; the other 48 are lost.
    const int n = std::min (bufferSize, (int) report.size());
    std::memcpy (buffer, report.data(), (size_t) n);
    return n;
}
} // namespace hidbridge
