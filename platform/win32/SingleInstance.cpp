#include "platform/SingleInstance.h"

// JUCE's Windows single-instance path already tells the running instance.
namespace platform
{
void SingleInstance::listen (const juce::String&) {}
void SingleInstance::stopListening() {}
bool SingleInstance::notifyRunningInstance (const juce::String&, const juce::String&)
{
    return false;
}
} // namespace platform
