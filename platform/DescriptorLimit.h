#pragma once

namespace platform
{
// Raises the soft limit on the files a process may hold open to the hard
// one: a desktop session's soft limit may be low. JUCE raises it before main
// too, but only in steps of 1024, so not under a hard limit below that.
// Called first thing in main, by the program and by klvupd. Nothing to raise
// on Windows.
void raiseDescriptorLimit();

// True when the process may open count more files now (they are opened and
// closed again at once).
bool canOpenFiles (int count);
} // namespace platform
