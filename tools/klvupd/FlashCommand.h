#pragma once

#include "tools/klvupd/CommandLine.h"

// klvupd flash FILE: the program's firmware update from a terminal or a
// script, for one controller or for every connected one at once.
namespace FlashCommand
{
// bridgeFile: the device bridge's file name beside this klvupd.
int run (juce::ArgumentList arguments, const char* bridgeFile);
} // namespace FlashCommand
