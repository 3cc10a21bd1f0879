// klvupd: inspects and builds update files for the KLV-R4 update program,
// and updates controllers from a terminal. A plain command-line program; it
// starts no GUI.

#include "platform/DescriptorLimit.h"
#include "tools/klvupd/BuildCommand.h"
#include "tools/klvupd/CommandLine.h"
#include "tools/klvupd/DevicesCommand.h"
#include "tools/klvupd/FlashCommand.h"
#include "tools/klvupd/InspectCommand.h"
#include "tools/klvupd/System.h"

#include <cstdio>

namespace
{
// The one device bridge this klvupd loads, from its own folder: the real one
// or, beside the demo, the simulated one.
const char* const bridgeFile = KLVUPD_BRIDGE_FILE;

const char* const usage = "Usage:\n"
                          "  klvupd inspect [--json] [--] FILE\n"
                          "  klvupd build -o FILE --firmware-version NNN [--section N:MARK:PATH]...\n"
                          "  klvupd devices [--json]\n"
                          "  klvupd flash [--all | --device N|PATH] [--wait SECONDS] [--yes] [--json | -q]\n"
                          "               [--allow-older] [--allow-reinstall] [--] FILE\n"
                          "  klvupd flash --watch [--log LOGFILE] [--json | -q] [--allow-older] [--] FILE\n"
                          "  klvupd --version | -V\n"
                          "  klvupd COMMAND --help\n"
                          "\n"
                          "Inspects or builds a KLV-R4 update file (KLV-R4_UP.upd), lists the HID\n"
                          "devices the device bridge beside klvupd sees, or updates KLV-R4 controllers.\n"
                          "\n"
                          "Exit codes:\n"
                          "  inspect  0 valid, 1 invalid update file, 2 usage error or unreadable file\n"
                          "  build    0 written, 2 usage error, refusal or a failed write (FILE unchanged)\n"
                          "  devices  0 listed, 2 usage error or no device bridge\n"
                          "  flash    0 every chosen controller completed or was already up to date,\n"
                          "           1 an update failed, 2 usage error, bad update file or refusal,\n"
                          "           3 no controller found, 4 the question was answered no (or not at\n"
                          "           all): nothing was sent,\n"
                          "           128+N stopped by signal N (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP;\n"
                          "           on Windows 130 Ctrl-C, 143 Ctrl-Break, 129 a closed console)\n"
                          "  any command: 0 for --help and --version, 2 for an unknown command\n";
} // namespace

int main (int argc, char** argv)
{
    platform::raiseDescriptorLimit();
    System::prepareOutput();
    auto arguments = CommandLine::argumentsOf (System::arguments (argc, argv));

    if (arguments.size() == 0)
        return CommandLine::usageError ("klvupd", "no command given");

    const auto command = arguments[0];
    arguments.arguments.remove (0);

    if (command.text == "--help" || command.text == "-h" || command.text == "help")
    {
        std::fputs (usage, stdout);
        return CommandLine::exitOk;
    }

    if (command.text == "--version" || command.text == "-V")
    {
        std::printf ("klvupd %s\n", KLV_RELEASE_VERSION);
        return CommandLine::exitOk;
    }

    if (command.text == "inspect")
        return InspectCommand::run (arguments);

    if (command.text == "build")
        return BuildCommand::run (arguments);

    if (command.text == "devices")
        return DevicesCommand::run (arguments, bridgeFile);

    if (command.text == "flash")
        return FlashCommand::run (arguments, bridgeFile);

    return CommandLine::usageError ("klvupd", "unknown command '" +
                                                  CommandLine::printable (command.text.toStdString()) + "'");
}
