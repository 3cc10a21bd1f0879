/*
 * Checks one update file and reports the findings as a text table or as one JSON object. run()
 * sorts the arguments, has the file read and checked once, and hands that one check to printJson()
 * or printText(), so both forms tell the same result. A file that could not be read is kept apart
 * from one that was read and rejected: the first gives a message on standard error and the error
 * status, the second a normal report and the status for invalid.
 */
#include "tools/klvupd/InspectCommand.h"

#include "controller/updatefile/UpdateFileReader.h"
#include "controller/updatefile/VersionText.h"

#include <algorithm>
#include <cstdio>

namespace
{
const char* const help = "Usage: klvupd inspect [--json] [--] FILE\n"
                         "\n"
                         "Checks FILE as the update program does and prints the firmware version\n"
                         "(as the program shows it, e.g. 1.02), whether the program accepts the file,\n"
                         "the total data size and, for each of the eight sections, its number, send\n"
                         "mark, data length, checksum and where its data begins. For a rejected file\n"
                         "it says which check failed and where.\n"
                         "\n"
                         "  --json   print one JSON object instead:\n"
                         "           {\"valid\": bool, \"version\": int (-1 when not read),\n"
                         "            \"versionDigits\": bool (false: the version bytes are not digits),\n"
                         "            \"total\": int (0 unless valid), \"sections\": [{\"send\": bool,\n"
                         "            \"length\", \"checksum\"}...], \"error\": string (empty when valid)}\n"
                         "           \"sections\" lists only the sections that passed every check, in\n"
                         "           file order; the section that failed is not listed.\n"
                         "\n"
                         "Valid means the program would offer the update: every section's tag,\n"
                         "length and checksum are right, the version is above 0 and the total is\n"
                         "above 0.\n"
                         "Only a regular file is read: a FIFO, a device or a socket is refused at\n"
                         "once, as the program refuses it. A file that changes size while it is\n"
                         "read is reported as unreadable.\n"
                         "Exit codes: 0 valid, 1 invalid, 2 usage error or unreadable file.\n";

bool allDigits (const std::string& bytes)
{
    // all_of is true for an empty range, so without the first test version bytes that were not
    // read would pass as digits.
    return !bytes.empty() &&
           std::all_of (bytes.begin(), bytes.end(), [] (char c) { return c >= '0' && c <= '9'; });
}

// The checker's words are ASCII, with any byte of the file in them already
// escaped ("\x0A"): shown as they are. Anything else is escaped here.
std::string shown (const std::string& text)
{
    // Bytes from 0x80 up fail this whether char is signed or not: they are either negative, and so
    // below 0x20, or above 0x7E.
    const bool plain = std::all_of (text.begin(), text.end(), [] (char c) { return c >= 0x20 && c < 0x7F; });
    return plain ? text : CommandLine::printable (text);
}

// Decides between the two failing exit statuses in run(). An error that is not listed here counts
// as a fault in the file's contents and is reported as invalid.
bool isFileLevelError (UpdateFileError e)
{
    return e == UpdateFileError::fileMissing || e == UpdateFileError::notAFile ||
           e == UpdateFileError::cannotRead || e == UpdateFileError::noMemory ||
           e == UpdateFileError::fileChanged;
}

void printJson (const UpdateFileCheck& check, bool digits, bool usable, const std::string& error)
{
    juce::Array<juce::var> sections;
    for (int i = 0; i < check.sectionsRead; ++i)
    {
        const auto& s = check.sections[(size_t) i];
        juce::DynamicObject::Ptr section = new juce::DynamicObject();
        section->setProperty ("send", s.sendFlag != 0);
        // juce::var has no unsigned type, so the length is widened to 64 bits; in an int, a length
        // above 2147483647 would come out negative.
        section->setProperty ("length", (juce::int64) s.dataLength);
        section->setProperty ("checksum", (int) s.checksum);
        // The var shares ownership of the section object, which therefore lives on when the Ptr
        // goes at the end of this round.
        sections.add (juce::var (section.get()));
    }

    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    o->setProperty ("valid", usable);
    o->setProperty ("version", check.version);
    o->setProperty ("versionDigits", digits);
    // Zero for a rejected file, so that a script does not take its total for one that can be used.
    o->setProperty ("total", usable ? check.total : 0);
    o->setProperty ("sections", sections);
    o->setProperty ("error", juce::String::fromUTF8 (error.c_str()));
    // The second argument keeps the whole object on one line. The String is a temporary that lasts
    // until printf has returned, so its raw pointer may be passed.
    std::printf ("%s\n", juce::JSON::toString (juce::var (o.get()), true).toRawUTF8());
}

void printText (const juce::File& file, const UpdateFileCheck& check, bool usable, const std::string& error)
{
    const auto& bytes = check.versionBytes;
    // A file name may hold anything but "/" and NUL, escape sequences too.
    std::printf ("File:     %s (%lld bytes)\n",
                 CommandLine::printable (file.getFullPathName().toStdString()).c_str(),
                 (long long) file.getSize());

    // The reader leaves -1 when it never reached the version bytes.
    const bool versionRead = !(check.version == -1 && (check.error == UpdateFileError::fileTooShort ||
                                                       check.error == UpdateFileError::fileTooLarge));
    // The version alone does not show this: the byte 0x2F less '0' (0x30) counts as -1, so bytes
    // that were read but are not digits can also lead to -1. That is why the error is looked at as
    // well.
    if (!versionRead)
        std::printf ("Version:  not read\n");
    else if (allDigits (bytes))
        std::printf ("Version:  %s\n", VersionText::of (check.version).c_str());
    else
    {
        // Read as the program reads them: each byte less '0', as a digit.
        std::string hex;
        // The cast to unsigned char comes first: where char is signed, a byte 0xE9 would otherwise
        // be widened to 0xFFFFFFE9.
        for (const char c : bytes)
            hex += CommandLine::format ("%s0x%02X", hex.empty() ? "" : " ", (unsigned) (unsigned char) c);
        // The version in brackets is a temporary string that lives until the end of this
        // statement, long enough for printf to read it.
        std::printf (
            "Version:  not digits (bytes %s), which the program reads as %d%s\n", hex.c_str(), check.version,
            check.version > 0 ? (" (" + VersionText::of (check.version) + ")").c_str() : ", not a version");
    }

    std::printf ("Valid:    %s\n", usable ? "yes" : "no");
    if (!usable)
        std::printf ("Error:    %s\n", shown (error).c_str());

    std::printf ("Total:    %d bytes\n", usable ? check.total : 0);
    std::printf ("\nSection  Send  Length    Checksum  Data at\n");

    // Each section gets a row, checked or not. With sectionsRead 3 and errorSection 3, which
    // counts from 0 as i does, rows 1 to 3 show values, row 4 says failed and the rows after it
    // say not checked.
    for (int i = 0; i < UpdateFileFormat::numSections; ++i)
    {
        const auto& s = check.sections[(size_t) i];

        if (i < check.sectionsRead)
            std::printf ("%7d  %-4s  %8u  0x%04X    %llu\n", i + 1, s.sendFlag != 0 ? "Y" : "N",
                         unsigned (s.dataLength), unsigned (s.checksum),
                         (unsigned long long) UpdateFileFormat::sectionDataOffset (check.sections, i));
        else if (i == check.errorSection)
            std::printf ("%7d  failed (see Error)\n", i + 1);
        else
            std::printf ("%7d  not checked\n", i + 1);
    }
}
} // namespace

namespace InspectCommand
{
int run (juce::ArgumentList arguments)
{
    // Taken out before anything else is looked at, so that what follows "--" is not read as an
    // option: "inspect -- --json" checks a file named "--json".
    const auto operands = CommandLine::takeOperandsAfterDoubleDash (arguments, "");
    if (CommandLine::printsHelp (arguments, help))
        return CommandLine::exitOk;

    bool json = false;
    // Repeated, so that a second --json is taken out too and does not end up as an unknown option
    // below.
    while (CommandLine::takeOption (arguments, "--json"))
        json = true;

    // Given --json, a script gets its object with the error for a usage error too.
    const auto usageError = [json] (const std::string& why)
    {
        // json was copied when the lambda was made, so the lambda has to stay below the loop that
        // sets it.
        if (json)
            printJson (UpdateFileCheck(), false, false, why);
        return CommandLine::usageError ("klvupd inspect", why);
    };

    juce::StringArray files;
    for (const auto& arg : arguments.arguments)
    {
        // The known options are gone from the list by now, so whatever still looks like an option
        // is unknown.
        if (arg.isOption() && arg.text.length() > 1) // "-" alone is a file name
            return usageError ("unknown option '" + CommandLine::printable (arg.text.toStdString()) + "'");
        files.add (arg.text);
    }
    // Added before the count, so that "inspect a -- b" is refused as two files.
    files.addArray (operands);

    if (files.size() != 1)
        return usageError (files.isEmpty() ? "no FILE given" : "give one FILE only");

    const auto file = CommandLine::fileFromArgument (files[0].toStdString());
    const auto check = readUpdateFile (file).check;
    const bool usable = isUsableUpdateFile (check);
    const auto error = describeUnusable (check);
    // After a file-level error the version bytes are not judged, and versionDigits is false.
    const bool digits = !isFileLevelError (check.error) && allDigits (check.versionBytes);

    // The message goes to standard error with or without --json; with it, the script gets its
    // object on standard output as well. printText() is not reached for such a file, so it has no
    // unreadable file to describe.
    if (isFileLevelError (check.error))
    {
        if (json)
            printJson (check, digits, false, error);
        std::fprintf (stderr, "klvupd inspect: %s\n", CommandLine::printable (error).c_str());
        return CommandLine::exitError;
    }

    if (json)
        printJson (check, digits, usable, error);
    else
        printText (file, check, usable, error);

    return usable ? CommandLine::exitOk : CommandLine::exitInvalid;
}
} // namespace InspectCommand
