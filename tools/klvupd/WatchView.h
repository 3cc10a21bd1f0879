#pragma once

#include "tools/klvupd/FlashView.h"

// What klvupd flash --watch tells the user: each unit (one plug-in of a
// controller, numbered from 1 in the order they came) as it is found,
// updated and finished, and a running tally; for people
// (WatchTerminalView) or scripts (WatchJsonView). Called on the main
// thread only.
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
};
