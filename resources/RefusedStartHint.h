#pragma once

#include <juce_core/juce_core.h>

// One line for the Failed screen when the controller refused the start of
// the update: it may still be in an earlier update that did not finish, and
// what to do (unplug it, plug it in again, run the update again), in each of
// the twelve languages (in the language tables' order).
juce::String refusedStartHintText (int language);
