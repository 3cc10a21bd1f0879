#include "tools/klvupd/BuildCommand.h"

#include "controller/updatefile/UpdateFileChecker.h"
#include "controller/updatefile/VersionText.h"
#include "platform/RegularFile.h"
#include "tools/klvupd/UpdateFileWriter.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace
{
const char* const help = "Usage: klvupd build -o FILE --firmware-version NNN [--section N:MARK:PATH]...\n"
                         "\n"
                         "Writes a valid KLV-R4 update file to FILE.\n"
                         "\n"
                         "  -o, --output FILE     the file to write (replaced if it is a regular file;\n"
                         "                        anything else there, a device or a FIFO, is refused)\n"
                         "  --firmware-version NNN\n"
                         "                        firmware version 1 to 999, e.g. 102 for 1.02\n"
                         "                        (--version NNN still works but is deprecated:\n"
                         "                        klvupd --version prints klvupd's own version)\n"
                         "  --section N:MARK:PATH section N (1 to 8) holds the bytes of PATH; MARK is\n"
                         "                        Y (send it) or N (do not). PATH is read to its end:\n"
                         "                        a file, a pipe, a /proc file or a device. Sections\n"
                         "                        not named are empty and not marked.\n"
                         "\n"
                         "Layout written: a 36-byte header with the version as three ASCII digits at\n"
                         "bytes 20..22, then eight sections, each a 36-byte header (tag \"KLV-R4 \",\n"
                         "the mark at byte 15, the checksum as four uppercase hex digits at 20..23,\n"
                         "the data length little-endian at 32..35), the data, and the CRC-16/XMODEM\n"
                         "of the data, low byte first. Every other header byte is an ASCII space.\n"
                         "\n"
                         "Refuses, writing nothing, a version outside 1..999, a bad or repeated\n"
                         "section number, a mark other than Y or N, an unreadable PATH, a section\n"
                         "over 16777215 bytes, sections over 16777215 bytes together, a file\n"
                         "whose sections are all empty (the program would ignore it), and a FILE\n"
                         "that exists but is not a regular file.\n"
                         "The file is written under a temporary name beside FILE and renamed.\n"
                         "Exit codes: 0 written; 2 usage error, refusal, or FILE could not be written\n"
                         "(a full disk, a file size limit). Only 0 changes FILE.\n";

int refuse (const std::string& why)
{
    std::fprintf (stderr, "klvupd build: %s\n", why.c_str());
    return CommandLine::exitError;
}

int usageError (const std::string& why)
{
    return CommandLine::usageError ("klvupd build", why);
}

// Reads a section's data whole. A regular file's size is checked before
// anything is read; anything else that can be read (a pipe, a /proc file, a
// device: their length reads as 0) is read to its end, and refused as soon as
// it gives more than a section holds. The section is the bytes read, or the
// build is refused: never anything else.
bool readSectionData (const std::string& path, std::vector<uint8_t>& data, std::string& error)
{
    const auto file = CommandLine::fileFromArgument (path);
    const auto kind = platform::RegularFile::kindOf (file);

    if (kind == platform::RegularFile::Kind::folder)
        return (error = path + " is a folder, not a file"), false;

    if (kind == platform::RegularFile::Kind::missing)
        return (error = path + " does not exist"), false;

    if (kind == platform::RegularFile::Kind::regular &&
        (uint64_t) file.getSize() > UpdateFileFormat::maxDataSize)
        return (error = path + " has " + std::to_string (file.getSize()) +
                        " bytes; a section holds at most 16777215 (0xFFFFFF)"),
               false;

    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return (error = "cannot open " + path + ": " + in.getStatus().getErrorMessage().toStdString()), false;

    // One byte more than a section holds is enough to know it is too much.
    constexpr size_t limit = size_t (UpdateFileFormat::maxDataSize) + 1;
    constexpr size_t piece = size_t (64) << 10;
    data.clear();

    while (data.size() < limit)
    {
        const auto before = data.size();
        const auto ask = std::min (piece, limit - before);
        data.resize (before + ask);

        const int n = in.read (data.data() + before, (int) ask);
        data.resize (before + (size_t) std::max (n, 0));

        if (in.getStatus().failed())
            return (error = "cannot read " + path + ": " + in.getStatus().getErrorMessage().toStdString()),
                   false;

        if (n <= 0)
            break;
    }

    if (data.size() > UpdateFileFormat::maxDataSize)
        return (error =
                    path + " gives more than 16777215 bytes; a section holds at most 16777215 (0xFFFFFF)"),
               false;

    return true;
}

struct Options
{
    std::string output;
    int version = -1;
    UpdateFileWriter::Sections sections;
    bool named[UpdateFileFormat::numSections] = {};
    std::string paths[UpdateFileFormat::numSections]; // read once the output is known to be writable
};

// "N:MARK:PATH"; the path may itself hold colons.
std::string parseSection (const std::string& argument, Options& options)
{
    const auto first = argument.find (':');
    const auto second = first == std::string::npos ? first : argument.find (':', first + 1);

    if (second == std::string::npos)
        return "--section '" + argument + "' is not N:MARK:PATH";

    int number = 0;
    if (!CommandLine::parseNumber (argument.substr (0, first), number) || number < 1 ||
        number > UpdateFileFormat::numSections)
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
    options.paths[index] = path;
    return {};
}

// Reads every named section's data, in section order.
std::string readSections (Options& options)
{
    for (size_t i = 0; i < UpdateFileFormat::numSections; ++i)
    {
        std::string error;
        if (options.named[i] && !readSectionData (options.paths[i], options.sections[i].data, error))
            return "section " + std::to_string (i + 1) + ": " + error;
    }
    return {};
}

// Where the file goes must be a regular file or nothing, in a folder that is
// there: checked before any input is read (a pipe is read only once).
std::string whyNotOutput (const std::string& output)
{
    const auto target = CommandLine::fileFromArgument (output);

    if (target.isDirectory())
        return output + " is a folder";

    // The output replaces a regular file, or nothing: never a device node,
    // a FIFO or a socket (as root, "-o /dev/null" would otherwise replace
    // /dev/null with a file).
    if (platform::RegularFile::kindOf (target) == platform::RegularFile::Kind::other)
    {
        const platform::RegularFile what (target); // looks before it opens: never opens these
        return output + " exists and is " +
               (what.getStatus() == platform::RegularFile::Status::notRegular
                    ? what.getProblem()
                    : std::string ("not a regular file")) +
               "; klvupd build only writes over regular files";
    }

    if (!target.getParentDirectory().isDirectory())
        return "the folder of " + output + " does not exist";

    return {};
}

int write (const Options& options)
{
    const auto target = CommandLine::fileFromArgument (options.output);

    // Again, just before writing: the inputs may have taken a while.
    const auto why = whyNotOutput (options.output);
    if (!why.empty())
        return refuse (why);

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
                 target.getFullPathName().toRawUTF8(), VersionText::of (options.version).c_str(), check.total,
                 bytes.size());
    return CommandLine::exitOk;
}

// Takes the command line into options. Returns the exit status when the run
// ends here (help, or a usage error or refusal already reported), else nothing.
std::optional<int> takeArguments (juce::ArgumentList& args, Options& options)
{
    // build takes no operands: whatever follows "--" is unexpected.
    const auto operands =
        CommandLine::takeOperandsAfterDoubleDash (args, "-o|--output|--firmware-version|--version|--section");
    if (CommandLine::printsHelp (args, help))
        return CommandLine::exitOk;

    for (auto o = CommandLine::takeValue (args, "-o|--output"); o.found;
         o = CommandLine::takeValue (args, "-o|--output"))
    {
        if (o.missing || o.text.isEmpty())
            return usageError ("-o needs a FILE");
        if (!options.output.empty())
            return usageError ("-o is given twice");
        options.output = o.text.toStdString();
    }

    if (CommandLine::indexOfOption (args, "--version", true) >= 0)
        std::fputs ("klvupd build: --version NNN is deprecated: give --firmware-version NNN\n", stderr);
    for (auto v = CommandLine::takeValue (args, "--firmware-version|--version"); v.found;
         v = CommandLine::takeValue (args, "--firmware-version|--version"))
    {
        if (v.missing)
            return usageError ("--firmware-version needs a number");
        if (options.version >= 0)
            return usageError ("--firmware-version is given twice");
        if (!CommandLine::parseNumber (v.text.toStdString(), options.version))
            return refuse ("version '" + CommandLine::printable (v.text.toStdString()) +
                           "' is not a whole number from 1 to 999");
    }

    for (auto s = CommandLine::takeValue (args, "--section"); s.found;
         s = CommandLine::takeValue (args, "--section"))
    {
        if (s.missing)
            return usageError ("--section needs N:MARK:PATH");
        const auto error = parseSection (s.text.toStdString(), options);
        if (!error.empty())
            return refuse (error);
    }

    if (args.size() > 0 || !operands.isEmpty())
        return usageError (
            "unexpected argument '" +
            CommandLine::printable ((args.size() > 0 ? args[0].text : operands[0]).toStdString()) + "'");

    if (options.output.empty())
        return usageError ("no output file: give -o FILE");

    if (options.version < 0)
        return usageError ("no version: give --firmware-version NNN");

    return std::nullopt;
}
} // namespace

namespace BuildCommand
{
int run (juce::ArgumentList arguments)
{
    Options options;
    if (const auto ended = takeArguments (arguments, options))
        return *ended;

    auto why = whyNotOutput (options.output);
    if (why.empty())
        why = readSections (options);
    if (why.empty())
        why = UpdateFileWriter::whyNotWritable (options.version, options.sections);
    if (!why.empty())
        return refuse (why);

    return write (options);
}
} // namespace BuildCommand
