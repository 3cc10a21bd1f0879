#pragma once

#include "tools/klvupd/FlashView.h"

// klvupd flash for people: on a terminal, a progress bar per controller
// (the controller's percentage, bytes sent, rate, time left) redrawn in
// place and cut to the terminal's width, which is read again at every
// redraw so that it follows a resized window; elsewhere, one line per
// started or finished controller. Ends with a table of every controller's
// versions, outcome and time.
class TerminalView : public FlashView
{
public:
    // terminal: the descriptor of the terminal that out writes to, or -1.
    // asker: where the questions go when out is not the terminal they are
    // asked on (a pipe to tee or a file); nullptr when there are none.
    // quiet: only what a question needs and, after all, a table if an
    // update did not complete (-q); asks: questions will be asked.
    TerminalView (bool quiet, bool asks, OutputChannel& out, int terminal, OutputChannel* asker = nullptr);

    void found (const std::vector<BridgeLibrary::Controller>&, int fileVersion) override;
    void upToDate (int index, const BridgeLibrary::Controller&, int fileVersion) override;
    void started (const FlashWorker&) override;
    void progress (const Workers&) override;
    void finished (const FlashWorker&) override;
    void confirmStop (const Workers&, int seconds) override;
    void interrupted (const Workers&) override;
    void summary (const Workers&) override;
    void answered() override;

    // line cut to columns (0: not cut), never in the middle of a UTF-8 character.
    static std::string cut (const std::string& line, int columns);

    // One controller's bar for a terminal of width columns (0: unknown).
    static std::string bar (const FlashWorker&, int width);

    // A version as the tables and lines show it ("1.02"), marked "*" when it
    // is the model's rather than this controller's own; "-" or, not exact,
    // "?" for none.
    static std::string versionCell (int version, bool exact);

private:
    int columns() const;
    // text broken at word boundaries for the terminal; indent begins each line so made.
    void say (const std::string&, int indent = 0);

    const bool quiet, asks;
    OutputChannel& out;
    const int terminal;
    // Until the questions are answered, what out is told goes to the asker's
    // stream too, in order with the questions; out gets it after the answers,
    // as a reader such as tee would otherwise show it after the question.
    OutputChannel* asker;
    std::string held;
    int linesDrawn = 0;
    bool firstRedraw = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TerminalView)
};
