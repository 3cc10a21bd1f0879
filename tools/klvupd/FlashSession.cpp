#include "tools/klvupd/FlashSession.h"

#include "controller/updatefile/UpdateFileReader.h"
#include "platform/ExecutableFolder.h"
#include "platform/ThreadStart.h"
#include "tools/klvupd/AccessAdvice.h"
#include "tools/klvupd/CommandLine.h"
#include "tools/klvupd/JsonView.h"
#include "tools/klvupd/StopSignal.h"
#include "tools/klvupd/System.h"
#include "tools/klvupd/TerminalView.h"
#include "tools/klvupd/WatchJsonView.h"
#include "tools/klvupd/WatchLog.h"
#include "tools/klvupd/WatchTerminalView.h"
#include "tools/klvupd/WatchUnits.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace
{
// The program's own words where it has them.
const char* const badFileText = "There is an error in the update file.";
const char* const notConnectedText = "Your KLV-R4 is not connected.";

constexpr int redrawMs = 100; // at most ten redraws a second

double steadySeconds()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

FlashSession::FlashSession (const Options& o) : options (o), out (o.outputDescriptor), err (o.errorDescriptor)
{
    if (options.watch && options.json)
        watchView = std::make_unique<WatchJsonView> (out, err);
    else if (options.watch)
        watchView = std::make_unique<WatchTerminalView> (
            options.quiet, out, options.stdoutIsTerminal ? options.outputDescriptor : -1);
    else if (options.json)
        view = std::make_unique<JsonView> (out, err);
    else
        view = std::make_unique<TerminalView> (
            options.quiet, !options.yes, out, options.stdoutIsTerminal ? options.outputDescriptor : -1,
            !options.stdoutIsTerminal && options.stdinIsTerminal && !options.yes ? &err : nullptr);
}

// signalled() walks workers on the stop thread, so the signals have to be released before the
// vector is cleared. Stopping the events ends the workers' waits, which lets them finish.
FlashSession::~FlashSession()
{
    // No signal reaches this session once it is going.
    StopSignal::release();
    // The workers end before the channel and the bridge they use.
    events.stop();
    workers.clear();
    if (bridgeStarted)
    {
        // The bridge holds a pointer to events, which is destroyed before bridge because it is
        // declared after it, so the callback is withdrawn before anything else.
        bridge.setCallback (nullptr, 0, 0, 0);
        bridge.stop();
        bridge.finalise();
    }
}

int FlashSession::fail (int status, const std::string& text)
{
    // After what standard output already says, as on a terminal that shows both.
    out.drain ([this] { return interrupted.load(); });
    // The text may name a device's path or what was typed: escaped for the
    // terminal, exact in the JSON.
    err.write (CommandLine::forStderr ("klvupd flash: " + CommandLine::printable (text) + "\n"));
    if (options.json)
        out.write (JsonView::errorLine (text, status));
    return status;
}

int FlashSession::run()
{
    // Without its writers a slow reader would hold up the update, and
    // without the stop thread Ctrl-C could not be confirmed: no update.
    int status = CommandLine::exitOk;
    if (!out.hasWriter() || !err.hasWriter())
        status = failRefused ("for writing the output");
    else if (!StopSignal::watch ([this] (int signal) { signalled (signal); }))
        status = failRefused ("for taking Ctrl-C");
    else
        status = update();
    finishOutput();
    return status;
}

int FlashSession::failRefused (const std::string& what)
{
    return fail (CommandLine::exitFailed,
                 std::string (platform::threadRefused) + " " + what + ": nothing was sent");
}

int FlashSession::update()
{
    if (!checkFile())
        return fail (CommandLine::exitError,
                     std::string (badFileText) + " " + describeUnusable (updateFile.check));

    // A watch never asks: starting it is the consent.
    if (options.watch)
        return watch();

    if (!options.yes && !options.stdinIsTerminal)
        return fail (CommandLine::exitError, "standard input is not a terminal, so nobody can be asked: "
                                             "give --yes to update without asking");

    if (const int status = openBridge(); status != CommandLine::exitOk)
        return status;

    const auto found = waitForControllers();
    if (interrupted)
        return fail (CommandLine::exitStopped (stopSignal), "interrupted before anything was sent");
    if (found.empty())
    {
        // A controller that is there but cannot be opened: why, and what to do.
        if (const auto advice = AccessAdvice::forBlockedController (
                bridge, platform::executableFolder().getFullPathName().toStdString());
            !advice.empty())
            return fail (AccessAdvice::threadRefused (bridge) ? CommandLine::exitFailed
                                                              : CommandLine::exitNoController,
                         advice);

        return fail (CommandLine::exitNoController,
                     std::string (notConnectedText) +
                         (options.waitSeconds > 0
                              ? " None was plugged in within " + std::to_string (options.waitSeconds) + " s."
                              : " Plug it in, or give --wait SECONDS."));
    }

    view->found (found, updateFile.check.version);

    std::vector<int> chosen;
    int status = choose (found, chosen);
    if (status == CommandLine::exitOk)
    {
        leaveUpToDate (found, chosen);
        if (!chosen.empty())
            status = confirm (chosen);
    }
    view->answered();
    if (status != CommandLine::exitOk || chosen.empty())
        return status; // refused, or nothing to write: said by the view

    return transfer (found, chosen);
}

void FlashSession::finishOutput()
{
    // The last words reach a reader that lives, however slow: the wait ends
    // only when they are written, the reader has gone, or a signal comes.
    // After a stop they get a short time only: the stop asked klvupd to end.
    const int seen = signalsSeen;
    const auto deadline = interrupted
                              ? std::chrono::steady_clock::now() + std::chrono::seconds (lastWordsSeconds)
                              : std::chrono::steady_clock::time_point::max();
    const auto anotherSignal = [this, seen] { return signalsSeen != seen; };
    const bool outDone = out.drain (anotherSignal, deadline);

    // Standard output went away: the outcome goes to standard error instead.
    if (out.isGone() && !workers.empty())
    {
        std::string text;
        for (const auto& w : workers)
        {
            const auto& r = w->result();
            text += CommandLine::format ("klvupd flash: standard output was closed; controller %d: %s\n",
                                         w->setup().index, r.outcomeText().c_str());
        }
        err.write (CommandLine::forStderr (text));
    }
    if (outDone)
        err.drain (anotherSignal, deadline);
}

bool FlashSession::checkFile()
{
    updateFile = readUpdateFile (options.file);
    return updateFile.isUsable();
}

int FlashSession::openBridge()
{
    const auto& path = options.bridgePath;
    std::string why;
    if (!bridge.load (path, why))
        return fail (CommandLine::exitError, "cannot load the device bridge " + path + ": " + why);

    bridge.initialise (nullptr);
    if (!window.isOpen())
        return failRefused ("for the device bridge's messages");
    bridge.setCallback (window.handle(), BridgeEvents::inputMessage, BridgeEvents::arrivalMessage,
                        BridgeEvents::removalMessage);
    bridgeStarted = true;
    if (bridge.start() == 0)
        return failRefused ("for the device bridge");
    return CommandLine::exitOk;
}

std::vector<BridgeLibrary::Controller> FlashSession::waitForControllers()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (options.waitSeconds);
    auto seen = events.busChanges();
    auto found = bridge.controllers();

    if (found.empty() && options.waitSeconds > 0 && !options.json)
        err.write (CommandLine::forStderr (CommandLine::format (
            "Waiting up to %d s for a KLV-R4 to be plugged in...\n", options.waitSeconds)));

    while (found.empty() && !interrupted && std::chrono::steady_clock::now() < deadline)
    {
        seen = events.waitForBusChange (seen, deadline);
        found = bridge.controllers();
    }
    return found;
}

bool FlashSession::ask (const std::string& question, std::string& answer)
{
    // A stop from here on ends klvupd, as fgets cannot be woken: whichever of
    // this thread and the stop sees the other's flag leaves.
    asking = true;
    if (interrupted)
        leaveUnasked (stopSignal);

    // The list comes before the question, and the question before the answer:
    // the two streams are written by threads of their own.
    const auto stopped = [this] { return interrupted.load(); };
    out.drain (stopped);
    err.write (CommandLine::forStderr (question));
    err.drain (stopped);
    char line[64] = {};
    const bool got = std::fgets (line, sizeof (line), stdin) != nullptr;
    asking = false;
    answer = juce::String (line).trim().toStdString();
    return got;
}

int FlashSession::choose (const std::vector<BridgeLibrary::Controller>& found, std::vector<int>& chosen)
{
    const int count = (int) found.size();
    if (!options.devicePath.empty())
    {
        for (int i = 0; i < count; ++i)
            if (!found[(size_t) i].path.empty() &&
                System::sameDevice (found[(size_t) i].path, options.devicePath))
                chosen = {i + 1};
        if (chosen.empty())
            return fail (CommandLine::exitError, "no controller found at " + options.devicePath + "; " +
                                                     std::to_string (count) + " found elsewhere");
        return CommandLine::exitOk;
    }

    if (options.all)
        for (int i = 1; i <= count; ++i)
            chosen.push_back (i);
    else if (options.device > count)
        return fail (CommandLine::exitError, "there is no controller " + std::to_string (options.device) +
                                                 "; " + std::to_string (count) + " found");
    else if (options.device > 0 || count == 1)
        chosen = {std::max (options.device, 1)};
    else if (options.yes)
        return fail (CommandLine::exitError, std::to_string (count) +
                                                 " controllers are connected: choose one with --device N, "
                                                 "or update them all with --all");

    if (options.yes || !chosen.empty())
        return CommandLine::exitOk;

    // A typo asks again; only the end of input (Ctrl-D) gives up.
    for (std::string answer;;)
    {
        if (!ask ("Which controller do you want to update to " + VersionText::of (updateFile.check.version) +
                      " (1 to " + std::to_string (count) + ")? ",
                  answer))
            return fail (CommandLine::exitDeclined, "no answer: nothing was sent");
        int n = 0;
        if (CommandLine::parseNumber (answer, n) && n >= 1 && n <= count)
        {
            chosen = {n};
            return CommandLine::exitOk;
        }
        err.write (CommandLine::forStderr ("'" + CommandLine::printable (answer) +
                                           "' is not a controller of the list: answer a number from 1 to " +
                                           std::to_string (count) + ".\n"));
    }
}

void FlashSession::leaveUpToDate (const std::vector<BridgeLibrary::Controller>& found,
                                  std::vector<int>& chosen)
{
    std::vector<int> toUpdate;
    for (const int index : chosen)
    {
        const auto& c = found[(size_t) index - 1];
        // A version the bridge only guessed says nothing about this controller.
        const bool versionKnown = c.versionExact && c.version > 0;
        const bool refused =
            versionKnown && ((c.version > updateFile.check.version && !options.allowOlder) ||
                             (c.version == updateFile.check.version && !options.allowReinstall));
        if (refused)
            view->upToDate (index, c, updateFile.check.version);
        else
            toUpdate.push_back (index);
    }
    chosen = toUpdate;
}

int FlashSession::confirm (const std::vector<int>& chosen)
{
    if (options.yes)
        return CommandLine::exitOk;

    const auto what = chosen.size() > 1 ? std::to_string (chosen.size()) + " controllers"
                                        : "controller " + std::to_string (chosen[0]);
    std::string answer;
    if (!ask ("Update " + what + " to " + VersionText::of (updateFile.check.version) +
                  "? Do not unplug during the update. [y/N] ",
              answer) ||
        (answer != "y" && answer != "Y" && answer != "yes"))
        return fail (CommandLine::exitDeclined, "not confirmed: nothing was sent");
    return CommandLine::exitOk;
}

int FlashSession::transfer (const std::vector<BridgeLibrary::Controller>& found,
                            const std::vector<int>& chosen)
{
    for (const auto& c : found)
        known.add (c.number);

    for (const int index : chosen)
    {
        FlashWorker::Setup setup;
        setup.index = index;
        setup.controller = found[(size_t) index - 1];
        setup.updateFile = updateFile;
        workers.push_back (std::make_unique<FlashWorker> (setup, bridge, events, gate, known));
    }

    workersReady = true;
    for (auto& w : workers)
        if (w->start())
            view->started (*w);

    std::vector<bool> told (workers.size(), false);
    for (size_t done = 0; done < workers.size();)
    {
        juce::Thread::sleep (redrawMs);
        if (warnPending.exchange (false) && !interrupted)
            view->confirmStop (workers, confirmSeconds);
        view->progress (workers);
        for (size_t i = 0; i < workers.size(); ++i)
            if (!told[i] && !workers[i]->isThreadRunning())
            {
                told[i] = true;
                ++done;
                view->finished (*workers[i]);
            }
    }

    // A stop after every transfer had ended changed nothing: the outcomes tell.
    bool allCompleted = true;
    for (const auto& w : workers)
        allCompleted = allCompleted && w->result().outcome == TransferOutcome::success;
    if (interrupted && !allCompleted)
        view->interrupted (workers);
    view->summary (workers);
    if (allCompleted)
        return CommandLine::exitOk;
    return interrupted ? CommandLine::exitStopped (stopSignal) : CommandLine::exitFailed;
}

void FlashSession::signalled (int signal)
{
    ++signalsSeen;

    // Ctrl-C is how a watch ends: the first lets the running updates
    // finish, a second stops them, as a second Ctrl-C stops a flash.
    if (options.watch)
    {
        if (signal == SIGINT && !watchEnding.exchange (true))
            return;
        if (!interrupted)
        {
            stopSignal = signal;
            stop();
        }
        return;
    }

    // Ctrl-C while firmware is written: a second one within a few seconds stops.
    bool writing = false;
    if (workersReady)
        for (const auto& w : workers)
            writing = writing || w->isWriting();
    const double signalledAt = steadySeconds();
    if (signal == SIGINT && writing && !interrupted && signalledAt >= confirmUntil)
    {
        confirmUntil = signalledAt + confirmSeconds;
        warnPending = true;
        return;
    }

    if (!interrupted)
    {
        stopSignal = signal;
        stop();
    }
}

void FlashSession::stop()
{
    // Nothing starts on its way after this; the waits end at once.
    gate.close();
    interrupted = true;
    events.stop();

    if (asking)
        leaveUnasked (stopSignal);
}

void FlashSession::leaveUnasked (int signal)
{
    const int status = CommandLine::exitStopped (signal);
    // Standard output was drained before the question: nothing else writes to it now.
    if (options.json)
        std::fputs (JsonView::errorLine ("interrupted at a question: nothing was sent", status).c_str(),
                    stdout);
    std::fflush (stdout);
    std::fputs ("\nInterrupted: nothing was sent.\n", stderr);
    std::fflush (stderr); // buffered where it is a Windows console
    std::_Exit (status);
}

//==============================================================================
std::string FlashSession::fileChanged()
{
    const auto again = readUpdateFile (options.file);
    if (!again.isUsable())
        return std::string (badFileText) + " " + describeUnusable (again.check) + ": nothing was sent";
    const auto& before = updateFile.check;
    const auto& reread = again.check;
    bool same = reread.version == before.version && reread.total == before.total;
    for (size_t i = 0; i < before.sections.size(); ++i)
        same = same && reread.sections[i].sendFlag == before.sections[i].sendFlag &&
               reread.sections[i].dataLength == before.sections[i].dataLength &&
               reread.sections[i].checksum == before.sections[i].checksum;
    return same ? std::string() : "the update file changed since the watch began: nothing was sent";
}

namespace
{
std::string utcNow()
{
    const std::time_t t = std::time (nullptr);
    char text[32] = {};
    if (const std::tm* utc = std::gmtime (&t)) // the main thread's only use of its static result
        std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%SZ", utc);
    return text;
}

// One finished unit, as the log keeps it.
std::string logLine (int unit, const BridgeLibrary::Controller& c, const char* outcome,
                     const std::string& reason, const juce::var& versionAfter, double seconds)
{
    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    o->setProperty ("time", juce::String (utcNow()));
    o->setProperty ("controller", unit);
    o->setProperty ("path", JsonView::textOrNull (c.path));
    o->setProperty ("versionBefore", c.version);
    o->setProperty ("versionAfter", versionAfter);
    o->setProperty ("outcome", outcome);
    o->setProperty ("reason", JsonView::textOrNull (reason));
    o->setProperty ("seconds", juce::roundToInt (seconds * 1000.0) / 1000.0);
    return JsonView::line (o) + "\n";
}
} // namespace

int FlashSession::watch()
{
    // A log that cannot be written is found out before anything is touched.
    WatchLog log;
    if (!options.logPath.empty())
        if (std::string why; !log.open (options.logPath, why))
            return fail (CommandLine::exitError, "cannot open the log " + options.logPath + ": " + why);

    if (const int status = openBridge(); status != CommandLine::exitOk)
        return status;

    const auto keep = [&] (const std::string& line)
    {
        if (std::string why; log.isOpen() && !log.append (line, why))
            err.write (CommandLine::forStderr ("klvupd flash: warning: the log " +
                                               CommandLine::printable (options.logPath) +
                                               " did not take a unit's line: " + why + "\n"));
    };

    WatchUnits units;
    WatchView::Tally tally;
    std::vector<bool> told;
    int unitCount = 0;
    watchView->watching (updateFile.check.version);
    workersReady = true;

    bool pathlessRunning = false;
    const auto startUnit = [&] (const WatchUnits::Arrival& arrival)
    {
        const auto& c = arrival.controller;
        // Without a node, a controller that comes while a unit runs may be
        // that unit's, back from its restart: the unit takes it first, and it
        // is looked at again once the unit has ended.
        if (c.path.empty() && pathlessRunning)
            return;
        // A controller a restarting unit has taken as its own is that unit, back.
        if (!known.claim (c.number))
            return;
        const int unit = ++unitCount;
        watchView->found (unit, c, updateFile.check.version);

        if (arrival.failedBefore)
            return watchView->notAgain (unit, c);

        // A version the bridge only guessed says nothing about this controller.
        const bool versionKnown = c.versionExact && c.version > 0;
        if (versionKnown && (c.version == updateFile.check.version ||
                             (c.version > updateFile.check.version && !options.allowOlder)))
        {
            ++tally.upToDate;
            units.leftAlone (c);
            watchView->leftAlone (unit, c, updateFile.check.version, tally);
            keep (logLine (unit, c, "upToDate", c.version == updateFile.check.version ? "same" : "newer",
                           c.version, 0.0));
            return;
        }

        units.started (c);
        if (const auto changed = fileChanged(); !changed.empty())
        {
            ++tally.failed;
            units.ended (c, WatchUnits::Ending::failed, bridge.controllers());
            watchView->notStarted (unit, c, changed, tally);
            keep (logLine (unit, c, outcomeName (TransferOutcome::failure), changed, juce::var(), 0.0));
            return;
        }

        FlashWorker::Setup setup;
        setup.index = unit;
        setup.controller = c;
        setup.updateFile = updateFile;
        workers.push_back (std::make_unique<FlashWorker> (setup, bridge, events, gate, known));
        told.push_back (false);
        if (workers.back()->start())
            watchView->started (*workers.back());
    };

    const auto endUnit = [&] (const FlashWorker& w)
    {
        const auto& r = w.result();
        const bool completed = r.outcome == TransferOutcome::success;
        ++(completed                               ? tally.updated
           : r.outcome == TransferOutcome::aborted ? tally.interrupted
                                                   : tally.failed);
        units.ended (w.setup().controller, completed ? WatchUnits::Ending::done : WatchUnits::Ending::failed,
                     bridge.controllers());
        watchView->finished (w, tally);
        keep (logLine (w.setup().index, w.setup().controller, outcomeName (r.outcome), r.reason,
                       completed && r.versionAfter >= 0 ? juce::var (r.versionAfter) : juce::var(),
                       r.seconds));
    };

    const auto running = [&]
    {
        int n = 0;
        for (const auto& w : workers)
            n += w->isThreadRunning() ? 1 : 0;
        return n;
    };

    bool look = true, endingTold = false;
    for (auto seen = events.busChanges();;)
    {
        if (look && !watchEnding && !interrupted)
        {
            pathlessRunning = std::any_of (
                workers.begin(), workers.end(),
                [] (const auto& w) { return w->isThreadRunning() && w->setup().controller.path.empty(); });
            for (const auto& arrival : units.look (bridge.controllers(), updateFile.check.version))
                startUnit (arrival);
        }
        look = false;

        for (size_t i = 0; i < workers.size(); ++i)
            if (!told[i] && !workers[i]->isThreadRunning())
            {
                told[i] = true;
                look = true; // its node may hold another controller by now
                endUnit (*workers[i]);
            }

        if (interrupted)
            break;
        if (watchEnding && !endingTold)
        {
            endingTold = true;
            watchView->ending (workers);
        }
        if (watchEnding && running() == 0)
            break;

        watchView->progress (workers, tally);
        const auto before = seen;
        seen = events.waitForBusChange (seen, std::chrono::steady_clock::now() +
                                                  std::chrono::milliseconds (redrawMs));
        look = look || seen != before;
    }

    // After a stop the running updates end at once: nothing more is sent.
    while (running() > 0)
        juce::Thread::sleep (redrawMs / 5);
    for (size_t i = 0; i < workers.size(); ++i)
        if (!told[i])
        {
            told[i] = true;
            endUnit (*workers[i]);
        }

    if (tally.interrupted > 0)
        watchView->interrupted (workers);
    watchView->summary (tally);
    if (tally.interrupted > 0)
        return CommandLine::exitStopped (stopSignal);
    return tally.failed > 0 ? CommandLine::exitFailed : CommandLine::exitOk;
}
