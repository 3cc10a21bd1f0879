#include "platform/RegularFile.h"

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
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
        if (S_ISREG (st.st_mode))
            return true;

        status = S_ISDIR (st.st_mode) ? RegularFile::Status::folder : RegularFile::Status::notRegular;
        problem = S_ISDIR (st.st_mode) ? "a folder, not a file" : kindName (st.st_mode);
        return false;
    }

    RegularFile::Status statusForError (int error)
    {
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
        problem = std::strerror (errno);
        ::close (fd);
        return;
    }

    if (!sort (st, status, problem))
    {
        ::close (fd);
        return;
    }

    handle = fd;
    size = (uint64_t) st.st_size;
    status = Status::open;
}

RegularFile::~RegularFile()
{
    if (mapped != nullptr)
        ::munmap (mapped, (size_t) mappedLength);

    if (handle >= 0)
        ::close ((int) handle);
}

const uint8_t* RegularFile::map (uint64_t length)
{
    if (handle < 0 || mapped != nullptr || length == 0 || length > (uint64_t) SIZE_MAX)
        return nullptr;

    void* where = ::mmap (nullptr, (size_t) length, PROT_READ, MAP_SHARED, (int) handle, 0);

    if (where == MAP_FAILED)
        return nullptr;

    ::madvise (where, (size_t) length, MADV_SEQUENTIAL);
    mapped = where;
    mappedLength = length;
    return static_cast<const uint8_t*> (where);
}

// ---- The guard against SIGBUS ------------------------------------------------
//
// A mapped page that the file lost is reported by SIGBUS at the access. The
// handler, installed the first time a guarded work runs (and again should
// something have replaced it), jumps back out of the work when the fault is
// one of this thread's guarded work's on its own mapping; any other SIGBUS
// goes where it went before: to the handler that was there, or to the
// default action, which ends the process as before.
namespace
{
    struct Guard
    {
        sigjmp_buf jump;
        const uint8_t* begin;
        const uint8_t* end;
    };

    // Initial-exec TLS: read safely from the signal handler.
    __attribute__ ((tls_model ("initial-exec"))) thread_local Guard* activeGuard = nullptr;

    std::mutex installLock;
    struct sigaction previousAction
    {
    };

    void onBusError (int signal, siginfo_t* info, void* context)
    {
        Guard* const guard = activeGuard;
        const auto* address = static_cast<const uint8_t*> (info != nullptr ? info->si_addr : nullptr);

        if (guard != nullptr && address >= guard->begin && address < guard->end)
            siglongjmp (guard->jump, 1);

        if ((previousAction.sa_flags & SA_SIGINFO) != 0 && previousAction.sa_sigaction != nullptr)
        {
            previousAction.sa_sigaction (signal, info, context);
            return;
        }

        if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN &&
            previousAction.sa_handler != nullptr)
        {
            previousAction.sa_handler (signal);
            return;
        }

        // The default action: a fault repeats on return and ends the process
        // with SIGBUS; a SIGBUS sent by another process is raised again.
        ::signal (SIGBUS, SIG_DFL);
        if (info == nullptr || info->si_code <= 0)
            ::raise (SIGBUS);
    }

    void installHandler()
    {
        const std::lock_guard<std::mutex> lock (installLock);

        struct sigaction current
        {
        };
        if (::sigaction (SIGBUS, nullptr, &current) != 0)
            return;

        if ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == onBusError)
            return;

        struct sigaction ours
        {
        };
        ours.sa_sigaction = onBusError;
        ours.sa_flags = SA_SIGINFO | SA_NODEFER; // SIGBUS stays unblocked when jumping out
        sigemptyset (&ours.sa_mask);

        previousAction = current;
        ::sigaction (SIGBUS, &ours, nullptr);
    }
} // namespace

bool RegularFile::guarded (void (*work) (void*), void* context)
{
    if (mapped == nullptr)
    {
        work (context);
        return true;
    }

    installHandler();

    Guard guard;
    guard.begin = static_cast<const uint8_t*> (mapped);
    guard.end = guard.begin + mappedLength;
    Guard* const outer = activeGuard;

    if (sigsetjmp (guard.jump, 0) != 0)
    {
        activeGuard = outer;

        // Should the signal have been blocked on the way in, unblock it.
        sigset_t bus;
        sigemptyset (&bus);
        sigaddset (&bus, SIGBUS);
        ::pthread_sigmask (SIG_UNBLOCK, &bus, nullptr);
        return false;
    }

    activeGuard = &guard;
    work (context);
    activeGuard = outer;
    return true;
}

int64_t RegularFile::read (uint64_t offset, void* buffer, size_t count)
{
    if (handle < 0)
        return -1;

    auto* out = static_cast<char*> (buffer);
    size_t got = 0;

    while (got < count)
    {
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

    if (::stat (file.getFullPathName().toRawUTF8(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Kind::missing : Kind::other;

    if (S_ISREG (st.st_mode))
        return Kind::regular;

    return S_ISDIR (st.st_mode) ? Kind::folder : Kind::other;
}
} // namespace platform
