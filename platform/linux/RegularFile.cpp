/*
 * Opens a path for reading only when it leads to a regular file, then serves reads at explicit
 * offsets. The constructor checks the type by path, opens, and checks again on the descriptor,
 * which catches a path that changed in between. Failures are left in status and problem rather
 * than thrown; the handle is stored only after the last check. kindOf classifies a path without
 * opening it.
 */
#include "platform/RegularFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
    const char* kindName (mode_t mode)
    {
        if (S_ISFIFO (mode))
            return "a FIFO (named pipe), not a regular file";
        if (S_ISCHR (mode))
            return "a character device, not a regular file";
        if (S_ISBLK (mode))
            return "a block device, not a regular file";
        if (S_ISSOCK (mode))
            return "a socket, not a regular file";
        return "not a regular file";
    }

    // Sorts a stat result; true when it is a regular file.
    bool sort (const struct stat& st, RegularFile::Status& status, std::string& problem)
    {
        // On success status and problem stay untouched; the constructor sets the final status
        // itself.
        if (S_ISREG (st.st_mode))
            return true;

        status = S_ISDIR (st.st_mode) ? RegularFile::Status::folder : RegularFile::Status::notRegular;
        problem = S_ISDIR (st.st_mode) ? "a folder, not a file" : kindName (st.st_mode);
        return false;
    }

    RegularFile::Status statusForError (int error)
    {
        // ENOTDIR means that a parent part of the path is not a folder, so nothing can exist at
        // that path.
        return error == ENOENT || error == ENOTDIR ? RegularFile::Status::missing
                                                   : RegularFile::Status::cannotOpen;
    }
} // namespace

RegularFile::RegularFile (const juce::File& file)
{
    const std::string path = file.getFullPathName().toStdString();

    if (path.empty())
    {
        status = Status::missing;
        problem = "no path";
        return;
    }

    // Looked at before it is opened: opening a device may do things of its
    // own, and a FIFO is never opened at all.
    struct stat st
    {
    };
    // stat follows symbolic links: a link to a regular file passes, and a dangling one counts as
    // missing.
    if (::stat (path.c_str(), &st) != 0)
    {
        status = statusForError (errno);
        problem = std::strerror (errno);
        return;
    }

    if (!sort (st, status, problem))
        return;

    // O_NONBLOCK: should the path have become a FIFO meanwhile, the open
    // returns at once instead of waiting for a writer.
    const int fd = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
    {
        status = statusForError (errno);
        problem = std::strerror (errno);
        return;
    }

    // What was opened is what counts.
    if (::fstat (fd, &st) != 0)
    {
        status = Status::cannotOpen;
        // Read before close, which may overwrite errno.
        problem = std::strerror (errno);
        ::close (fd);
        return;
    }

    if (!sort (st, status, problem))
    {
        ::close (fd);
        return;
    }

    // From here the destructor closes the descriptor; the failure paths above must do so
    // themselves.
    handle = fd;
    // The size as of opening; later growth of the file does not change it.
    size = (uint64_t) st.st_size;
    status = Status::open;
}

RegularFile::~RegularFile()
{
    if (handle >= 0)
        ::close ((int) handle);
}

// Fewer bytes than asked for means the end of the file: 20 bytes at offset 90 of a 100-byte file
// return 10. An error returns -1 even if some bytes already reached the buffer.
int64_t RegularFile::read (uint64_t offset, void* buffer, size_t count)
{
    if (handle < 0)
        return -1;

    auto* out = static_cast<char*> (buffer);
    size_t got = 0;

    while (got < count)
    {
        // pread may deliver less than requested, so both the target and the offset advance by what
        // has arrived.
        const auto n = ::pread ((int) handle, out + got, count - got, (off_t) (offset + got));

        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            problem = std::strerror (errno);
            return -1;
        }

        if (n == 0)
            break;

        got += (size_t) n;
    }

    return (int64_t) got;
}

RegularFile::Kind RegularFile::kindOf (const juce::File& file)
{
    struct stat st
    {
    };

    // Errors such as a denied parent folder give other, since they do not prove absence.
    if (::stat (file.getFullPathName().toRawUTF8(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Kind::missing : Kind::other;

    if (S_ISREG (st.st_mode))
        return Kind::regular;

    return S_ISDIR (st.st_mode) ? Kind::folder : Kind::other;
}
} // namespace platform
