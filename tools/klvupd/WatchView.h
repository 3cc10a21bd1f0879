#pragma once

#include "FlashView.h"
#include "JsonView.h"

// What klvupd flash --watch tells the user: each unit (one plug-in of a
// controller, numbered from 1 in the order they came) as it is found,
// updated and finished, and a running tally. WatchTerminalView draws the
// running units' bars and the tally at the bottom of a terminal, with one
// line per finished unit above them; elsewhere it writes those lines only.
// WatchJsonView writes flash --json's events, each with its unit's number
// and node. Called on the main thread only.
class WatchView
{
public:
    using Workers = FlashView::Workers;

    struct Tally
    {
        int updated = 0, upToDate = 0, failed = 0, interrupted = 0;
    };

    virtual ~WatchView() = default;

    virtual void watching (int fileVersion) = 0;
    // A new plug-in, before it is updated or left alone.
    virtual void found (int unit, const BridgeLibrary::Controller&, int fileVersion) = 0;
    // Left as it is: its firmware is the file's, or newer (without --allow-older).
    virtual void leftAlone (int unit, const BridgeLibrary::Controller&, int fileVersion, const Tally&) = 0;
    // Back at the node where its update failed, without having been
    // unplugged since: not updated again.
    virtual void notAgain (int unit, const BridgeLibrary::Controller&) = 0;
    // Not started, nothing sent: why (e.g. the update file changed).
    virtual void notStarted (int unit, const BridgeLibrary::Controller&, const std::string& reason,
                             const Tally&) = 0;
    virtual void started (const FlashWorker&) = 0;
    // At most ten times a second.
    virtual void progress (const Workers&, const Tally&) = 0;
    virtual void finished (const FlashWorker&, const Tally&) = 0;
    // The first Ctrl-C: no new unit starts; the running ones finish.
    virtual void ending (const Workers&) = 0;
    // A second Ctrl-C, SIGTERM or SIGHUP: the units left mid-update.
    virtual void interrupted (const Workers&) = 0;
    virtual void summary (const Tally&) = 0;

    // The unit's outcome in a word or two, as the log and the lines say it.
    static const char* outcomeName (const FlashWorker::Result&);
};

class WatchTerminalView : public WatchView
{
public:
    // terminal: the descriptor of the terminal that out writes to, or -1.
    WatchTerminalView (bool quiet, OutputChannel& out, int terminal);

    void watching (int fileVersion) override;
    void found (int, const BridgeLibrary::Controller&, int) override {}
    void leftAlone (int unit, const BridgeLibrary::Controller&, int fileVersion, const Tally&) override;
    void notAgain (int unit, const BridgeLibrary::Controller&) override;
    void notStarted (int unit, const BridgeLibrary::Controller&, const std::string& reason,
                     const Tally&) override;
    void started (const FlashWorker&) override;
    void progress (const Workers&, const Tally&) override;
    void finished (const FlashWorker&, const Tally&) override;
    void ending (const Workers&) override;
    void interrupted (const Workers&) override;
    void summary (const Tally&) override;

    static std::string tallyText (const Tally&);

private:
    // Lines that stay, above the bars, broken at word boundaries (indent
    // begins each line so made); important ones are written in quiet mode too.
    void say (const std::string& text, bool important = false, int indent = 0);
    int columns() const;

    const bool quiet;
    OutputChannel& out;
    const int terminal;
    int linesDrawn = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WatchTerminalView)
};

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
