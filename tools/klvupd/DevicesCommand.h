#pragma once

#include "CommandLine.h"

// klvupd devices: lists the HID devices that the device bridge beside klvupd
// sees, and what it makes of each, so that a user with a real controller can
// check the bridge's view of it in one command.
namespace DevicesCommand
{
int run (juce::ArgumentList arguments);
}
