/*
 * Runs the given function on a timer; switching on while it already runs changes nothing, so the
 * current interval isn't restarted.
 */
#include "controller/PeriodicCheck.h"

PeriodicCheck::PeriodicCheck (int intervalMs, std::function<void()> check)
    : interval (intervalMs), function (std::move (check))
{
}

PeriodicCheck::~PeriodicCheck()
{
    stopTimer();
}

void PeriodicCheck::setOn (bool on)
{
    if (!on)
        stopTimer();
    else if (!isTimerRunning())
        startTimer (interval);
}

void PeriodicCheck::timerCallback()
{
    function();
}
