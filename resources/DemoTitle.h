#pragma once

#include <juce_core/juce_core.h>

// What the demo adds after the window title to say that it is the demo, in
// each of the twelve languages (in the language tables' order), with the
// space or full-width brackets its language writes there.
juce::String demoTitleSuffix (int language);
