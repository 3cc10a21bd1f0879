// How the real klvupd binary reads its command line: the "=" forms, values
// that look like options, and options matched exactly as they are written.

#include "support/KlvupdRun.h"
#include "support/TestUpdateFiles.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
using klvupdtest::runKlvupd;

class KlvupdArguments : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping here also skips the test body, so a build without the tool reports skipped
        // tests and not failures. TearDown still runs.
        if (!klvupdtest::binary().existsAsFile())
            GTEST_SKIP() << "klvupd is not built at " << klvupdtest::binary().getFullPathName();
        ASSERT_TRUE (folder.createDirectory());
        const auto bytes = testfiles::pattern (100, 7);
        ASSERT_TRUE (folder.getChildFile ("data.bin").replaceWithData (bytes.data(), bytes.size()));
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::String path (const juce::String& name) { return folder.getChildFile (name).getFullPathName(); }

    // Only picks an unused name in the temporary folder; SetUp creates the directory.
    juce::File folder = juce::File::createTempFile ("klvupd-arguments");
};
} // namespace

TEST_F (KlvupdArguments, BuildTakesEveryValueAfterAnEqualsSignToo)
{
    const auto run = runKlvupd ({"build", "-o=" + path ("short.upd"), "--firmware-version=102",
                                 "--section=1:Y:" + path ("data.bin")});
    ASSERT_EQ (run.exitCode, 0) << run.out;

    const auto again = runKlvupd ({"build", "--output=" + path ("long.upd"), "--firmware-version", "102",
                                   "--section", "1:Y:" + path ("data.bin")});
    ASSERT_EQ (again.exitCode, 0) << again.out;

    EXPECT_EQ (folder.getChildFile ("short.upd").getSize(), 440);
    EXPECT_TRUE (folder.getChildFile ("short.upd").hasIdenticalContentTo (folder.getChildFile ("long.upd")));
}

// As getopt allows: "-oFILE". The build's old "--version NNN" still works, with a note.
TEST_F (KlvupdArguments, JoinedShortValuesAndTheOldVersionOption)
{
    const auto run = runKlvupd (
        {"build", "-o" + path ("joined.upd"), "--version", "102", "--section", "1:Y:" + path ("data.bin")});
    ASSERT_EQ (run.exitCode, 0) << run.out;
    EXPECT_TRUE (
        run.out.startsWith ("klvupd build: --version NNN is deprecated: give --firmware-version NNN\n"))
        << run.out;
    EXPECT_EQ (folder.getChildFile ("joined.upd").getSize(), 440);

    for (const auto* option : {"--version", "-V"})
    {
        const auto version = runKlvupd ({option});
        EXPECT_EQ (version.exitCode, 0);
        // The release users see, not the program's internal constant.
        EXPECT_EQ (version.out, juce::String ("klvupd " KLV_RELEASE_VERSION "\n"));
    }
}

TEST_F (KlvupdArguments, AValueIsTheNextArgumentEvenWhenItStartsWithADash)
{
    const auto run = runKlvupd ({"build", "-o", path ("out.upd"), "--firmware-version", "-1", "--section",
                                 "1:Y:" + path ("data.bin")});
    EXPECT_EQ (run.exitCode, 2);
    EXPECT_TRUE (run.out.contains ("version '-1' is not a whole number from 1 to 999")) << run.out;
    EXPECT_FALSE (folder.getChildFile ("out.upd").exists());
}

TEST_F (KlvupdArguments, OptionsAreMatchedAsWrittenNotByTheLettersInThem)
{
    const auto data = path ("data.bin");

    // Neither is --help: each is refused, and no help is printed.
    for (const auto& option : {"-1", "-x1", "--help=me"})
    {
        const auto run = runKlvupd ({"inspect", option, data});
        // Exit code 2 is the refusal of the option; had the tool gone on to judge data.bin, which
        // is no update file, it would have ended with 1.
        EXPECT_EQ (run.exitCode, 2) << option;
        EXPECT_TRUE (run.out.contains ("unknown option '" + juce::String (option) + "'")) << run.out;
    }

    // Neither is --yes or --json: flash refuses them before it looks for a controller.
    for (const auto& option : {"-1", "--json=yes"})
    {
        const auto run = runKlvupd ({"flash", option, data});
        EXPECT_EQ (run.exitCode, 2) << option;
        EXPECT_TRUE (run.out.contains ("klvupd flash: unknown option '" + juce::String (option) + "'"))
            << run.out;
    }
}
