/*
 * Implements the emulated bus's system calls with errno, plain files and permission bits: a node
 * is an empty file whose mode says whether it may be opened.
 */
#include "tests/hidemu/EmuOs.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace klvemu::os
{
void setError (Error error)
{
    switch (error)
    {
        case Error::notFound:
            errno = ENOENT;
            break;
        case Error::accessDenied:
            errno = EACCES;
            break;
        case Error::ioFailed:
            errno = EIO;
            break;
        case Error::interrupted:
            errno = EINTR;
            break;
    }
}

void makeFolder (const std::string& path)
{
    ::mkdir (path.c_str(), 0700);
}

std::string makeOwnFolder()
{
    char name[] = "/tmp/klv-hidemu-XXXXXX";
    if (::mkdtemp (name) == nullptr)
        return "/tmp";

    // Static because an atexit handler can capture nothing. It is constructed before the handler
    // is registered, so it is still alive when the handler runs.
    static std::string made;
    made = name;
    std::atexit (
        []
        {
            for (int i = 0; i < 64; ++i)
                ::unlink ((made + "/hidraw" + std::to_string (i)).c_str());
            ::rmdir (made.c_str());
        });
    return made;
}

void makeNode (const std::string& path, bool denied)
{
    const int fd = ::open (path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, denied ? 0 : 0600);
    if (fd >= 0)
        ::close (fd);
    // The mode given to open is cut by the umask and ignored for a file that already exists, so it
    // is set again here.
    setNodeDenied (path, denied);
}

void setNodeDenied (const std::string& path, bool denied)
{
    ::chmod (path.c_str(), denied ? 0 : 0600);
}

void removeFile (const std::string& path)
{
    ::unlink (path.c_str());
}
} // namespace klvemu::os
