#pragma once

#include "tools/klvupd/WatchView.h"

// klvupd flash --watch for people: on a terminal, the running units' bars
// and the tally at the bottom, redrawn in place and cut to its width, with
// one line per finished unit above them; elsewhere those lines only.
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
