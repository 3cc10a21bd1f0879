#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace
{
juce::StringArray args (std::initializer_list<const char*> list)
{
    juce::StringArray a;
    for (auto* s : list)
        a.add (juce::String::fromUTF8 (s));
    return a;
}

// Paths as each system writes them.
#if JUCE_WINDOWS
const char* const working = "C:\\Users\\dj\\Downloads";
const char* const inWorking = "C:\\Users\\dj\\Downloads\\KLV-R4_UP.upd";
const char* const relativeWithSpace = "fw\\new update.upd";
const char* const inWorkingWithSpace = "C:\\Users\\dj\\Downloads\\fw\\new update.upd";
const char* const upAndOver = "..\\other\\KLV-R4_UP.upd";
const char* const upAndOverWhole = "C:\\Users\\dj\\other\\KLV-R4_UP.upd";
const char* const absolute = "D:\\fw\\KLV-R4_UP.upd";
const char* const withSpaces = "C:\\Users\\dj\\My Files\\fw 1.02.upd";
const char* const withPlaceholders = "C:\\Temp\\%s{file}.upd";
#else
const char* const working = "/home/user/Downloads";
const char* const inWorking = "/home/user/Downloads/KLV-R4_UP.upd";
const char* const relativeWithSpace = "fw/new update.upd";
const char* const inWorkingWithSpace = "/home/user/Downloads/fw/new update.upd";
const char* const upAndOver = "../other/KLV-R4_UP.upd";
const char* const upAndOverWhole = "/home/user/other/KLV-R4_UP.upd";
const char* const absolute = "/media/stick/KLV-R4_UP.upd";
const char* const withSpaces = "/home/user/my files/fw 1.02.upd";
const char* const withPlaceholders = "/tmp/%s{file}.upd";
#endif
// Quotes cannot be in a Windows file name; elsewhere they can.
const char* const withQuotes =
    juce::File::getSeparatorChar() == '/' ? "/home/user/the \"new\" fw.upd" : withSpaces;

juce::String inWorkingFolder (const char* name)
{
    return juce::File (working).getFullPathName() + juce::File::getSeparatorString() + name;
}
} // namespace

// The first argument names the update file: a relative path is taken from
// the starting process's working folder, an absolute one as it is; none
// (or an empty one) leaves the default file.
TEST (CommandLine, FirstArgumentNamesTheUpdateFile)
{
    struct Case
    {
        juce::StringArray arguments;
        juce::String expected; // full path, or empty for no file
    };
    for (const auto& c : {
             Case{args ({}), ""},
             Case{args ({""}), ""},
             Case{args ({"KLV-R4_UP.upd"}), inWorking},
             Case{args ({relativeWithSpace}), inWorkingWithSpace},
             Case{args ({upAndOver}), upAndOverWhole},
             Case{args ({absolute, "second.upd"}), absolute},
             // A name is data, never an option or a home folder.
             Case{args ({"--help"}), inWorkingFolder ("--help")},
             Case{args ({"~old.upd"}), inWorkingFolder ("~old.upd")},
         })
    {
        SCOPED_TRACE (c.arguments.joinIntoString ("|"));
        const auto file = CommandLine::updateFileArgument (c.arguments, juce::File (working));
        EXPECT_EQ (file.getFullPathName(), c.expected);
    }

    // No working folder known: a relative name names nothing.
    EXPECT_EQ (CommandLine::updateFileArgument (args ({"KLV-R4_UP.upd"}), juce::File()), juce::File());
}

// What a later start hands over is read back as the same file by the
// running instance, whatever its own working folder, spaces and quotes in
// the command line included; a relative path (the other start's folder is
// not known) and an empty command line name none.
TEST (CommandLine, HandedOverFileIsTheSameFile)
{
    for (const auto* path : {inWorking, withSpaces, withPlaceholders, withQuotes})
    {
        const juce::File file (juce::String::fromUTF8 (path));
        SCOPED_TRACE (path);
        const auto handed = CommandLine::handOver (file);
        EXPECT_EQ (CommandLine::updateFileHandedOver (handed), file);
    }

    EXPECT_TRUE (CommandLine::handOver (juce::File()).isEmpty());
    EXPECT_EQ (CommandLine::updateFileHandedOver (""), juce::File());
    EXPECT_EQ (CommandLine::updateFileHandedOver ("   "), juce::File());
    EXPECT_EQ (CommandLine::updateFileHandedOver ("KLV-R4_UP.upd"), juce::File());
    EXPECT_EQ (CommandLine::updateFileHandedOver (juce::String ("\"") + relativeWithSpace + "\""),
               juce::File());
    // As Windows passes it: the first argument, quoted when it holds spaces.
    EXPECT_EQ (CommandLine::updateFileHandedOver (juce::String ("\"") + withSpaces + "\" " + absolute),
               juce::File (withSpaces));

    // Only a relative path needs the whole path handed over before the
    // system's own command line.
    EXPECT_TRUE (CommandLine::namesRelativePath (args ({"KLV-R4_UP.upd"})));
    EXPECT_TRUE (CommandLine::namesRelativePath (args ({relativeWithSpace})));
    EXPECT_FALSE (CommandLine::namesRelativePath (args ({absolute})));
    EXPECT_FALSE (CommandLine::namesRelativePath (args ({})));
    EXPECT_FALSE (CommandLine::namesRelativePath (args ({""})));
}
