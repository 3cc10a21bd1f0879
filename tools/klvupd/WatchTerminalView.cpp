#include "tools/klvupd/WatchTerminalView.h"

#include "tools/klvupd/CommandLine.h"
#include "tools/klvupd/TerminalView.h"

namespace
{
using CommandLine::format;

constexpr int redrawKey = 0; // a redraw not yet written gives way to the next
constexpr int lineIndent = 8;

// "unit 3  /dev/hidraw0": how every line names its unit.
std::string unitName (int unit, const BridgeLibrary::Controller& c)
{
    return format ("unit %d  %s", unit, CommandLine::printable (c.path.empty() ? "-" : c.path).c_str());
}
} // namespace

WatchTerminalView::WatchTerminalView (bool q, OutputChannel& o, int t) : quiet (q), out (o), terminal (t) {}

int WatchTerminalView::columns() const
{
    return terminal < 0 ? 0 : CommandLine::terminalColumns (terminal);
}

std::string WatchTerminalView::tallyText (const Tally& t)
{
    return format ("updated %d, up to date %d, failed %d", t.updated, t.upToDate, t.failed) +
           (t.interrupted > 0 ? format (", interrupted %d", t.interrupted) : std::string());
}

void WatchTerminalView::say (const std::string& text, bool important, int indent)
{
    if (quiet && !important)
        return;
    // Above the bars: they are cleared and drawn again at the next redraw.
    std::string clear;
    if (linesDrawn > 0)
        clear = format ("\x1b[%dA\r\x1b[J", linesDrawn);
    linesDrawn = 0;
    out.write (clear + CommandLine::wrap (text, columns(), indent));
}

void WatchTerminalView::watching (int fileVersion)
{
    say (format ("Watching for KLV-R4 controllers to update to %s. Each one plugged in is updated once; "
                 "press Ctrl-C to stop.\n",
                 VersionText::of (fileVersion).c_str()));
}

void WatchTerminalView::leftAlone (int unit, const BridgeLibrary::Controller& c, int fileVersion,
                                   const Tally&)
{
    const bool same = c.version == fileVersion;
    say (format ("%s  %s  %s\n", unitName (unit, c).c_str(),
                 TerminalView::versionCell (c.version, c.versionExact).c_str(),
                 same ? "already up to date"
                      : ("left alone: newer than the file's " + VersionText::of (fileVersion) +
                         " (--allow-older writes it)")
                            .c_str()),
         false, lineIndent);
}

void WatchTerminalView::notAgain (int unit, const BridgeLibrary::Controller& c)
{
    say (format ("%s  not updated again: its update failed and it was not unplugged since; unplug it and "
                 "plug it in again\n",
                 unitName (unit, c).c_str()),
         true, lineIndent);
}

void WatchTerminalView::notStarted (int unit, const BridgeLibrary::Controller& c, const std::string& reason,
                                    const Tally&)
{
    say (format ("%s  %s  FAILED: %s\n", unitName (unit, c).c_str(),
                 TerminalView::versionCell (c.version, c.versionExact).c_str(),
                 CommandLine::printable (reason).c_str()),
         true, lineIndent);
}

void WatchTerminalView::started (const FlashWorker& w)
{
    if (terminal < 0)
        say (format ("%s  updating from %s to %s\n", unitName (w.setup().index, w.setup().controller).c_str(),
                     VersionText::of (w.setup().controller.version).c_str(),
                     VersionText::of (w.setup().updateFile.check.version).c_str()),
             false, lineIndent);
}

void WatchTerminalView::progress (const Workers& workers, const Tally& tally)
{
    if (terminal < 0 || quiet)
        return;

    // The running units' bars and the tally, in place of the last ones.
    const int width = columns();
    std::string text;
    if (linesDrawn > 0)
        text = format ("\x1b[%dA\r\x1b[J", linesDrawn);
    int lines = 0;
    for (const auto& w : workers)
        if (w->isThreadRunning())
        {
            text += "\r\x1b[K" + TerminalView::cut (TerminalView::bar (*w, width), width) + "\n";
            ++lines;
        }
    const auto updating = lines > 0 ? " (" + std::to_string (lines) + " updating)" : std::string();
    text += "\r\x1b[K" +
            TerminalView::cut (tallyText (tally) + updating + ". Ctrl-C stops watching.", width) + "\n";
    ++lines;
    // Only a redraw of as many lines as the last may replace it unwritten:
    // its cursor move counts that many.
    out.write (text, linesDrawn == lines ? redrawKey : -1);
    linesDrawn = lines;
}

void WatchTerminalView::finished (const FlashWorker& w, const Tally&)
{
    const auto& r = w.result();
    const auto& c = w.setup().controller;
    const auto versions = TerminalView::versionCell (c.version, c.versionExact) + " -> " +
                          TerminalView::versionCell (r.versionAfter, r.versionAfterExact);
    // A unit that did not complete stands out in capitals, with where it stopped or why.
    const bool completed = r.outcome == TransferOutcome::success;
    const auto word = juce::String (outcomeName (r.outcome));
    const auto why = completed                               ? std::string()
                     : r.outcome == TransferOutcome::aborted ? " (" + w.progress().position() + ")"
                                                             : ": " + CommandLine::printable (r.reason);
    auto text = format ("%s  %s  %s %s %.1f s%s\n", unitName (w.setup().index, c).c_str(), versions.c_str(),
                        (completed ? word : word.toUpperCase()).toRawUTF8(), completed ? "in" : "after",
                        r.seconds, why.c_str());
    if (!r.note.empty())
        text += "        note: " + CommandLine::printable (r.note) + "\n";
    if (!r.advice.empty())
        text += "        what to do: " + r.advice + "\n";
    say (text, r.outcome != TransferOutcome::success, lineIndent);
}

void WatchTerminalView::ending (const Workers& workers)
{
    const auto which = FlashView::writingNow (workers);
    if (which.empty())
    {
        say ("\nStopped watching.\n");
        return;
    }
    const bool several = which.find (' ') != std::string::npos;
    say (format ("\nStopped watching: no other controller will be updated. Unit%s %s %s on; press Ctrl-C "
                 "again to stop now and leave %s mid-update.\n",
                 several ? "s" : "", which.c_str(), several ? "go" : "goes", several ? "them" : "it"),
         true);
}

void WatchTerminalView::interrupted (const Workers& workers)
{
    std::string text = "\nInterrupted: nothing more was sent to the controllers.\n";
    for (const auto& w : workers)
        if (w->result().outcome == TransferOutcome::aborted && w->progress().started)
            text +=
                format ("Unit %d was left mid-update: its firmware is incomplete. Unplug it and plug it in "
                        "again to update it.\n",
                        w->setup().index);
    say (text, true);
}

void WatchTerminalView::summary (const Tally& t)
{
    if (linesDrawn > 0)
        out.write (format ("\x1b[%dA\r\x1b[J", linesDrawn));
    linesDrawn = 0;
    say ("\nDone: " + tallyText (t) + ".\n", t.failed > 0 || t.interrupted > 0);
}
