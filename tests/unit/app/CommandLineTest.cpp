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
} // namespace

// The first argument names the update file: a relative path is taken from
// the starting process's working folder, an absolute one as it is; none
// (or an empty one) leaves the default file.
TEST (CommandLine, FirstArgumentNamesTheUpdateFile)
{
    const juce::File working ("/home/user/Downloads");
    struct Case
    {
        juce::StringArray arguments;
        juce::String expected; // full path, or empty for no file
    };
    for (const auto& c : {
             Case{args ({}), ""},
             Case{args ({""}), ""},
             Case{args ({"KLV-R4_UP.upd"}), "/home/user/Downloads/KLV-R4_UP.upd"},
             Case{args ({"fw/new update.upd"}), "/home/user/Downloads/fw/new update.upd"},
             Case{args ({"../other/KLV-R4_UP.upd"}), "/home/user/other/KLV-R4_UP.upd"},
             Case{args ({"/media/stick/KLV-R4_UP.upd", "second.upd"}), "/media/stick/KLV-R4_UP.upd"},
             // A name is data, never an option or a home folder.
             Case{args ({"--help"}), "/home/user/Downloads/--help"},
             Case{args ({"~old.upd"}), "/home/user/Downloads/~old.upd"},
         })
    {
        SCOPED_TRACE (c.arguments.joinIntoString ("|"));
        const auto file = CommandLine::updateFileArgument (c.arguments, working);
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
    for (const auto* path : {"/home/user/KLV-R4_UP.upd", "/home/user/my files/fw 1.02.upd", "/tmp/%s{file}.upd"})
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
    EXPECT_EQ (CommandLine::updateFileHandedOver ("\"my files/KLV-R4_UP.upd\""), juce::File());
    // As Windows passes it: the first argument, quoted when it holds spaces.
    EXPECT_EQ (CommandLine::updateFileHandedOver ("\"/srv/fw files/a.upd\" /srv/b.upd"),
               juce::File ("/srv/fw files/a.upd"));
}
