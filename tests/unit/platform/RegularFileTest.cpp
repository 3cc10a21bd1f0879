// Only a regular file is opened, nothing is waited on, and a mapped file that
// shrinks ends a guarded read instead of the process.

#include "platform/RegularFile.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
# include <fcntl.h>
# include <signal.h>
# include <sys/socket.h>
# include <sys/stat.h>
# include <sys/un.h>
# include <sys/wait.h>
# include <unistd.h>

# include <chrono>

namespace
{
using platform::RegularFile;

struct Folder
{
    Folder() { EXPECT_TRUE (temp.getFile().createDirectory()); }
    ~Folder() { temp.getFile().deleteRecursively(); }
    juce::File operator/ (const char* name) const { return temp.getFile().getChildFile (name); }
    juce::TemporaryFile temp;
};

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
    EXPECT_EQ (opened.read (990, bytes, 16), 10) << "short only at the end";
    EXPECT_EQ (bytes[0], uint8_t (990 * 7));
    EXPECT_EQ (opened.read (1000, bytes, 16), 0);
    EXPECT_EQ (RegularFile::kindOf (file), RegularFile::Kind::regular);
}

TEST (RegularFile, RefusesEverythingElseWithoutWaiting)
{
    Folder folder;
    const auto fifo = folder / "fifo";
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const auto socketFile = folder / "socket";
    const int sock = ::socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy (address.sun_path, socketFile.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
    ASSERT_EQ (::bind (sock, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);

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
        EXPECT_EQ (RegularFile::kindOf (c.file), c.kind);

        uint8_t byte;
        EXPECT_EQ (opened.read (0, &byte, 1), -1);
    }
    ::close (sock);
    ::unlink (socketFile.getFullPathName().toRawUTF8()); // JUCE's folder removal does not see sockets
}

namespace
{
struct Sum
{
    const uint8_t* from;
    size_t count;
    unsigned total;
};

void sum (void* context)
{
    auto& s = *static_cast<Sum*> (context);
    for (size_t i = 0; i < s.count; ++i)
        s.total += s.from[i];
}
} // namespace

TEST (RegularFile, AGuardedReadOfAMappedFileThatShrankEndsWithFalse)
{
    Folder folder;
    const size_t size = 1 << 20;
    const auto file = fileOf (folder, "m.bin", size);

    RegularFile opened (file);
    ASSERT_TRUE (opened.isOpen());
    const auto* bytes = opened.map (size);
    ASSERT_NE (bytes, nullptr);

    Sum whole{bytes, size, 0};
    EXPECT_TRUE (opened.guarded (sum, &whole));

    // Cut to 100 kB: the pages past it leave the mapping.
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), 100000), 0);

    for (int round = 0; round < 3; ++round)
    {
        Sum past{bytes, size, 0};
        EXPECT_FALSE (opened.guarded (sum, &past)) << "round " << round;
    }

    Sum kept{bytes, 100000, 0};
    EXPECT_TRUE (opened.guarded (sum, &kept));
}

namespace
{
// A guarded read installs the handler; then the same kind of access, not
// guarded, on a mapping the file has left.
void unguardedAccessToALostPage()
{
    Folder folder;
    const auto file = fileOf (folder, "d.bin", 1 << 16);
    RegularFile opened (file);
    const auto* bytes = opened.map (1 << 16);
    Sum some{bytes, 16, 0};
    opened.guarded (sum, &some);
    (void) ::truncate (file.getFullPathName().toRawUTF8(), 0);
    Sum all{bytes, 1 << 16, 0};
    sum (&all);
    std::exit (all.total == 12345 ? 3 : 0);
}
} // namespace

TEST (RegularFile, ASigbusOutsideAGuardedReadStillEndsTheProcess)
{
    // The guard takes only its own faults: anything else goes where it went
    // before, the default action (death by SIGBUS) or, in the sanitizer
    // builds, the sanitizer's own report and abort.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    const auto endedByTheFault = [] (int status)
    {
        if (WIFSIGNALED (status))
            return WTERMSIG (status) == SIGBUS || WTERMSIG (status) == SIGABRT;
        return WIFEXITED (status) && WEXITSTATUS (status) != 0 && WEXITSTATUS (status) != 3;
    };
    EXPECT_EXIT (unguardedAccessToALostPage(), endedByTheFault, "");
}
#endif
