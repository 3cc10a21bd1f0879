#include "controller/UpdateFileReader.h"
#include "TestUpdateFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
void writeBytes (const juce::File& file, const std::vector<uint8_t>& bytes)
{
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

juce::File executableFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
}

// Restores the working directory when a test ends, however it ends.
struct ScopedWorkingDirectory
{
    explicit ScopedWorkingDirectory (const juce::File& folder)
        : previous (juce::File::getCurrentWorkingDirectory())
    {
        EXPECT_TRUE (folder.setAsCurrentWorkingDirectory());
    }

    ~ScopedWorkingDirectory() { previous.setAsCurrentWorkingDirectory(); }

    juce::File previous;
};
} // namespace

TEST (UpdateFileReader, FindsTheFileBesideTheExecutable)
{
    const auto name = "klv-test-" + juce::String (getpid()) + "-" + juce::Uuid().toString() + ".upd";
    const auto file = executableFolder().getChildFile (name);
    const auto recipe = testfiles::referenceSpec();
    writeBytes (file, testfiles::build (recipe));

    EXPECT_EQ (locateUpdateFile (name), file);

    int version = 0;
    SectionTable table{};
    const auto total = loadUpdateFile (name, "KLV-R4 ", &version, table);
    file.deleteFile();

    EXPECT_EQ (total, 128);
    EXPECT_EQ (version, 102);
    EXPECT_EQ (table[0].sendFlag, 1);
    EXPECT_EQ (table[0].dataLength, 100u);
    EXPECT_EQ (table[0].checksum, testfiles::shiftRegisterChecksum (recipe.sections[0].data.data(), 100));
    EXPECT_EQ (table[7].dataLength, 28u);
    EXPECT_EQ (table[3].sendFlag, 0);

    // The version is optional.
    writeBytes (file, testfiles::build (recipe));
    EXPECT_EQ (loadUpdateFile (name, "KLV-R4 ", nullptr, table), 128);
    file.deleteFile();
}

TEST (UpdateFileReader, FileInTheWorkingDirectoryOnlyIsNotFound)
{
    juce::TemporaryFile tempFolder;
    const auto folder = tempFolder.getFile();
    ASSERT_TRUE (folder.createDirectory());

    const auto name = "klv-cwd-" + juce::Uuid().toString() + ".upd";
    writeBytes (folder.getChildFile (name), testfiles::build (testfiles::referenceSpec()));
    ASSERT_FALSE (executableFolder().getChildFile (name).exists());

    {
        ScopedWorkingDirectory cwd (folder);
        ASSERT_TRUE (juce::File::getCurrentWorkingDirectory().getChildFile (name).existsAsFile());

        int version = 55;
        SectionTable table{};
        EXPECT_EQ (loadUpdateFile (name, "KLV-R4 ", &version, table), 0);
        EXPECT_EQ (version, -1);
        EXPECT_EQ (locateUpdateFile (name).getParentDirectory(), executableFolder());
    }

    folder.deleteRecursively();
}

TEST (UpdateFileReader, FileLevelFailures)
{
    juce::TemporaryFile tempFolder;
    const auto folder = tempFolder.getFile();
    ASSERT_TRUE (folder.createDirectory());

    // Missing, and a folder in place of the file.
    auto check = readUpdateFile (folder.getChildFile ("absent.upd"));
    EXPECT_EQ (check.error, UpdateFileError::fileMissing);
    EXPECT_FALSE (check.valid);
    EXPECT_EQ (check.version, -1);

    check = readUpdateFile (folder);
    EXPECT_EQ (check.error, UpdateFileError::notAFile);

    // Far too large files are turned down from their size alone: these are
    // sparse, so reading them whole would be slow and allocating them would
    // take 16 MiB and 5 GiB.
    for (const juce::int64 size : {juce::int64 (340 + 0xFFFFFF + 1), juce::int64 (5) << 30})
    {
        const auto big = folder.getChildFile ("big.upd");
        {
            juce::FileOutputStream out (big);
            ASSERT_TRUE (out.openedOk());
            ASSERT_TRUE (out.write ("x", 1));
            ASSERT_TRUE (out.truncate().wasOk());
        }
        ASSERT_EQ (truncate (big.getFullPathName().toRawUTF8(), size), 0);

        int version = 7;
        SectionTable table{};
        EXPECT_EQ (loadUpdateFile (big, "KLV-R4 ", &version, table), 0);
        EXPECT_EQ (version, -1) << "not read, so no version";
        check = readUpdateFile (big);
        EXPECT_EQ (check.error, UpdateFileError::fileTooLarge) << size;
        EXPECT_TRUE (check.errorText.find ("larger than the largest valid update file") != std::string::npos);
    }

    // An invalid file read from disk reports like the checker, and the
    // result is 0 while the version is still the file's.
    auto recipe = testfiles::referenceSpec();
    recipe.sections[7].storedChecksum = 0x1234;
    const auto bad = folder.getChildFile ("bad.upd");
    writeBytes (bad, testfiles::build (recipe));

    int version = -5;
    SectionTable table{};
    EXPECT_EQ (loadUpdateFile (bad, "KLV-R4 ", &version, table), 0);
    EXPECT_EQ (version, 102);
    check = readUpdateFile (bad);
    EXPECT_EQ (check.error, UpdateFileError::checksum);
    EXPECT_EQ (check.errorText.rfind ("section 8: checksum 0x1234 stored", 0), 0u);

    folder.deleteRecursively();
}
