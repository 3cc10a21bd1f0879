/*
 * Adds up the time of short waits, each run between startWait and endWait, until the sum reaches
 * the limit.
 */
#include "controller/transfer/SilenceClock.h"

#include <algorithm>

SilenceClock::SilenceClock (int limitMs) : limit (limitMs) {}

int SilenceClock::startWait()
{
    askedMs = limit < 0 ? stepMs : std::clamp (limit - countedMs, 0, stepMs);
    started = Clock::now();
    return askedMs;
}

void SilenceClock::endWait()
{
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - started).count();
    // For 200 asked, a 5000 ms stop adds 300.
    countedMs += (int) std::min<long long> (took, askedMs + slackMs);
}

bool SilenceClock::expired() const
{
    return limit >= 0 && countedMs >= limit;
}
