#pragma once

#include "tools/klvupd/CommandLine.h"

// klvupd build -o FILE --version NNN [--section N:MARK:PATH]...: writes a
// valid update file, or nothing at all.
namespace BuildCommand
{
int run (juce::ArgumentList arguments);
}
