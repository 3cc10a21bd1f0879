#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
// The folder that holds the running program's executable file, asked of the
// running executable itself: /proc/self/exe on Linux, GetModuleFileNameW on
// Windows. Neither argv[0] nor the working directory plays any part, so a
// program started by name through PATH, or through a relative path from
// another folder, gets the same answer. (JUCE's currentExecutableFile on
// Linux is argv[0] resolved against the working directory.)
//
// juce::File() when the system cannot tell; callers then find nothing there.
// The one place the program, its tools and its tests ask for this folder.
juce::File executableFolder();
} // namespace platform
