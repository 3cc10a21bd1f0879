#include "tools/klvupd/WatchJsonView.h"

#include "tools/klvupd/CommandLine.h"

namespace
{
using CommandLine::format;
} // namespace

WatchJsonView::WatchJsonView (OutputChannel& o, OutputChannel& e) : out (o), err (e), events (o, e) {}

void WatchJsonView::print (const juce::DynamicObject::Ptr& o)
{
    out.write (JsonView::line (o) + "\n");
}

namespace
{
juce::DynamicObject::Ptr unitEvent (const char* name, int unit, const BridgeLibrary::Controller& c)
{
    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    o->setProperty ("event", name);
    o->setProperty ("controller", unit);
    o->setProperty ("path", JsonView::textOrNull (c.path));
    return o;
}
} // namespace

void WatchJsonView::watching (int fileVersion)
{
    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    o->setProperty ("event", "watching");
    o->setProperty ("fileVersion", fileVersion);
    print (o);
}

void WatchJsonView::found (int unit, const BridgeLibrary::Controller& c, int fileVersion)
{
    auto o = unitEvent ("found", unit, c);
    o->setProperty ("version", c.version);
    o->setProperty ("versionExact", c.versionExact);
    o->setProperty ("fileVersion", fileVersion);
    print (o);
}

void WatchJsonView::leftAlone (int unit, const BridgeLibrary::Controller& c, int fileVersion, const Tally&)
{
    const bool same = c.version == fileVersion;
    auto o = unitEvent ("upToDate", unit, c);
    o->setProperty ("version", c.version);
    o->setProperty ("fileVersion", fileVersion);
    o->setProperty ("reason", same ? "same" : "newer");
    o->setProperty ("allowWith", same ? juce::var() : juce::var ("--allow-older"));
    print (o);
}

void WatchJsonView::notAgain (int unit, const BridgeLibrary::Controller& c)
{
    auto o = unitEvent ("notAgain", unit, c);
    o->setProperty ("version", c.version);
    print (o);
    err.write (CommandLine::forStderr (
        format ("klvupd flash: unit %d (%s) is not updated again: its update failed and it was not unplugged "
                "since; unplug it and plug it in again.\n",
                unit, CommandLine::printable (c.path).c_str())));
}

void WatchJsonView::notStarted (int unit, const BridgeLibrary::Controller& c, const std::string& reason,
                                const Tally&)
{
    auto o = unitEvent (outcomeName (TransferOutcome::failure), unit, c);
    o->setProperty ("reason", CommandLine::unicode (reason));
    o->setProperty ("versionBefore", c.version);
    o->setProperty ("versionBeforeExact", c.versionExact);
    o->setProperty ("versionAfter", juce::var());
    o->setProperty ("versionAfterExact", juce::var());
    o->setProperty ("note", juce::var());
    o->setProperty ("advice", juce::var());
    o->setProperty ("reports", 0);
    o->setProperty ("bytes", 0);
    o->setProperty ("seconds", 0);
    print (o);
}

void WatchJsonView::ending (const Workers& workers)
{
    const auto which = FlashView::writingNow (workers);
    err.write (CommandLine::forStderr (
        which.empty() ? std::string ("klvupd flash: stopped watching.\n")
                      : format ("klvupd flash: stopped watching: no other controller will be updated. Press "
                                "Ctrl-C again to stop unit %s now, leaving it mid-update.\n",
                                which.c_str())));
}

void WatchJsonView::summary (const Tally& t)
{
    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    o->setProperty ("event", "summary");
    o->setProperty ("updated", t.updated);
    o->setProperty ("upToDate", t.upToDate);
    o->setProperty ("failed", t.failed);
    o->setProperty ("interrupted", t.interrupted);
    print (o);
}
