/*
 * Takes a callback and drops it: nothing here ever calls it.
 */
#include "platform/InterruptSignal.h"

namespace platform
{
InterruptSignal::InterruptSignal (std::function<void()>) {}

InterruptSignal::~InterruptSignal() = default;
} // namespace platform
