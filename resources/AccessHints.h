#pragma once

#include <juce_core/juce_core.h>

// One line for the not-connected screen when a KLV-R4 is attached but cannot
// be used, naming the cause and what to do, in each of the twelve languages
// (in the language tables' order).
enum class AccessHint
{
    denied, // this user may not open it: the udev rule is missing
    inUse   // another program holds it
};

juce::String accessHintText (int language, AccessHint);
