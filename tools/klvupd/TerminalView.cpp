#include "tools/klvupd/TerminalView.h"

#include "tools/klvupd/CommandLine.h"

#include <algorithm>
#include <cstdio>

namespace
{
constexpr int barWidth = 24, minBarWidth = 10;
// The summary table's last column, the indentation of its notes, and the
// width below which the table is given as one block per controller.
constexpr int outcomeColumn = 40, noteColumn = 12, stackedBelow = 60;
constexpr int redrawKey = 0; // a redraw not yet written gives way to the next

using CommandLine::format;

std::string kilobytes (int64_t bytes)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.1f kB", (double) bytes / 1000.0);
    return text;
}

// Rounds to whole seconds before splitting, so 59.6 becomes 1:00 and not 0:60. There is no hour
// field: 3725 seconds give 62:05.
std::string minutes (double seconds)
{
    const int s = juce::roundToInt (seconds);
    char text[32];
    std::snprintf (text, sizeof (text), "%d:%02d", s / 60, s % 60);
    return text;
}

} // namespace

std::string FlashView::writingNow (const Workers& workers)
{
    std::vector<std::string> numbers;
    for (const auto& w : workers)
        if (w->isWriting())
            numbers.push_back (std::to_string (w->setup().index));

    std::string text;
    // Two numbers give "1 and 2", three give "1, 2 and 3". A single number has no space in it,
    // which confirmStop() uses to choose between singular and plural.
    for (size_t i = 0; i < numbers.size(); ++i)
        text += (i == 0 ? "" : i + 1 == numbers.size() ? " and " : ", ") + numbers[i];
    return text;
}

TerminalView::TerminalView (bool q, bool a, OutputChannel& o, int t, OutputChannel* k)
    : quiet (q), asks (a), out (o), terminal (t), asker (k)
{
}

void TerminalView::say (const std::string& text, int indent)
{
    // Broken at word boundaries for the terminal that shows it.
    if (asker == nullptr)
        return out.write (CommandLine::wrap (text, columns(), indent));
    asker->write (CommandLine::wrap (text, CommandLine::terminalColumns (2), indent));
    held += text;
}

void TerminalView::answered()
{
    if (asker == nullptr)
        return;
    asker = nullptr;
    out.write (held);
    held.clear();
}

std::string TerminalView::versionCell (int version, bool exact)
{
    if (version < 0)
        return exact ? "-" : "?";
    return VersionText::of (version) + (exact ? "" : "*");
}

std::string TerminalView::cut (const std::string& line, int width)
{
    if (width <= 0)
        return line;
    int shown = 0;
    // UTF-8 continuation bytes have 10 as their top two bits and are not counted. The cut falls
    // just before the first byte of the character that exceeds width.
    for (size_t i = 0; i < line.size(); ++i)
        if (((unsigned char) line[i] >> 6) != 0x2 && ++shown > width)
            return line.substr (0, i);
    return line;
}

int TerminalView::columns() const
{
    return terminal < 0 ? 0 : CommandLine::terminalColumns (terminal);
}

void TerminalView::found (const std::vector<BridgeLibrary::Controller>& controllers, int fileVersion)
{
    if (quiet && !asks)
        return;
    std::string text = "Update file: version " + VersionText::of (fileVersion) + "\n";
    bool someInexact = false;
    int index = 0;
    for (const auto& c : controllers)
    {
        const auto line =
            format ("  %d  KLV-R4  firmware %-6s  %s", ++index,
                    versionCell (c.version, c.versionExact).c_str(), CommandLine::printable (c.path).c_str());
        text += juce::String (line).trimEnd().toStdString() + "\n";
        someInexact = someInexact || !c.versionExact;
    }
    if (someInexact)
        text += "  * the bridge tells one firmware version for all KLV-R4s: the first one's\n";
    say (text);
}

void TerminalView::upToDate (int index, const BridgeLibrary::Controller& c, int fileVersion)
{
    if (quiet)
        return; // the exit status says it: 0
    const bool same = c.version == fileVersion;
    say (format ("Controller %d is already up to date: its firmware %s is %s the file's %s.\n"
                 "It was left as it is; give %s to write the file's firmware anyway.\n",
                 index, VersionText::of (c.version).c_str(), same ? "the same as" : "newer than",
                 VersionText::of (fileVersion).c_str(), same ? "--allow-reinstall" : "--allow-older"));
}

void TerminalView::started (const FlashWorker& w)
{
    if (terminal < 0 && !quiet)
        say (format ("controller %d: updating from %s to %s\n", w.setup().index,
                     VersionText::of (w.setup().controller.version).c_str(),
                     VersionText::of (w.setup().updateFile.check.version).c_str()));
}

std::string TerminalView::bar (const FlashWorker& w, int width)
{
    const auto& p = w.progress();
    const int percent = juce::jlimit (0, 100, p.percent.load());
    const auto bytes = p.bytesSent.load();
    const double seconds = w.secondsSoFar();
    // An average over the time so far, not the current speed: 50000 bytes in 10 seconds give 5.0
    // kB/s, and 100000 bytes still to go give 0:20. With no bytes sent there is no rate, hence
    // -:--.
    const double rate = seconds > 0.0 ? (double) bytes / seconds : 0.0;
    const auto left = rate > 0.0 ? minutes ((double) (w.totalBytes() - bytes) / rate) : std::string ("-:--");

    // A narrow terminal gets the percentage and the time left beside the bar.
    auto figures = format ("%3d %%  %s of %s  %.1f kB/s  %s left", percent, kilobytes (bytes).c_str(),
                           kilobytes (w.totalBytes()).c_str(), rate / 1000.0, left.c_str());
    const auto prefix = std::to_string (w.setup().index) + " [";
    // Worked out afresh at each call, since figures may be replaced by the shorter text; the 2 is
    // for the closing bracket and its space.
    const auto room = [&] { return width - (int) (prefix.size() + 2 + figures.size()); };
    if (width > 0 && room() < barWidth)
        figures = format ("%3d %%  %s left", percent, left.c_str());
    const int cells = width > 0 ? juce::jlimit (minBarWidth, barWidth, room()) : barWidth;

    // Rounds down, so the bar is full only at 100: with 24 cells, 50 % fills 12 and 99 % fills 23.
    const int filled = percent * cells / 100;
    auto line = prefix + std::string ((size_t) filled, '#') + std::string ((size_t) (cells - filled), '-') +
                "] " + figures;
    if (w.isRestarting())
        line += "  restarting";
    return cut (line, width);
}

void TerminalView::progress (const Workers& workers)
{
    if (terminal < 0 || quiet)
        return;

    // Back to the first bar and clear below (lines a narrower window wrapped),
    // then every bar again.
    std::string text;
    if (linesDrawn > 0)
        text = format ("\x1b[%dA\r\x1b[J", linesDrawn);
    const int width = columns();
    for (const auto& w : workers)
    {
        std::string line;
        if (w->isThreadRunning() || !w->progress().started)
            line = bar (*w, width);
        else
            line = std::to_string (w->setup().index) + " " + w->result().outcomeText();
        text += "\r\x1b[K" + cut (line, width) + "\n";
    }
    // The first drawing moves no cursor: only later ones may replace each other.
    out.write (text, linesDrawn > 0 ? redrawKey : -1);
    linesDrawn = (int) workers.size();
}

void TerminalView::finished (const FlashWorker& w)
{
    if (terminal >= 0 || quiet)
        return; // the bar's line says it, or the table
    const auto& r = w.result();
    if (r.outcome == TransferOutcome::aborted)
        return;
    say (format ("controller %d: %s (%.1f s)\n", w.setup().index, r.outcomeText().c_str(), r.seconds));
}

void TerminalView::confirmStop (const Workers& workers, int seconds)
{
    // One line per thought, never broken mid-sentence: the terminal wraps them.
    const auto which = writingNow (workers);
    const bool several = which.find (' ') != std::string::npos;
    say (format ("\nStopping now would leave controller%s %s mid-update: %s firmware would be incomplete, "
                 "and %s would need this update again.\n"
                 "Press Ctrl-C again within %d seconds to stop anyway; otherwise the update goes on.\n",
                 several ? "s" : "", which.c_str(), several ? "their" : "its", several ? "they" : "it",
                 seconds));
    linesDrawn = 0; // the bars start again below the message
}

void TerminalView::interrupted (const Workers& workers)
{
    std::string text = "\nInterrupted: nothing more was sent to the controllers.\n";
    for (const auto& w : workers)
    {
        if (w->result().outcome != TransferOutcome::aborted || !w->progress().started)
            continue;
        text += format ("Controller %d was left mid-update (%s).\n"
                        "Its firmware is incomplete: unplug it, plug it in again and run the update "
                        "again (klvupd flash with the same file).\n",
                        w->setup().index, w->progress().position().c_str());
    }
    say (text);
}

void TerminalView::summary (const Workers& workers)
{
    if (quiet && std::all_of (workers.begin(), workers.end(),
                              [] (const auto& w) { return w->result().outcome == TransferOutcome::success; }))
        return;
    // A terminal too narrow for the table's columns gets one block per controller.
    const int width = columns();
    const bool stacked = width > 0 && width < stackedBelow;
    if (!stacked)
        say (format ("%s%-10s  %-7s  %-7s  %-8s  %s\n", quiet ? "" : "\n", "CONTROLLER", "BEFORE", "AFTER",
                     "TIME", "OUTCOME"));
    bool someInexact = false;
    for (const auto& w : workers)
    {
        const auto& r = w->result();
        const auto& c = w->setup().controller;
        const auto time = format ("%.1f s", r.seconds);
        const auto before = versionCell (c.version, c.versionExact);
        const auto after = versionCell (r.versionAfter, r.versionAfterExact);
        if (stacked)
        {
            say (format ("\nCONTROLLER %d\n", w->setup().index));
            for (const auto& [name, value] : {std::pair<const char*, std::string>{"before", before},
                                              {"after", after},
                                              {"time", time},
                                              {"outcome", r.outcomeText()},
                                              {"note", r.note},
                                              {"what to do", r.advice}})
                if (!value.empty())
                    say (format ("  %-11s %s\n", name, value.c_str()), 14);
        }
        else
        {
            // Long words of the last column continue under it.
            say (format ("%-10d  %-7s  %-7s  %-8s  %s\n", w->setup().index, before.c_str(), after.c_str(),
                         time.c_str(), r.outcomeText().c_str()),
                 outcomeColumn);
            if (!r.note.empty())
                say (format ("%-10s  note: %s\n", "", r.note.c_str()), noteColumn);
            if (!r.advice.empty())
                say (format ("%-10s  what to do: %s\n", "", r.advice.c_str()), noteColumn);
        }
        someInexact = someInexact || !c.versionExact || !r.versionAfterExact;
    }
    std::string text;
    if (someInexact)
        text += "* the bridge tells one firmware version for all KLV-R4s, the first one's: the others' are "
                "taken to be the same before the update, as the program would; a ? after it means the bridge "
                "cannot tell.\n";
    say (text);
}
