#include "FlashCommand.h"

#include "FlashSession.h"

#include <cstdio>
#include <unistd.h>

namespace
{
const char* const help = "Usage: klvupd flash [--all | --device N] [--wait SECONDS] [--yes] [--json] FILE\n"
                         "\n"
                         "Checks FILE as the update program does, finds the KLV-R4 controllers that the\n"
                         "device bridge beside klvupd sees, shows each one's firmware version beside\n"
                         "the file's, and updates one controller, exactly as the program would.\n"
                         "\n"
                         "  --device N      update controller N of the list (1 is the first)\n"
                         "  --all           update every connected controller, all at the same time;\n"
                         "                  one failing does not stop the others\n"
                         "  --wait SECONDS  wait up to SECONDS for a controller to be plugged in\n"
                         "  --yes, -y       do not ask; needed when standard input is not a terminal\n"
                         "  --json          one JSON object per line and per event on standard output\n"
                         "                  (found, started, progress, completed, failed, interrupted)\n"
                         "\n"
                         "With several controllers and neither --device nor --all, klvupd asks which\n"
                         "one (with --yes it refuses to guess). Ctrl-C or SIGTERM stops at once:\n"
                         "nothing more is sent, and klvupd says which controllers were left mid-update.\n"
                         "Exit codes: 0 every controller completed, 1 an update failed or was\n"
                         "interrupted, 2 usage error, bad update file or refusal, 3 no controller found.\n";

int usageError (const juce::String& why)
{
    std::fprintf (stderr, "klvupd flash: %s\n\n%s", why.toRawUTF8(), help);
    return CommandLine::exitError;
}
} // namespace

namespace FlashCommand
{
int run (juce::ArgumentList list)
{
    if (CommandLine::containsOption (list, "--help|-h"))
    {
        std::fputs (help, stdout);
        return CommandLine::exitOk;
    }

    FlashSession::Options options;
    options.json = CommandLine::takeOption (list, "--json");
    options.yes = CommandLine::takeOption (list, "--yes|-y");
    options.all = CommandLine::takeOption (list, "--all");

    for (const auto& [name, target, low] :
         {std::tuple<const char*, int*, int>{"--device", &options.device, 1},
          {"--wait", &options.waitSeconds, 0}})
    {
        const auto value = CommandLine::takeValue (list, name);
        if (!value.found)
            continue;
        if (!CommandLine::parseNumber (value.text.toStdString(), *target) || *target < low)
            return usageError (juce::String (name) + " needs a number" + (low > 0 ? " from 1" : "") +
                               ", not '" + value.text + "'");
    }

    if (options.all && options.device > 0)
        return usageError ("give --all or --device N, not both");

    juce::StringArray files;
    for (int i = 0; i < list.size(); ++i)
    {
        if (list[i].isOption())
            return usageError ("unknown option '" + list[i].text + "'");
        files.add (list[i].text);
    }
    if (files.size() != 1)
        return usageError (files.isEmpty() ? "no FILE given" : "give one FILE only");

    options.file = CommandLine::fileFromArgument (files[0].toStdString());
    options.stdinIsTerminal = ::isatty (STDIN_FILENO) != 0;
    options.stdoutIsTerminal = ::isatty (STDOUT_FILENO) != 0;
    return FlashSession (options).run();
}
} // namespace FlashCommand
