/*
 * Turns the arguments of klvupd flash into one FlashSession::Options and hands it to a
 * FlashSession, whose status becomes the command's exit status. Operands behind a double dash are
 * set aside first, then the known options are taken out of the list, so that what remains is the
 * file or a mistake. Combinations that contradict each other are refused before a session exists,
 * and so before the update file is read or the bridge is loaded. The refusals share one helper,
 * which relies on jsonWanted being set before the first option is checked.
 */
#include "tools/klvupd/FlashCommand.h"

#include "tools/klvupd/FlashSession.h"
#include "tools/klvupd/JsonView.h"

#include "tools/klvupd/System.h"

#include <cstdio>

namespace
{
// Nothing ties this text to the code: the option combinations are enforced in run below, while the
// choice of controllers, the stops and most exit codes come from FlashSession. A change to either
// needs the same change here.
const char* const help =
    "Usage: klvupd flash [--all | --device N|PATH] [--wait SECONDS] [--yes] [--json | -q]\n"
    "                    [--allow-older] [--allow-reinstall] [--] FILE\n"
    "       klvupd flash --watch [--log LOGFILE] [--json | -q] [--allow-older] FILE\n"
    "\n"
    "Checks FILE as the update program does, finds the KLV-R4 controllers that the\n"
    "device bridge beside klvupd sees, shows each one's firmware version beside\n"
    "the file's, and updates one controller, exactly as the program would.\n"
    "\n"
    "  --device N         update controller N of the list (1 is the first, as listed\n"
    "                     here and by klvupd devices)\n"
    "  --device PATH      update the controller whose device node is PATH (a path\n"
    "                     with a /, e.g. /dev/hidraw3, as klvupd devices shows it)\n"
    "  --all              update every connected controller, all at the same time;\n"
    "                     one failing does not stop the others\n"
    "  --wait SECONDS     wait up to SECONDS for a controller to be plugged in\n"
    "  --yes, -y          do not ask; needed when standard input is not a terminal\n"
    "  --quiet, -q        print nothing on standard output unless a question needs\n"
    "                     the list, or an update did not complete (then the table);\n"
    "                     warnings and errors still go to standard error\n"
    "  --json             one JSON object per line and per event on standard output\n"
    "                     (found, upToDate, started, progress, completed, failed,\n"
    "                     interrupted, error; every field in the manual page)\n"
    "  --allow-older      write the file even when its firmware is older than the\n"
    "                     controller's\n"
    "  --allow-reinstall  write the file even when the controller already has its\n"
    "                     firmware version\n"
    "  --watch            update each KLV-R4 as it is plugged in, until Ctrl-C: one\n"
    "                     older than FILE is updated once, side by side with any\n"
    "                     other; one at FILE's version (or newer) is left alone; one\n"
    "                     whose update failed is tried again only after it has been\n"
    "                     unplugged and plugged in again; nothing is asked\n"
    "  --log LOGFILE      with --watch: append one JSON line per finished controller\n"
    "                     to LOGFILE, written to the disk as each one ends\n"
    "  --                 ends the options: FILE may then begin with a dash\n"
    "\n"
    "A controller whose firmware is already the file's version, or newer, is left\n"
    "as it is (\"already up to date\", exit status 0) unless --allow-reinstall or\n"
    "--allow-older allows it.\n"
    "\n"
    "Stopping: the first Ctrl-C while firmware is written only says what stopping\n"
    "would mean; a second Ctrl-C within 5 seconds stops. SIGTERM and SIGHUP (a closed\n"
    "terminal) stop at once, and so does Ctrl-C at a question or while waiting.\n"
    "On Windows Ctrl-Break stops as SIGTERM does, and a closed console window as\n"
    "SIGHUP does.\n"
    "After a stop nothing more is sent, and klvupd says which controllers were left\n"
    "mid-update: they need the update again. A closed or slow output never stops or\n"
    "holds up an update.\n"
    "\n"
    "With --watch, the first Ctrl-C stops watching: no other controller is updated,\n"
    "the ones being updated finish, then the tally. A second Ctrl-C stops them at\n"
    "once. The exit status is then that of the controllers: 0 when none failed, 1\n"
    "when one did, 128+N only when a signal cut an update short.\n"
    "\n"
    "Exit codes:\n"
    "  0      every chosen controller completed or was already up to date\n"
    "  1      an update failed\n"
    "  2      usage error, bad update file or refusal\n"
    "  3      no controller found\n"
    "  4      the question was answered no (or not at all): nothing was sent\n"
    "  128+N  stopped by signal N: 130 Ctrl-C (SIGINT), 143 SIGTERM (Ctrl-Break on\n"
    "         Windows), 129 SIGHUP (a closed console window on Windows)\n";

// Given --json, a script reads every failure as an error event, a wrong option too.
bool jsonWanted = false;

// Takes the bare reason, without prefix or line end, and returns the status for the caller to pass
// on. The JSON event goes straight to stdout because the session, whose writers carry later
// output, does not exist yet.
int usageError (const juce::String& why)
{
    const int status = CommandLine::usageError ("klvupd flash", why.toStdString());
    if (jsonWanted)
        std::fputs (JsonView::errorLine (why.toStdString(), status).c_str(), stdout);
    return status;
}
} // namespace

namespace FlashCommand
{
int run (juce::ArgumentList list, const char* bridgeFile)
{
    // Must come first: with "flash -- --all" the file is named --all, and the steps below would
    // otherwise take it for the option. The names given here are the options that take a value, so
    // a new one of that kind belongs in this list too.
    const auto operands = CommandLine::takeOperandsAfterDoubleDash (list, "--device|--wait|--log");
    if (CommandLine::printsHelp (list, help))
        return CommandLine::exitOk;
    // Only looked at here and taken out further down, because the check of --log can already fail
    // and must then report in JSON.
    jsonWanted = CommandLine::containsOption (list, "--json");

    FlashSession::Options options;
    options.allowOlder = CommandLine::takeOption (list, "--allow-older");
    options.allowReinstall = CommandLine::takeOption (list, "--allow-reinstall");
    options.json = CommandLine::takeOption (list, "--json");
    options.yes = CommandLine::takeOption (list, "--yes|-y");
    options.quiet = CommandLine::takeOption (list, "--quiet|-q");
    options.all = CommandLine::takeOption (list, "--all");
    options.watch = CommandLine::takeOption (list, "--watch");
    const auto log = CommandLine::takeValue (list, "--log");
    // An empty name is refused as well, since FlashSession::watch reads an empty logPath as no log
    // wanted and would keep none without a word.
    if (log.found && (log.missing || log.text.isEmpty()))
        return usageError ("--log needs a file name");
    options.logPath = log.text.toStdString();

    // Each row holds an option, the field its number goes to and the lowest number allowed.
    // Controllers count from 1 because the session reads a device of 0 as none chosen, while a
    // wait of 0 simply means not waiting.
    for (const auto& [name, target, low] :
         {std::tuple<const char*, int*, int>{"--device", &options.device, 1},
          {"--wait", &options.waitSeconds, 0}})
    {
        const auto value = CommandLine::takeValue (list, name);
        if (!value.found)
            continue;
        const auto text = value.text.toStdString();
        // A controller by its device node, as klvupd devices shows it.
        if (target == &options.device && text.find ('/') != std::string::npos)
        {
            // The number in options.device stays untouched here, so a path and a number are not
            // both set. Whether a controller is there is found out later, in FlashSession::choose.
            options.devicePath = text;
            continue;
        }
        // The range is tested only after parsing has succeeded. For example, --device 0 parses but
        // lies below 1, which gives "--device needs a number from 1 or a device path, not '0'".
        if (!CommandLine::parseNumber (text, *target) || *target < low)
            return usageError (juce::String (name) + " needs a number" + (low > 0 ? " from 1" : "") +
                               (target == &options.device ? " or a device path" : "") + ", not '" +
                               CommandLine::printable (text) + "'");
    }

    // The session picks the JSON view without looking at quiet, so one of the two would be
    // ignored.
    if (options.quiet && options.json)
        return usageError ("give --json or --quiet, not both");
    // Without this, FlashSession::choose would let a path win over --all, but --all win over a
    // number.
    if (options.all && (options.device > 0 || !options.devicePath.empty()))
        return usageError ("give --all or --device N, not both");
    if (log.found && !options.watch)
        return usageError ("--log goes with --watch");
    if (options.watch && (options.device > 0 || !options.devicePath.empty()))
        return usageError ("--watch updates every KLV-R4 plugged in: give --watch or --device, not both");
    // Tests the number and not the option's presence, so --wait 0 is accepted beside --watch.
    if (options.watch && options.waitSeconds > 0)
        return usageError ("--watch waits until it is stopped: give --watch or --wait, not both");
    if (options.watch && options.allowReinstall)
        return usageError ("--watch does not take --allow-reinstall: a controller would be written again "
                           "each time it is plugged in");

    juce::StringArray files;
    for (int i = 0; i < list.size(); ++i)
    {
        // The known options are gone by now, so what still looks like one is refused rather than
        // taken for a file name.
        if (list[i].isOption())
            return usageError ("unknown option '" + CommandLine::printable (list[i].text.toStdString()) +
                               "'");
        files.add (list[i].text);
    }
    // Added after the loop so that these skip the option test. They still count as files: "a -- b"
    // makes two and is refused.
    files.addArray (operands);
    if (files.size() != 1)
        return usageError (files.isEmpty() ? "no FILE given" : "give one FILE only");

    options.file = CommandLine::fileFromArgument (files[0].toStdString());
    options.bridgePath = BridgeLibrary::pathBesideTool (bridgeFile);
    // Decides whether a question can be asked: without a terminal here, an update needs --yes.
    options.stdinIsTerminal = System::isTerminal (0);
    options.stdoutIsTerminal = System::isTerminal (1);
    // The temporary session is destroyed before the status reaches the caller, which ends its
    // workers and then shuts the bridge down.
    return FlashSession (options).run();
}
} // namespace FlashCommand
