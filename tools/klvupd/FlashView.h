#pragma once

#include "controller/updatefile/VersionText.h"
#include "tools/klvupd/FlashWorker.h"
#include "tools/klvupd/OutputChannel.h"

#include <vector>

// What klvupd flash tells the user as the update goes: on a terminal or in
// plain lines (TerminalView), or as one JSON object per event (JsonView).
// Called on the main thread only; writes only through its output channels.
class FlashView
{
public:
    using Workers = std::vector<std::unique_ptr<FlashWorker>>;

    virtual ~FlashView() = default;

    virtual void found (const std::vector<BridgeLibrary::Controller>&, int fileVersion) = 0;
    // A controller left as it is: its firmware is newer than the file's, or the same.
    virtual void upToDate (int index, const BridgeLibrary::Controller&, int fileVersion) = 0;
    virtual void started (const FlashWorker&) = 0;
    // Called at most ten times a second while transfers run.
    virtual void progress (const Workers&) = 0;
    virtual void finished (const FlashWorker&) = 0;
    // A first Ctrl-C while firmware is written: what stopping would mean.
    virtual void confirmStop (const Workers&, int seconds) = 0;
    // Ctrl-C, SIGTERM or SIGHUP: which controllers were left mid-update.
    virtual void interrupted (const Workers&) = 0;
    virtual void summary (const Workers&) = 0;
    // The questions, if any, were answered: what was held back for them may go.
    virtual void answered() {}

    // The controllers that a stop now would leave mid-update, "1 and 3".
    static std::string writingNow (const Workers&);
};
