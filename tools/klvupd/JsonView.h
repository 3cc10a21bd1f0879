#pragma once

#include "FlashView.h"

// One JSON object per line and per event on standard output, for scripts:
// found, started, progress (at most ten a second per controller), completed,
// failed, interrupted. Nothing else goes to standard output.
class JsonView : public FlashView
{
public:
    void found (const std::vector<BridgeLibrary::Controller>&, int fileVersion) override;
    void started (const FlashWorker&) override;
    void progress (const Workers&) override;
    void finished (const FlashWorker&) override;
    void interrupted (const Workers&) override;
    void summary (const Workers&) override {}

private:
    static juce::DynamicObject::Ptr event (const char* name, const FlashWorker*);
    static void print (const juce::DynamicObject::Ptr&);

    std::map<int, int64_t> lastBytes;
    std::map<int, int> lastPercent;
};
