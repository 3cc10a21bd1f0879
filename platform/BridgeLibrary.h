#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
// Where the program loads its device bridge itself as it starts (on Windows,
// from the executable's own folder only), the bridge's file name when that
// file is missing or lacks one of the calls the program makes; empty where
// the bridge is linked (Linux) or was loaded whole. The program then shows
// the screen that names the file, and ends with missingBridgeExitCode.
juce::String missingBridge();

// Told by the loader as the program starts: a name that lives as long as the
// program.
void setMissingBridge (const char* fileName);

constexpr int missingBridgeExitCode = 3;
} // namespace platform
