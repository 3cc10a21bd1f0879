#pragma once

#include "FlashView.h"

// klvupd flash for people: on a terminal, a progress bar per controller
// (the controller's percentage, bytes sent, rate, time left) redrawn in
// place; elsewhere, one line per started or finished controller. Ends with
// a table of every controller's versions, outcome and time.
class TerminalView : public FlashView
{
public:
    explicit TerminalView (bool drawBars);

    void found (const std::vector<BridgeLibrary::Controller>&, int fileVersion) override;
    void started (const FlashWorker&) override;
    void progress (const Workers&) override;
    void finished (const FlashWorker&) override;
    void interrupted (const Workers&) override;
    void summary (const Workers&) override;

private:
    std::string bar (const FlashWorker&) const;

    const bool bars;
    int linesDrawn = 0;
};
