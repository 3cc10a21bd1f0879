#include "platform/BridgeLibrary.h"

namespace
{
// Constant-initialised: the loader sets it from a static initialiser of its own.
const char* missingFile = nullptr;
} // namespace

namespace platform
{
juce::String missingBridge()
{
    return missingFile != nullptr ? juce::String (missingFile) : juce::String();
}

void setMissingBridge (const char* fileName)
{
    missingFile = fileName;
}
} // namespace platform
