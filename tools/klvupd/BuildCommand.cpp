#include "BuildCommand.h"

#include "UpdateFileWriter.h"
#include "controller/UpdateFileChecker.h"

#include <cstdio>

namespace fmt = UpdateFileFormat;

namespace
{
const char* const help = "Usage: klvupd build -o FILE --version NNN [--section N:MARK:PATH]...\n"
                         "\n"
                         "Writes a valid KLV-R4 update file to FILE.\n"
                         "\n"
                         "  -o, --output FILE     the file to write (replaced if it exists)\n"
                         "  --version NNN         firmware version 1 to 999, e.g. 102 for 1.02\n"
                         "  --section N:MARK:PATH section N (1 to 8) holds the bytes of PATH; MARK is\n"
                         "                        Y (send it) or N (do not). Sections not named are\n"
                         "                        empty and not marked.\n"
                         "\n"
                         "Layout written: a 36-byte header with the version as three ASCII digits at\n"
                         "bytes 20..22, then eight sections, each a 36-byte header (tag \"KLV-R4 \",\n"
                         "the mark at byte 15, the checksum as four uppercase hex digits at 20..23,\n"
                         "the data length little-endian at 32..35), the data, and the CRC-16/XMODEM\n"
                         "of the data, low byte first. Every other header byte is an ASCII space.\n"
                         "\n"
                         "Refuses, writing nothing, a version outside 1..999, a bad or repeated\n"
                         "section number, a mark other than Y or N, an unreadable PATH, a section\n"
                         "over 16777215 bytes, sections over 16777215 bytes together, and a file\n"
                         "whose sections are all empty (the program would ignore it).\n"
                         "The file is written under a temporary name beside FILE and renamed.\n"
                         "Exit codes: 0 written, 2 usage error or refusal.\n";

int refuse (const std::string& why)
{
    std::fprintf (stderr, "klvupd build: %s\n", why.c_str());
    return CommandLine::exitError;
}

int usageError (const std::string& why)
{
    std::fprintf (stderr, "klvupd build: %s\n\n%s", why.c_str(), help);
    return CommandLine::exitError;
}

// Reads a section's data file whole, its size checked before anything is allocated.
bool readSectionData (const std::string& path, std::vector<uint8_t>& data, std::string& error)
{
    const auto file = CommandLine::fileFromArgument (path);

    if (file.isDirectory())
        return (error = path + " is a folder, not a file"), false;

    if (!file.existsAsFile())
        return (error = path + " does not exist"), false;

    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return (error = "cannot open " + path + ": " + in.getStatus().getErrorMessage().toStdString()), false;

    const auto length = in.getTotalLength();

    if (length < 0)
        return (error = "cannot tell the length of " + path), false;

    if ((uint64_t) length > fmt::maxDataSize)
        return (error = path + " has " + std::to_string (length) +
                        " bytes; a section holds at most 16777215 (0xFFFFFF)"),
               false;

    data.resize ((size_t) length);
    juce::int64 got = 0;

    while (got < length)
    {
        const int n = in.read (data.data() + got, (int) (length - got));

        if (n <= 0)
            return (error = "cannot read " + path), false;

        got += n;
    }

    return true;
}

struct Options
{
    std::string output;
    int version = -1;
    UpdateFileWriter::Sections sections;
    bool named[fmt::numSections] = {};
};

// "N:MARK:PATH"; the path may itself hold colons.
std::string parseSection (const std::string& argument, Options& options)
{
    const auto first = argument.find (':');
    const auto second = first == std::string::npos ? first : argument.find (':', first + 1);

    if (second == std::string::npos)
        return "--section '" + argument + "' is not N:MARK:PATH";

    int number = 0;
    if (!CommandLine::parseNumber (argument.substr (0, first), number) || number < 1 || number > fmt::numSections)
        return "--section '" + argument + "': the section number must be 1 to 8";

    const auto mark = argument.substr (first + 1, second - first - 1);
    if (mark != "Y" && mark != "N")
        return "--section '" + argument + "': the mark must be Y or N";

    const auto path = argument.substr (second + 1);
    if (path.empty())
        return "--section '" + argument + "': no PATH";

    const auto index = (size_t) number - 1;
    if (options.named[index])
        return "section " + std::to_string (number) + " is given twice";

    options.named[index] = true;
    options.sections[index].marked = mark == "Y";

    std::string error;
    if (!readSectionData (path, options.sections[index].data, error))
        return "section " + std::to_string (number) + ": " + error;

    return {};
}

int write (const Options& options)
{
    const auto target = CommandLine::fileFromArgument (options.output);

    if (target.isDirectory())
        return refuse (options.output + " is a folder");

    if (!target.getParentDirectory().isDirectory())
        return refuse ("the folder of " + options.output + " does not exist");

    const auto bytes = UpdateFileWriter::compose (options.version, options.sections);

    // Our own check of what we are about to write, so a fault here can
    // never produce a file the program would refuse.
    const auto check = checkUpdateFile (bytes.data(), bytes.size());
    if (!isUsableUpdateFile (check))
        return refuse ("internal error, the composed file does not check: " + describeUnusable (check));

    juce::TemporaryFile temp (target);
    {
        juce::FileOutputStream out (temp.getFile());

        if (!out.openedOk())
            return refuse ("cannot write beside " + options.output + ": " +
                           out.getStatus().getErrorMessage().toStdString());

        if (!out.write (bytes.data(), bytes.size()))
            return refuse ("cannot write " + temp.getFile().getFullPathName().toStdString());

        out.flush();

        if (out.getStatus().failed())
            return refuse ("cannot write " + temp.getFile().getFullPathName().toStdString() + ": " +
                           out.getStatus().getErrorMessage().toStdString());
    }

    if (!temp.overwriteTargetFileWithTemporary())
        return refuse ("cannot rename the written file to " + options.output);

    std::printf ("wrote %s: version %s, total %d bytes, %zu bytes in all\n",
                 target.getFullPathName().toRawUTF8(), CommandLine::versionText (options.version).c_str(),
                 check.total, bytes.size());
    return CommandLine::exitOk;
}
} // namespace

namespace BuildCommand
{
int run (const CommandLine::Args& args)
{
    Options options;
    bool haveVersion = false;

    for (size_t i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        std::string value;
        bool missing = false;

        if (arg == "--help" || arg == "-h")
        {
            std::fputs (help, stdout);
            return CommandLine::exitOk;
        }

        if (CommandLine::takeValue (args, i, "-o", value, missing) ||
            CommandLine::takeValue (args, i, "--output", value, missing))
        {
            if (missing || value.empty())
                return usageError ("-o needs a FILE");
            if (!options.output.empty())
                return usageError ("-o is given twice");
            options.output = value;
        }
        else if (CommandLine::takeValue (args, i, "--version", value, missing))
        {
            if (missing)
                return usageError ("--version needs a number");
            if (haveVersion)
                return usageError ("--version is given twice");
            if (!CommandLine::parseNumber (value, options.version))
                return refuse ("version '" + value + "' is not a whole number from 1 to 999");
            haveVersion = true;
        }
        else if (CommandLine::takeValue (args, i, "--section", value, missing))
        {
            if (missing)
                return usageError ("--section needs N:MARK:PATH");
            const auto error = parseSection (value, options);
            if (!error.empty())
                return refuse (error);
        }
        else
        {
            return usageError ("unexpected argument '" + arg + "'");
        }
    }

    if (options.output.empty())
        return usageError ("no output file: give -o FILE");

    if (!haveVersion)
        return usageError ("no version: give --version NNN");

    const auto why = UpdateFileWriter::whyNotWritable (options.version, options.sections);
    if (!why.empty())
        return refuse (why);

    return write (options);
}
} // namespace BuildCommand
