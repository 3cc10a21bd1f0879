#pragma once

// What a test puts where a regular file is expected: a FIFO that nobody
// writes to and a bound socket. The program must refuse both at once and
// never wait on them. POSIX only.
#if !defined(_WIN32)
# include <juce_core/juce_core.h>

# include <cstring>

# include <sys/socket.h>
# include <sys/stat.h>
# include <sys/un.h>
# include <unistd.h>

namespace nonregular
{
// A FIFO (named pipe) at file; false when the system refuses to make one.
inline bool makeFifo (const juce::File& file)
{
    return ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
}

// A UNIX socket bound at file, closed and removed when it goes (JUCE's
// folder removal does not see sockets).
class BoundSocket
{
public:
    explicit BoundSocket (const juce::File& where) : file (where), fd (::socket (AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, file.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
        bound = fd >= 0 && ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;
    }

    ~BoundSocket()
    {
        if (fd >= 0)
            ::close (fd);
        if (bound)
            ::unlink (file.getFullPathName().toRawUTF8());
    }

    bool isBound() const noexcept { return bound; }

private:
    const juce::File file;
    const int fd;
    bool bound = false;

    JUCE_DECLARE_NON_COPYABLE (BoundSocket)
};
} // namespace nonregular
#endif
