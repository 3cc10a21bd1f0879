#include "tools/klvupd/WatchLog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

WatchLog::~WatchLog()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

bool WatchLog::open (const std::string& path, std::string& why)
{
    descriptor =
        ::open (path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (descriptor < 0)
    {
        why = std::strerror (errno);
        return false;
    }

    // A log is a file: a FIFO or a terminal could hold up every unit's end
    // (O_NONBLOCK: a FIFO without a reader is refused here, not waited for).
    struct stat info
    {
    };
    if (::fstat (descriptor, &info) != 0 || !S_ISREG (info.st_mode))
    {
        why = "not a regular file";
        ::close (descriptor);
        descriptor = -1;
        return false;
    }
    return true;
}

bool WatchLog::append (const std::string& line, std::string& why)
{
    // O_APPEND puts the whole line at the end in one write, even with
    // another writer appending to the same file.
    const auto written = ::write (descriptor, line.data(), line.size());
    if (written < 0 || (size_t) written != line.size())
    {
        why = written < 0 ? std::strerror (errno) : "the disk took only part of the line";
        return false;
    }
    if (::fsync (descriptor) != 0)
    {
        why = std::strerror (errno);
        return false;
    }
    return true;
}
