#pragma once

namespace platform
{
// Repaints under Wine.
//
// JUCE 7 hands a window's pending repaints to Windows on each vertical blank
// of the monitor, which it waits for through DXGI. Wine does not deliver
// those waits, so a JUCE window under Wine never repaints after its first
// paint. Under Wine this starts a message-thread timer that flushes every
// window's pending repaints instead; on Windows itself it does nothing.
// Message thread; call once the first window exists (a second call does
// nothing). JUCE deletes the timer at shut-down.
void flushRepaintsUnderWine();

// True when the program runs under Wine rather than on Windows itself.
bool runningUnderWine();
} // namespace platform
