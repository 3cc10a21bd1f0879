#include "tools/klvupd/WatchUnits.h"

std::string WatchUnits::nodeOf (const BridgeLibrary::Controller& c)
{
    return c.path.empty() ? "#" + std::to_string (c.number) : c.path;
}

std::vector<WatchUnits::Arrival> WatchUnits::look (const std::vector<BridgeLibrary::Controller>& listed,
                                                   int fileVersion)
{
    std::map<std::string, const BridgeLibrary::Controller*> present;
    for (const auto& c : listed)
        present[nodeOf (c)] = &c;

    std::vector<Arrival> arrivals;
    for (auto it = units.begin(); it != units.end();)
    {
        auto& unit = it->second;
        const auto p = present.find (it->first);
        const BridgeLibrary::Controller* c = p == present.end() ? nullptr : p->second;
        if (unit.busy || (c != nullptr && c->number == unit.number))
        {
            ++it;
            continue;
        }

        if (unit.number >= 0)
        {
            // It left (and maybe came back since): its plug-in is over.
            it = units.erase (it);
            continue;
        }

        // Away when its update ended; back now.
        if (c != nullptr)
        {
            const bool otherController =
                unit.ending == Ending::done && c->versionExact && c->version > 0 && c->version != fileVersion;
            if (otherController)
            {
                it = units.erase (it);
                continue;
            }
            unit.number = c->number;
            if (unit.ending == Ending::failed)
                arrivals.push_back ({*c, true});
        }
        ++it;
    }

    for (const auto& c : listed)
        if (units.find (nodeOf (c)) == units.end())
            arrivals.push_back ({c, false});
    return arrivals;
}

void WatchUnits::started (const BridgeLibrary::Controller& c)
{
    auto& unit = units[nodeOf (c)];
    unit.number = c.number;
    unit.busy = true;
}

void WatchUnits::leftAlone (const BridgeLibrary::Controller& c)
{
    auto& unit = units[nodeOf (c)];
    unit.number = c.number;
    unit.busy = false;
    unit.ending = Ending::done;
}

void WatchUnits::ended (const BridgeLibrary::Controller& asStarted, Ending ending,
                        const std::vector<BridgeLibrary::Controller>& listed)
{
    const auto node = nodeOf (asStarted);
    auto& unit = units[node];
    unit.busy = false;
    unit.ending = ending;
    // Whatever is at its node now is this unit, restarted or back: only
    // its leaving ends the plug-in.
    unit.number = -1;
    for (const auto& c : listed)
        if (nodeOf (c) == node)
            unit.number = c.number;
}
