#include "platform/SingleInstance.h"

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

SingleInstance::Start SingleInstance::claim (const juce::String&)
{
    return Start::first;
}
} // namespace platform
