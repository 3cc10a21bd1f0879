#pragma once

#include "FlashWorker.h"

#include <vector>

// What klvupd flash tells the user as the update goes: on a terminal or in
// plain lines (TerminalView), or as one JSON object per event (JsonView).
// Called on the main thread only.
class FlashView
{
public:
    using Workers = std::vector<std::unique_ptr<FlashWorker>>;

    virtual ~FlashView() = default;

    virtual void found (const std::vector<BridgeLibrary::Controller>&, int fileVersion) = 0;
    virtual void started (const FlashWorker&) = 0;
    // Called at most ten times a second while transfers run.
    virtual void progress (const Workers&) = 0;
    virtual void finished (const FlashWorker&) = 0;
    // Ctrl-C or SIGTERM: which controllers were left mid-update.
    virtual void interrupted (const Workers&) = 0;
    virtual void summary (const Workers&) = 0;

    // "%d.%02d", as the program shows a version.
    static std::string versionText (int version);
};
