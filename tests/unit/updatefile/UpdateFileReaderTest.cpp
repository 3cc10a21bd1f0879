#include "controller/updatefile/UpdateFileReader.h"
#include "controller/updatefile/UpdateFileChecksum.h"
#include "platform/ExecutableFolder.h"
#include "support/NonRegularFiles.h"
#include "support/TestUpdateFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
void writeBytes (const juce::File& file, const std::vector<uint8_t>& bytes)
{
    // JUCE deletes a file replaced by no data: an empty file is made here.
    if (bytes.empty())
    {
        ASSERT_TRUE (file.deleteFile());
        ASSERT_TRUE (file.create().wasOk());
        return;
    }
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

// The same one place the program asks.
juce::File executableFolder()
{
    return platform::executableFolder();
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
    // The program's update folder is the executable's.
    const auto name = "klv-test-" + juce::String (getpid()) + "-" + juce::Uuid().toString() + ".upd";
    const auto file = executableFolder().getChildFile (name);
    const auto recipe = testfiles::referenceSpec();
    writeBytes (file, testfiles::build (recipe));

    EXPECT_EQ (updateFileIn (executableFolder(), name), file);
    EXPECT_EQ (updateFileIn (executableFolder()), executableFolder().getChildFile ("KLV-R4_UP.upd"));

    const auto read = readUpdateFile (updateFileIn (executableFolder(), name));
    file.deleteFile();

    // The result names the file beside what its check found.
    EXPECT_EQ (read.file, file);
    EXPECT_TRUE (read.isUsable());
    const auto& check = read.check;

    EXPECT_TRUE (check.valid) << check.errorText;
    EXPECT_EQ (check.total, 128);
    EXPECT_EQ (check.version, 102);
    EXPECT_EQ (check.sections[0].sendFlag, 1);
    EXPECT_EQ (check.sections[0].dataLength, 100u);
    EXPECT_EQ (check.sections[0].checksum,
               testfiles::shiftRegisterChecksum (recipe.sections[0].data.data(), 100));
    EXPECT_EQ (check.sections[7].dataLength, 28u);
    EXPECT_EQ (check.sections[3].sendFlag, 0);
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

        const auto check = readUpdateFile (updateFileIn (executableFolder(), name)).check;
        EXPECT_EQ (check.error, UpdateFileError::fileMissing);
        EXPECT_EQ (check.version, -1);
        EXPECT_EQ (check.total, 0);

        // No folder known: nothing is found, not even in the working directory.
        EXPECT_EQ (updateFileIn (juce::File(), name), juce::File());
        const auto nowhere = readUpdateFile (updateFileIn (juce::File(), name)).check;
        EXPECT_EQ (nowhere.error, UpdateFileError::fileMissing);
        EXPECT_EQ (nowhere.errorText, "no folder to look for the update file in");
    }

    folder.deleteRecursively();
}

TEST (UpdateFileReader, FileLevelFailures)
{
    juce::TemporaryFile tempFolder;
    const auto folder = tempFolder.getFile();
    ASSERT_TRUE (folder.createDirectory());

    // Missing, and a folder in place of the file.
    auto check = readUpdateFile (folder.getChildFile ("absent.upd")).check;
    EXPECT_EQ (check.error, UpdateFileError::fileMissing);
    EXPECT_FALSE (check.valid);
    EXPECT_EQ (check.version, -1);

    check = readUpdateFile (folder).check;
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

        check = readUpdateFile (big).check;
        EXPECT_EQ (check.error, UpdateFileError::fileTooLarge) << size;
        EXPECT_EQ (check.version, -1) << "not read, so no version";
        EXPECT_EQ (check.total, 0);
        EXPECT_TRUE (check.errorText.find ("larger than the largest valid update file") != std::string::npos);
    }

    // An invalid file read from disk reports like the checker: no total,
    // while the version is still the file's.
    auto recipe = testfiles::referenceSpec();
    recipe.sections[7].storedChecksum = 0x1234;
    const auto bad = folder.getChildFile ("bad.upd");
    writeBytes (bad, testfiles::build (recipe));

    check = readUpdateFile (bad).check;
    EXPECT_FALSE (check.valid);
    EXPECT_EQ (check.total, 0);
    EXPECT_EQ (check.version, 102);
    EXPECT_EQ (check.error, UpdateFileError::checksum);
    EXPECT_EQ (check.errorText.rfind ("section 8: checksum 0x1234 stored", 0), 0u);

    folder.deleteRecursively();
}

TEST (UpdateFileReader, ReadingTheFileGivesWhatTheCheckerGivesOnItsBytes)
{
    // The reader takes the file through a buffer of its own, in pieces: on
    // every cut of the reference file, on damaged files and on sections far
    // larger than the buffer, whatever the pieces, it agrees with the checker
    // on the same bytes in memory, field by field.
    juce::TemporaryFile temp (".upd");
    const auto file = temp.getFile();

    std::vector<std::vector<uint8_t>> files;
    const auto reference = testfiles::build (testfiles::referenceSpec());
    for (size_t cut = 0; cut <= reference.size(); ++cut)
        files.emplace_back (reference.begin(), reference.begin() + (long) cut);

    testfiles::Recipe large;
    large.sections[0] = {testfiles::pattern (300000, 1), 'Y'};
    large.sections[2] = {testfiles::pattern (131072 - 36, 3), 'N'};
    large.sections[5] = {testfiles::pattern (400001, 6), 'Y'};
    large.trailingBytes = 7;
    const auto big = testfiles::build (large);
    files.push_back (big);
    for (size_t cut : {size_t (131071), size_t (131072), size_t (131073), size_t (300110), big.size() - 1})
        files.emplace_back (big.begin(), big.begin() + (long) cut);
    auto damaged = big;
    damaged[600000] ^= 0x20; // inside section 6's data
    files.push_back (damaged);
    auto badTag = big;
    badTag[36 + 38 + 300000 + 38 + 3] = 'x'; // section 3's tag, across no boundary of note
    files.push_back (badTag);

    for (const auto& bytes : files)
    {
        SCOPED_TRACE (bytes.size());
        writeBytes (file, bytes);

        const auto fromFile = readUpdateFile (file).check;
        const auto inMemory = checkUpdateFile (bytes.data(), bytes.size());

        ASSERT_EQ (fromFile.valid, inMemory.valid);
        ASSERT_EQ (fromFile.version, inMemory.version);
        ASSERT_EQ (fromFile.total, inMemory.total);
        ASSERT_EQ (fromFile.error, inMemory.error);
        ASSERT_EQ (fromFile.errorSection, inMemory.errorSection);
        ASSERT_EQ (fromFile.errorText, inMemory.errorText);
        ASSERT_EQ (fromFile.sectionsRead, inMemory.sectionsRead);
        for (int i = 0; i < inMemory.sectionsRead; ++i)
        {
            ASSERT_EQ (fromFile.sections[(size_t) i].sendFlag, inMemory.sections[(size_t) i].sendFlag);
            ASSERT_EQ (fromFile.sections[(size_t) i].dataLength, inMemory.sections[(size_t) i].dataLength);
            ASSERT_EQ (fromFile.sections[(size_t) i].checksum, inMemory.sections[(size_t) i].checksum);
        }
    }
    EXPECT_TRUE (checkUpdateFile (big.data(), big.size()).valid);
}

namespace
{
// Gives the first `limit` bytes of a file, then runs dry, as a file that
// shrinks under the reader does.
class DryingBytes : public UpdateFileBytes
{
public:
    DryingBytes (const std::vector<uint8_t>& b, size_t l) : bytes (b), limit (l) {}

    bool take (uint8_t* out, size_t count) override
    {
        if (!have (count))
            return false;
        std::copy_n (bytes.begin() + (long) position, count, out);
        position += count;
        return true;
    }

    bool checksum (uint64_t count, uint16_t& crc) override
    {
        if (!have (count))
            return false;
        crc = continueSectionChecksum (crc, bytes.data() + position, (size_t) count);
        position += (size_t) count;
        return true;
    }

private:
    bool have (uint64_t count)
    {
        if (position + count <= limit)
            return true;
        failure = UpdateFileError::fileChanged;
        failureText = "ran dry at " + std::to_string (limit);
        return false;
    }

    const std::vector<uint8_t>& bytes;
    const size_t limit;
    size_t position = 0;
};
} // namespace

TEST (UpdateFileReader, ASourceThatRunsDryEndsTheCheckWithItsOwnError)
{
    const auto bytes = testfiles::build (testfiles::referenceSpec());

    for (size_t limit = 0; limit < bytes.size(); ++limit)
    {
        SCOPED_TRACE (limit);
        DryingBytes source (bytes, limit);
        const auto check = checkUpdateFile (source, bytes.size());

        EXPECT_FALSE (check.valid);
        EXPECT_EQ (check.total, 0);
        EXPECT_EQ (check.error, UpdateFileError::fileChanged);
        EXPECT_EQ (check.errorText, "ran dry at " + std::to_string (limit));
        EXPECT_EQ (check.errorSection, -1);
    }

    DryingBytes whole (bytes, bytes.size());
    EXPECT_TRUE (checkUpdateFile (whole, bytes.size()).valid);
}

#if !defined(_WIN32)
# include <fcntl.h>
# include <sys/stat.h>

# include <atomic>
# include <chrono>
# include <future>
# include <memory>
# include <random>
# include <thread>

TEST (UpdateFileReader, OnlyARegularFileIsReadAndNothingElseIsWaitedOn)
{
    juce::TemporaryFile tempFolder;
    const auto folder = tempFolder.getFile();
    ASSERT_TRUE (folder.createDirectory());

    // A FIFO with no writer: opening it for reading the usual way waits for
    // a writer for ever. A socket; two devices, one endless, one empty.
    const auto fifo = folder.getChildFile ("KLV-R4_UP.upd");
    ASSERT_TRUE (nonregular::makeFifo (fifo));

    const auto socketFile = folder.getChildFile ("socket.upd");
    const nonregular::BoundSocket socket (socketFile);
    ASSERT_TRUE (socket.isBound());

    const struct
    {
        juce::File file;
        const char* says;
    } cases[] = {
        {fifo, "is a FIFO (named pipe), not a regular file"},
        {socketFile, "is a socket, not a regular file"},
        {juce::File ("/dev/zero"), "is a character device, not a regular file"},
        {juce::File ("/dev/null"), "is a character device, not a regular file"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());

        auto read = std::async (std::launch::async, [&] { return readUpdateFile (c.file).check; });

        const auto answered = read.wait_for (std::chrono::seconds (5)) == std::future_status::ready;
        if (!answered)
        {
            // Free the reader that waits, so the test can end and report.
            const int writer = ::open (c.file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close (writer);
        }
        ASSERT_TRUE (answered) << "the reader waited on it";

        const auto check = read.get();
        EXPECT_EQ (check.error, UpdateFileError::notAFile);
        EXPECT_FALSE (check.valid);
        EXPECT_EQ (check.errorText, (c.file.getFullPathName() + " " + c.says).toStdString());
        EXPECT_EQ (check.total, 0);
        EXPECT_EQ (check.version, -1);
    }

    // Beside the executable, for the program: the update-file error, at once.
    EXPECT_EQ (readUpdateFile (folder).check.error, UpdateFileError::notAFile);
    folder.deleteRecursively();
}

namespace
{
// Makes the file whole and cuts it short again and again, on a thread of
// its own, until it goes.
class FileCutter
{
public:
    FileCutter (const juce::File& file, const std::vector<uint8_t>& w)
        : whole (w), fd (::open (file.getFullPathName().toRawUTF8(), O_WRONLY))
    {
        if (fd >= 0)
            changer = std::thread ([this] { run(); });
    }

    ~FileCutter()
    {
        stop = true;
        if (changer.joinable())
            changer.join();
        if (fd >= 0)
            ::close (fd);
    }

    bool isRunning() const noexcept { return fd >= 0; }

private:
    void run()
    {
        std::mt19937 rng (5);
        while (!stop)
        {
            if (::pwrite (fd, whole.data(), whole.size(), 0) != (ssize_t) whole.size())
                break;
            std::this_thread::sleep_for (std::chrono::microseconds (rng() % 3000));
            if (::ftruncate (fd, (off_t) (rng() % (whole.size() / 2))) != 0)
                break;
        }
    }

    const std::vector<uint8_t>& whole;
    const int fd;
    std::atomic<bool> stop{false};
    std::thread changer;
};
} // namespace

TEST (UpdateFileReader, AFileThatShrinksAndGrowsWhileItIsReadNeverCrashes)
{
    // One thread makes the file whole and cuts it short again and again,
    // while this one reads it: a reader that maps the file dies of SIGBUS
    // when a page it reads is cut away. Each check must come out as one of
    // the answers a file of either size, or a change, can give.
    testfiles::Recipe recipe;
    recipe.sections[0] = {testfiles::pattern (3 << 20, 1), 'Y'};
    recipe.sections[4] = {testfiles::pattern (1 << 20, 5), 'Y'};
    const auto whole = testfiles::build (recipe);

    juce::TemporaryFile temp (".upd");
    writeBytes (temp.getFile(), whole);
    auto cutter = std::make_unique<FileCutter> (temp.getFile(), whole);
    ASSERT_TRUE (cutter->isRunning());

    // At least 300 reads, and on until a few of them were cut short in the
    // middle (or 20 seconds have passed).
    int valid = 0, changed = 0, invalid = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    for (int run = 0; run < 300 || (changed < 5 && std::chrono::steady_clock::now() < until); ++run)
    {
        const auto check = readUpdateFile (temp.getFile()).check;

        if (check.valid)
        {
            ++valid;
            EXPECT_EQ (check.total, int32_t (whole.size() - 340));
        }
        else if (check.error == UpdateFileError::fileChanged)
            ++changed;
        else
        {
            ++invalid;
            EXPECT_TRUE (check.error == UpdateFileError::sectionTruncated ||
                         check.error == UpdateFileError::fileTooShort ||
                         check.error == UpdateFileError::checksum || check.error == UpdateFileError::modelTag)
                << check.errorText;
        }
    }

    cutter.reset();
    // Reads overlapped cuts: the case the test is about did happen.
    EXPECT_GT (changed, 0);
    std::printf ("valid %d, changed while read %d, invalid %d\n", valid, changed, invalid);
}
#endif
