#pragma once

#include "tools/klvupd/JsonView.h"
#include "tools/klvupd/WatchView.h"

// klvupd flash --watch --json: flash --json's events, each with its unit's
// number and node, and a watch's own (watching, notAgain, summary);
// docs/klvupd-json.md is the schema.
class WatchJsonView : public WatchView
{
public:
    WatchJsonView (OutputChannel& out, OutputChannel& err);

    void watching (int fileVersion) override;
    void found (int unit, const BridgeLibrary::Controller&, int fileVersion) override;
    void leftAlone (int unit, const BridgeLibrary::Controller&, int fileVersion, const Tally&) override;
    void notAgain (int unit, const BridgeLibrary::Controller&) override;
    void notStarted (int unit, const BridgeLibrary::Controller&, const std::string& reason,
                     const Tally&) override;
    void started (const FlashWorker& w) override { events.started (w); }
    void progress (const Workers& w, const Tally&) override { events.progress (w); }
    void finished (const FlashWorker& w, const Tally&) override { events.finished (w); }
    void ending (const Workers&) override;
    void interrupted (const Workers& w) override { events.interrupted (w); }
    void summary (const Tally&) override;

private:
    void print (const juce::DynamicObject::Ptr&);

    OutputChannel& out;
    OutputChannel& err;
    JsonView events; // the events a unit's update gives, as flash --json gives them

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WatchJsonView)
};
