#pragma once

#include "tools/klvupd/CommandLine.h"

// klvupd inspect [--json] FILE: checks an update file as the program does
// and prints its version, validity, total and section table.
namespace InspectCommand
{
int run (juce::ArgumentList arguments);
}
