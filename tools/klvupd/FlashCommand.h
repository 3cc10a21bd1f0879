#pragma once

#include "CommandLine.h"

// klvupd flash FILE: the program's firmware update from a terminal or a
// script, for one controller or for every connected one at once.
namespace FlashCommand
{
int run (juce::ArgumentList arguments);
}
