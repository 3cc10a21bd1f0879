#include "TerminalView.h"

#include <cstdio>

namespace
{
constexpr int barWidth = 24;

std::string kilobytes (int64_t bytes)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.1f kB", (double) bytes / 1000.0);
    return text;
}

std::string minutes (double seconds)
{
    const int s = juce::roundToInt (seconds);
    char text[32];
    std::snprintf (text, sizeof (text), "%d:%02d", s / 60, s % 60);
    return text;
}

std::string versionCell (int version, bool exact)
{
    if (version < 0)
        return exact ? "-" : "?";
    return FlashView::versionText (version) + (exact ? "" : "*");
}

std::string outcomeText (const FlashWorker::Result& r)
{
    switch (r.outcome)
    {
        case FlashWorker::Outcome::completed:
            return "completed";
        case FlashWorker::Outcome::interrupted:
            return "interrupted";
        case FlashWorker::Outcome::failed:
            break;
    }
    return "failed: " + r.reason;
}
} // namespace

std::string FlashView::versionText (int version)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%d.%02d", version / 100, version % 100);
    return text;
}

TerminalView::TerminalView (bool drawBars) : bars (drawBars) {}

void TerminalView::found (const std::vector<BridgeLibrary::Controller>& controllers, int fileVersion)
{
    std::printf ("Update file: version %s\n", versionText (fileVersion).c_str());
    bool someInexact = false;
    int index = 0;
    for (const auto& c : controllers)
    {
        std::printf ("  %d  KLV-R4  firmware %-6s  %s\n", ++index,
                     versionCell (c.version, c.versionExact).c_str(),
                     c.path.empty() ? ("device " + std::to_string (c.number)).c_str() : c.path.c_str());
        someInexact = someInexact || !c.versionExact;
    }
    if (someInexact)
        std::printf ("  * the bridge tells one firmware version for all KLV-R4s: the first one's\n");
    std::fflush (stdout);
}

void TerminalView::started (const FlashWorker& w)
{
    if (!bars)
        std::printf ("controller %d: updating from %s to %s\n", w.setup().index,
                     versionText (w.setup().controller.version).c_str(),
                     versionText (w.setup().fileVersion).c_str());
    std::fflush (stdout);
}

std::string TerminalView::bar (const FlashWorker& w) const
{
    const auto& p = w.progress();
    const int percent = juce::jlimit (0, 100, p.percent.load());
    const int filled = percent * barWidth / 100;
    std::string line = std::to_string (w.setup().index) + " [" + std::string ((size_t) filled, '#') +
                       std::string ((size_t) (barWidth - filled), '-') + "] ";

    char figures[160];
    const auto bytes = p.bytesSent.load();
    const double seconds = w.secondsSoFar();
    const double rate = seconds > 0.0 ? (double) bytes / seconds : 0.0;
    std::snprintf (figures, sizeof (figures), "%3d %%  %s of %s  %.1f kB/s  %s left", percent,
                   kilobytes (bytes).c_str(), kilobytes (w.totalBytes()).c_str(), rate / 1000.0,
                   rate > 0.0 ? minutes ((double) (w.totalBytes() - bytes) / rate).c_str() : "-:--");
    line += figures;
    if (w.isRestarting())
        line += "  restarting";
    return line;
}

void TerminalView::progress (const Workers& workers)
{
    if (!bars)
        return;

    // Back to the first bar, then every bar again, each line cleared.
    if (linesDrawn > 0)
        std::printf ("\x1b[%dA", linesDrawn);
    for (const auto& w : workers)
    {
        std::string line;
        if (w->isThreadRunning() || !w->progress().started)
            line = bar (*w);
        else
            line = std::to_string (w->setup().index) + " " + outcomeText (w->result());
        std::printf ("\r\x1b[K%s\n", line.c_str());
    }
    linesDrawn = (int) workers.size();
    std::fflush (stdout);
}

void TerminalView::finished (const FlashWorker& w)
{
    if (bars)
        return; // the bar's line says it
    const auto& r = w.result();
    if (r.outcome == FlashWorker::Outcome::interrupted)
        return;
    std::printf ("controller %d: %s (%.1f s)\n", w.setup().index, outcomeText (r).c_str(), r.seconds);
    std::fflush (stdout);
}

void TerminalView::interrupted (const Workers& workers)
{
    std::printf ("\nInterrupted: nothing more was sent to the controllers.\n");
    for (const auto& w : workers)
    {
        if (w->result().outcome != FlashWorker::Outcome::interrupted || !w->progress().started)
            continue;
        std::printf (
            "Controller %d was left mid-update (%s). Its firmware is incomplete: keep it plugged in\n"
            "and run the update again (klvupd flash with the same file); it starts from the beginning.\n",
            w->setup().index, w->progress().position().c_str());
    }
    std::fflush (stdout);
}

void TerminalView::summary (const Workers& workers)
{
    std::printf ("\n%-10s  %-7s  %-7s  %-8s  %s\n", "CONTROLLER", "BEFORE", "AFTER", "TIME", "OUTCOME");
    bool someInexact = false;
    for (const auto& w : workers)
    {
        const auto& r = w->result();
        const auto& c = w->setup().controller;
        char time[32];
        std::snprintf (time, sizeof (time), "%.1f s", r.seconds);
        std::printf ("%-10d  %-7s  %-7s  %-8s  %s\n", w->setup().index,
                     versionCell (c.version, c.versionExact).c_str(),
                     versionCell (r.versionAfter, r.versionAfterExact).c_str(), time,
                     outcomeText (r).c_str());
        if (!r.note.empty())
            std::printf ("%-10s  note: %s\n", "", r.note.c_str());
        someInexact = someInexact || !c.versionExact || !r.versionAfterExact;
    }
    if (someInexact)
        std::printf (
            "* the bridge tells one firmware version for all KLV-R4s, the first one's:\n"
            "  the others' are assumed equal before (as the program would) and not known after (?)\n");
    std::fflush (stdout);
}
