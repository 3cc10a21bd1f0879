#include "platform/hidbridge/hidapi/NodeLock.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

namespace hidbridge
{
NodeLock::Result NodeLock::acquire (const std::string& path, std::unique_ptr<NodeLock>& lock)
{
    lock.reset();
    // A descriptor of the lock's own: flock belongs to the open file, so the
    // claim does not depend on how hidapi opens the node. O_NONBLOCK: the
    // open itself never waits.
    const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno == EACCES || errno == EPERM ? Result::denied : Result::gone;

    if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        const bool busy = errno == EWOULDBLOCK;
        ::close (fd);
        return busy ? Result::inUse : Result::gone;
    }

    lock.reset (new NodeLock (fd));
    return Result::claimed;
}

NodeLock::~NodeLock()
{
    ::close ((int) handle); // releases the lock
}

namespace os
{
    void blockSignals()
    {
        sigset_t all;
        sigfillset (&all);
        // Faults raised by this thread itself are still delivered to it.
        for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            sigdelset (&all, fault);
        pthread_sigmask (SIG_BLOCK, &all, nullptr);
    }

    void clearError()
    {
        errno = 0;
    }

    bool interrupted()
    {
        return errno == EINTR;
    }

    OpenFailure openFailure()
    {
        return errno == EACCES || errno == EPERM ? OpenFailure::denied : OpenFailure::other;
    }
} // namespace os
} // namespace hidbridge
