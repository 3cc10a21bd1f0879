#pragma once

#include "tools/klvupd/FlashView.h"

// One JSON object per line and per event on standard output, for scripts:
// found, upToDate, started, progress (at most ten a second per controller,
// fewer when the reader is slow), completed, failed, interrupted, error.
// Nothing else goes to standard output; words for the person watching go to
// standard error. Every event of a name has the same fields: what is not
// known or does not apply is null. docs/klvupd-json.md is the schema.
class JsonView : public FlashView
{
public:
    JsonView (OutputChannel& out, OutputChannel& err);

    void found (const std::vector<BridgeLibrary::Controller>&, int fileVersion) override;
    void upToDate (int index, const BridgeLibrary::Controller&, int fileVersion) override;
    void started (const FlashWorker&) override;
    void progress (const Workers&) override;
    void finished (const FlashWorker&) override;
    void confirmStop (const Workers&, int seconds) override;
    void interrupted (const Workers&) override;
    void summary (const Workers&) override {}

    // o on one line, with numbers as short as they can be written
    // (0.009, never 0.008999999999999999).
    static std::string line (const juce::DynamicObject::Ptr&);
    // The error event, with its newline.
    static std::string errorLine (const std::string& reason, int exitStatus);
    // text for JSON, or null when empty.
    static juce::var textOrNull (const std::string& text);

private:
    static juce::DynamicObject::Ptr event (const char* name, const FlashWorker*);
    void print (const juce::DynamicObject::Ptr&, int key = -1);

    OutputChannel& out;
    OutputChannel& err;
    std::map<int, int64_t> lastBytes;
    std::map<int, int> lastPercent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JsonView)
};
