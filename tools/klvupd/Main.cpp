// klvupd: inspects and builds update files for the KLV-R4 update program.
// A plain command-line program on one thread; it starts no GUI.

#include "BuildCommand.h"
#include "CommandLine.h"
#include "DevicesCommand.h"
#include "InspectCommand.h"

#include <cstdio>

namespace
{
const char* const usage = "Usage:\n"
                          "  klvupd inspect [--json] FILE\n"
                          "  klvupd build -o FILE --version NNN [--section N:MARK:PATH]...\n"
                          "  klvupd devices\n"
                          "  klvupd COMMAND --help\n"
                          "\n"
                          "Inspects or builds a KLV-R4 update file (KLV-R4_UP.upd), or lists the HID\n"
                          "devices the device bridge beside klvupd sees.\n"
                          "Exit codes: 0 valid / written, 1 invalid update file, 2 usage error,\n"
                          "unreadable file or refusal to write.\n";
} // namespace

int main (int argc, char** argv)
{
    CommandLine::Args args (argv + 1, argv + argc);

    if (args.empty())
    {
        std::fputs (usage, stderr);
        return CommandLine::exitError;
    }

    const auto command = args.front();
    args.erase (args.begin());

    if (command == "--help" || command == "-h" || command == "help")
    {
        std::fputs (usage, stdout);
        return CommandLine::exitOk;
    }

    if (command == "inspect")
        return InspectCommand::run (args);

    if (command == "build")
        return BuildCommand::run (args);

    if (command == "devices")
        return DevicesCommand::run (args);

    std::fprintf (stderr, "klvupd: unknown command '%s'\n\n%s", command.c_str(), usage);
    return CommandLine::exitError;
}
