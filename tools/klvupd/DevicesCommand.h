#pragma once

#include "tools/klvupd/CommandLine.h"

// klvupd devices: lists the HID devices that the device bridge beside klvupd
// sees, and what it makes of each, so that a user with a real controller can
// check the bridge's view of it in one command.
namespace DevicesCommand
{
// bridgeFile: the device bridge's file name beside this klvupd.
int run (juce::ArgumentList arguments, const char* bridgeFile);
} // namespace DevicesCommand
