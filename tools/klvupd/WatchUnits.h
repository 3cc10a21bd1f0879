#pragma once

#include "tools/klvupd/BridgeLibrary.h"

#include <map>
#include <string>
#include <vector>

// Which controllers a watch (klvupd flash --watch) has yet to look at: a
// unit is one plug-in of a controller at one node. A node keeps its unit
// while its update runs and afterwards until the unit is seen to leave (its
// node gone, or there with another device number: it left and came back in
// between). So the controller that restarts into its new firmware and comes
// back at its node is the same unit, done, and one whose update failed is
// only looked at again after it has been unplugged and plugged in again.
// Used by the main thread only.
class WatchUnits
{
public:
    enum class Ending
    {
        done,  // updated, or left as it is (up to date, newer)
        failed // its update failed or was stopped
    };

    WatchUnits() = default;

    // What a look at the bus found at one node.
    struct Arrival
    {
        BridgeLibrary::Controller controller;
        // It is the controller that failed at this node, back after leaving
        // the bus during its update: it is not updated again on this plug-in.
        bool failedBefore = false;
    };

    // listed: the bus as listed now. The controllers to look at, each a new
    // plug-in (or one that failed, back, that is only told). fileVersion: a
    // unit that was updated and comes back with another version is another
    // controller.
    std::vector<Arrival> look (const std::vector<BridgeLibrary::Controller>& listed, int fileVersion);

    // Its update starts; arrivals at its node are its own until ended().
    void started (const BridgeLibrary::Controller&);
    // Its update ended: listed is the bus as listed then.
    void ended (const BridgeLibrary::Controller& asStarted, Ending,
                const std::vector<BridgeLibrary::Controller>& listed);
    // Left as it is without an update.
    void leftAlone (const BridgeLibrary::Controller&);

    // A node's name: its path, or its device number when the bridge does not tell.
    static std::string nodeOf (const BridgeLibrary::Controller&);

private:
    struct Unit
    {
        int number = -1; // its device number now; -1 while it is away
        bool busy = false;
        Ending ending = Ending::done;
    };

    std::map<std::string, Unit> units;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WatchUnits)
};
