#include "platform/SingleInstance.h"

#include <juce_events/juce_events.h>

// JUCE's Windows single-instance path keeps the rule and tells the running
// instance itself.
namespace platform
{
struct SingleInstance::Impl
{
};

SingleInstance::SingleInstance (const juce::String&, Handler) {}
SingleInstance::~SingleInstance() = default;

bool SingleInstance::frameworkLockIsTheRule()
{
    return true;
}

bool SingleInstance::tellRunningInstance (const juce::String& appName, const juce::String& commandLine)
{
    // JUCE's own lock and message, as its single-instance path uses them.
    juce::InterProcessLock lock ("juceAppLock_" + appName);
    if (lock.enter (0))
    {
        lock.exit();
        return false;
    }
    juce::MessageManager::broadcastMessage (appName + "/" + commandLine);
    return true;
}

SingleInstance::Start SingleInstance::claim (const juce::String&)
{
    return Start::first;
}
} // namespace platform
