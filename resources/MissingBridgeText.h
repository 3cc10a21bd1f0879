#pragma once

#include <juce_core/juce_core.h>

// The text of the screen a program shows when its device bridge, the file
// named, is missing beside it or damaged (the program cannot reach the
// controller; install it again), in each of the twelve languages (in the
// language tables' order).
juce::String missingBridgeText (int language, const juce::String& fileName);
