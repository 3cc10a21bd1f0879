#include "FlashSession.h"

#include "CommandLine.h"
#include "JsonView.h"
#include "StopSignal.h"
#include "TerminalView.h"
#include "controller/updatefile/UpdateFileReader.h"

#include <cstdio>

namespace
{
// The program's own words where it has them.
const char* const badFileText = "There is an error in the update file.";
const char* const notConnectedText = "Your KLV-R4 is not connected.";

constexpr int redrawMs = 100; // at most ten redraws a second
} // namespace

FlashSession::FlashSession (const Options& o) : options (o)
{
    if (options.json)
        view = std::make_unique<JsonView>();
    else
        view = std::make_unique<TerminalView> (options.stdoutIsTerminal);
}

FlashSession::~FlashSession()
{
    // The workers end before the channel and the bridge they use.
    events.stop();
    workers.clear();
    if (bridgeStarted)
    {
        bridge.setCallback (nullptr, 0, 0, 0);
        bridge.stop();
        bridge.finalise();
    }
}

int FlashSession::fail (int status, const std::string& text)
{
    std::fprintf (stderr, "klvupd flash: %s\n", text.c_str());
    if (options.json)
    {
        juce::DynamicObject::Ptr o = new juce::DynamicObject();
        o->setProperty ("event", "error");
        o->setProperty ("reason", juce::String (text));
        o->setProperty ("exitStatus", status);
        std::printf ("%s\n", juce::JSON::toString (juce::var (o.get()), true).toRawUTF8());
    }
    return status;
}

int FlashSession::run()
{
    if (!checkFile())
        return fail (CommandLine::exitError, std::string (badFileText) + " " + describeUnusable (check));

    if (!options.yes && !options.stdinIsTerminal)
        return fail (CommandLine::exitError, "standard input is not a terminal, so nobody can be asked: "
                                             "give --yes to update without asking");

    StopSignal::watch ([this] (int) { stop(); });

    if (!openBridge())
        return CommandLine::exitError;

    const auto found = waitForControllers();
    if (interrupted)
        return fail (CommandLine::exitFailed, "interrupted before anything was sent");
    if (found.empty())
        return fail (CommandLine::exitNoController,
                     std::string (notConnectedText) +
                         (options.waitSeconds > 0
                              ? " None was plugged in within " + std::to_string (options.waitSeconds) + " s."
                              : " Plug it in, or give --wait SECONDS."));

    view->found (found, check.version);

    std::vector<int> chosen;
    if (const int status = choose ((int) found.size(), chosen); status != CommandLine::exitOk)
        return status;

    return transfer (found, chosen);
}

bool FlashSession::checkFile()
{
    check = readUpdateFile (options.file);
    return isUsableUpdateFile (check);
}

bool FlashSession::openBridge()
{
    const auto path = BridgeLibrary::pathBesideTool();
    std::string why;
    if (!bridge.load (path, why))
    {
        fail (CommandLine::exitError, "cannot load the device bridge " + path + ": " + why);
        return false;
    }

    bridge.initialise (nullptr);
    bridge.setCallback (&events, BridgeEvents::inputMessage, BridgeEvents::arrivalMessage,
                        BridgeEvents::removalMessage);
    bridge.start();
    bridgeStarted = true;
    return true;
}

std::vector<BridgeLibrary::Controller> FlashSession::waitForControllers()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (options.waitSeconds);
    auto seen = events.busChanges();
    auto found = bridge.controllers();

    if (found.empty() && options.waitSeconds > 0 && !options.json)
        std::fprintf (stderr, "Waiting up to %d s for a KLV-R4 to be plugged in...\n", options.waitSeconds);

    while (found.empty() && !interrupted && std::chrono::steady_clock::now() < deadline)
    {
        seen = events.waitForBusChange (seen, deadline);
        found = bridge.controllers();
    }
    return found;
}

bool FlashSession::ask (const std::string& question, std::string& answer)
{
    std::fprintf (stderr, "%s", question.c_str());
    std::fflush (stderr);
    char line[64] = {};
    asking = true;
    const bool got = std::fgets (line, sizeof (line), stdin) != nullptr;
    asking = false;
    answer = juce::String (line).trim().toStdString();
    return got;
}

int FlashSession::choose (int count, std::vector<int>& chosen)
{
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

    if (options.yes)
        return CommandLine::exitOk;

    const auto to = FlashView::versionText (check.version);
    std::string answer;
    if (chosen.empty())
    {
        if (!ask ("Which controller do you want to update to " + to + " (1 to " + std::to_string (count) +
                      ")? ",
                  answer))
            return fail (CommandLine::exitError, "no answer: nothing was sent");
        int n = 0;
        if (!CommandLine::parseNumber (answer, n) || n < 1 || n > count)
            return fail (CommandLine::exitError, "'" + answer + "' is not a controller of the list");
        chosen = {n};
    }

    const auto what = chosen.size() > 1 ? "all " + std::to_string (chosen.size()) + " controllers"
                                        : "controller " + std::to_string (chosen[0]);
    if (!ask ("Update " + what + " to " + to + "? Do not unplug during the update. [y/N] ", answer) ||
        (answer != "y" && answer != "Y" && answer != "yes"))
        return fail (CommandLine::exitError, "not confirmed: nothing was sent");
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
        setup.updateFile = options.file;
        setup.fileVersion = check.version;
        setup.totalDataSize = check.total;
        setup.sections = check.sections;
        workers.push_back (std::make_unique<FlashWorker> (setup, bridge, events, gate, known));
    }

    for (auto& w : workers)
    {
        w->startThread();
        view->started (*w);
    }

    std::vector<bool> told (workers.size(), false);
    for (size_t done = 0; done < workers.size();)
    {
        juce::Thread::sleep (redrawMs);
        view->progress (workers);
        for (size_t i = 0; i < workers.size(); ++i)
            if (!told[i] && !workers[i]->isThreadRunning())
            {
                told[i] = true;
                ++done;
                view->finished (*workers[i]);
            }
    }

    if (interrupted)
        view->interrupted (workers);
    view->summary (workers);

    bool allCompleted = !interrupted;
    for (const auto& w : workers)
        allCompleted = allCompleted && w->result().outcome == FlashWorker::Outcome::completed;
    return allCompleted ? CommandLine::exitOk : CommandLine::exitFailed;
}

void FlashSession::stop()
{
    // Nothing starts on its way after this; the waits end at once.
    gate.close();
    interrupted = true;
    events.stop();

    if (asking)
    {
        std::fputs ("\nInterrupted: nothing was sent.\n", stderr);
        std::_Exit (CommandLine::exitFailed);
    }
}
