// Only a regular file is opened, nothing is waited on, and a file that
// shrinks meanwhile only makes reads come back short.

#include "platform/RegularFile.h"
#include "support/NonRegularFiles.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
# include <fcntl.h>
# include <sys/stat.h>
# include <unistd.h>

# include <chrono>
# include <vector>

namespace
{
using platform::RegularFile;

// A folder that lasts as long as one test. TemporaryFile only picks an unused name, so the
// constructor creates the folder, and the destructor removes it with its contents before temp
// itself is destroyed.
struct Folder
{
    Folder() { EXPECT_TRUE (temp.getFile().createDirectory()); }
    ~Folder() { temp.getFile().deleteRecursively(); }
    juce::File operator/ (const char* name) const { return temp.getFile().getChildFile (name); }
    juce::TemporaryFile temp;
};

// Byte i holds i * 7 modulo 256, so a value shows whether a read started at the right offset: byte
// 990 is 6930 modulo 256, which is 18.
juce::File fileOf (const Folder& folder, const char* name, size_t size)
{
    const auto file = folder / name;
    juce::MemoryBlock block (size);
    for (size_t i = 0; i < size; ++i)
        static_cast<uint8_t*> (block.getData())[i] = uint8_t (i * 7);
    EXPECT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
    return file;
}
} // namespace

TEST (RegularFile, OpensARegularFileAndReadsItWhereAsked)
{
    Folder folder;
    const auto file = fileOf (folder, "a.bin", 1000);

    RegularFile opened (file);
    ASSERT_TRUE (opened.isOpen()) << opened.getProblem();
    EXPECT_EQ (opened.getSize(), 1000u);

    uint8_t bytes[16];
    // Only 1000 - 990 = 10 bytes are left of the 16 asked for.
    EXPECT_EQ (opened.read (990, bytes, 16), 10) << "short only at the end";
    EXPECT_EQ (bytes[0], uint8_t (990 * 7));
    // Reading exactly at the end gives 0, which stays distinct from the -1 of a file that is not
    // open.
    EXPECT_EQ (opened.read (1000, bytes, 16), 0);
    EXPECT_EQ (RegularFile::kindOf (file), RegularFile::Kind::regular);
}

TEST (RegularFile, RefusesEverythingElseWithoutWaiting)
{
    Folder folder;
    // An ordinary blocking open of a FIFO for reading waits until a writer appears, and no writer
    // comes here.
    const auto fifo = folder / "fifo";
    ASSERT_TRUE (nonregular::makeFifo (fifo));

    const auto socketFile = folder / "socket";
    // Lives until the end of the test, so the socket is still bound when its path is tried below.
    const nonregular::BoundSocket socket (socketFile);
    ASSERT_TRUE (socket.isBound());

    // The FIFO, the socket and the device share one status and one kind, so only the problem text
    // tells them apart. A null problem means that the text is not compared.
    const struct
    {
        juce::File file;
        RegularFile::Status status;
        RegularFile::Kind kind;
        const char* problem;
    } cases[] = {
        {fifo, RegularFile::Status::notRegular, RegularFile::Kind::other,
         "a FIFO (named pipe), not a regular file"},
        {socketFile, RegularFile::Status::notRegular, RegularFile::Kind::other,
         "a socket, not a regular file"},
        {juce::File ("/dev/null"), RegularFile::Status::notRegular, RegularFile::Kind::other,
         "a character device, not a regular file"},
        {folder.temp.getFile(), RegularFile::Status::folder, RegularFile::Kind::folder,
         "a folder, not a file"},
        {folder / "absent", RegularFile::Status::missing, RegularFile::Kind::missing, nullptr},
        {folder / "absent/below", RegularFile::Status::missing, RegularFile::Kind::missing, nullptr},
        {juce::File(), RegularFile::Status::missing, RegularFile::Kind::missing, nullptr},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        const auto started = std::chrono::steady_clock::now();
        RegularFile opened (c.file);
        EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (1));
        EXPECT_EQ (opened.getStatus(), c.status);
        EXPECT_FALSE (opened.isOpen());
        if (c.problem != nullptr)
        {
            EXPECT_EQ (opened.getProblem(), c.problem);
        }
        // kindOf works from the path alone and is checked separately from the status that opening
        // gave.
        EXPECT_EQ (RegularFile::kindOf (c.file), c.kind);

        uint8_t byte;
        EXPECT_EQ (opened.read (0, &byte, 1), -1);
    }
}

TEST (RegularFile, AFileCutShortAfterItWasOpenedReadsShort)
{
    Folder folder;
    const size_t size = 1 << 20;
    const auto file = fileOf (folder, "m.bin", size);

    RegularFile opened (file);
    ASSERT_TRUE (opened.isOpen());
    // Cuts the file by its path from 1048576 to 100000 bytes while opened still holds it.
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), 100000), 0);

    // The size it had when it was opened stays; the reads see the cut.
    EXPECT_EQ (opened.getSize(), size);
    std::vector<uint8_t> bytes (size);
    // The buffer starts zeroed and the last remaining byte must be 699993 modulo 256 = 89, so the
    // check shows that the read really filled it up to the cut.
    EXPECT_EQ (opened.read (0, bytes.data(), size), 100000);
    EXPECT_EQ (bytes[99999], uint8_t (99999 * 7));
    // Offset 200000 is past the new end yet below getSize(), so callers have to go by what read
    // returns and not by the size.
    EXPECT_EQ (opened.read (200000, bytes.data(), 16), 0);
}
#endif
