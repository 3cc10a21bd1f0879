#include "platform/SingleInstance.h"

#include "platform/ThreadStart.h"
#include "platform/linux/InstanceMessage.h"
#include "platform/linux/PrivateFolder.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

namespace platform
{
namespace
{
    // How long a later start keeps trying to reach the running instance (which
    // may still be setting up its socket) before it gives up and ends.
    constexpr int handOverMs = 1500;
    constexpr int retryMs = 20;

    bool makeAddress (const juce::String& path, sockaddr_un& address)
    {
        address = {};
        address.sun_family = AF_UNIX;
        const auto* bytes = path.toRawUTF8();
        if (strlen (bytes) >= sizeof (address.sun_path))
            return false;
        strcpy (address.sun_path, bytes);
        return true;
    }

    bool peerIsThisUser (int socket)
    {
        ucred credentials{};
        socklen_t length = sizeof (credentials);
        return getsockopt (socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
               credentials.uid == getuid();
    }

    void closeIfOpen (int& fd)
    {
        if (fd >= 0)
            close (fd);
        fd = -1;
    }
} // namespace

struct SingleInstance::Impl
{
    juce::String appName;
    Handler handler;
    PrivateFolder folder;
    int lockFd = -1, listenFd = -1, wakeFd = -1;
    std::thread listener;

    juce::String lockName() const { return appName + ".lock"; }
    juce::String socketName() const { return appName + ".sock"; }

    enum class Lock
    {
        taken,
        held,
        failed
    };

    // flock belongs to the open file, so it goes with the process however
    // that ends; the file itself stays, as removing it would let two starts
    // lock two different files.
    Lock takeLock()
    {
        const int fd = openat (folder.descriptor(), lockName().toRawUTF8(),
                               O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return Lock::failed;

        struct stat st
        {
        };
        if (fstat (fd, &st) != 0 || !S_ISREG (st.st_mode) || st.st_uid != getuid())
        {
            close (fd);
            return Lock::failed;
        }

        if (flock (fd, LOCK_EX | LOCK_NB) != 0)
        {
            const bool held = errno == EWOULDBLOCK;
            close (fd);
            return held ? Lock::held : Lock::failed;
        }

        lockFd = fd;
        return Lock::taken;
    }

    // Called with the lock held: a socket file still there was left by an
    // instance that was killed. False when the system refused the listening
    // thread: nothing is then left open.
    bool startListening()
    {
        sockaddr_un address;
        if (!makeAddress (folder.entryPath (socketName()), address))
            return true;

        unlinkat (folder.descriptor(), socketName().toRawUTF8(), 0);

        listenFd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        wakeFd = eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (listenFd < 0 || wakeFd < 0 ||
            bind (listenFd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 ||
            ::listen (listenFd, 8) != 0)
        {
            closeIfOpen (listenFd);
            closeIfOpen (wakeFd);
            return true;
        }

        if (platform::startThread (listener, [this] { listen(); }))
            return true;
        stop();
        return false;
    }

    // Sleeps in poll until a start connects or the program ends; never wakes
    // up on its own.
    void listen()
    {
        for (;;)
        {
            pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
            if (poll (fds, 2, -1) < 0)
            {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[1].revents != 0)
                return;

            const int client = accept4 (listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (client < 0)
                continue;

            juce::MemoryBlock bytes;
            auto received = InstanceMessage::Received::refused;
            if (peerIsThisUser (client))
                received = InstanceMessage::receive (client, wakeFd, InstanceMessage::deadlineMs, bytes);
            close (client);

            if (received == InstanceMessage::Received::woken)
                return;

            juce::String commandLine;
            if (received == InstanceMessage::Received::message &&
                InstanceMessage::decode (bytes, appName, commandLine) && handler != nullptr)
                handler (commandLine);
        }
    }

    bool handOver (const std::string& message, int timeLimitMs)
    {
        sockaddr_un address;
        if (!makeAddress (folder.entryPath (socketName()), address))
            return false;

        const int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;

        // A full backlog answers EAGAIN: try again later, like a refusal.
        const bool sent = connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0 &&
                          peerIsThisUser (fd) && InstanceMessage::send (fd, message, timeLimitMs);
        close (fd);
        return sent;
    }

    void stop()
    {
        if (listener.joinable())
        {
            const uint64_t one = 1;
            [[maybe_unused]] const auto written = write (wakeFd, &one, sizeof (one));
            listener.join();
        }

        if (listenFd >= 0)
            unlinkat (folder.descriptor(), socketName().toRawUTF8(), 0);
        closeIfOpen (listenFd);
        closeIfOpen (wakeFd);
        closeIfOpen (lockFd); // frees the rule for the next start
    }
};

SingleInstance::SingleInstance (const juce::String& appName, Handler onAnotherStart)
    : impl (std::make_unique<Impl>())
{
    impl->appName = appName;
    impl->handler = std::move (onAnotherStart);
}

SingleInstance::~SingleInstance()
{
    impl->stop();
}

bool SingleInstance::frameworkLockIsTheRule()
{
    return false;
}

bool SingleInstance::tellRunningInstance (const juce::String&, const juce::String&)
{
    // claim hands the command line over, as this start resolved it.
    return false;
}

SingleInstance::Start SingleInstance::claim (const juce::String& commandLine)
{
    using Clock = std::chrono::steady_clock;

    impl->folder = PrivateFolder::find (getenv ("XDG_RUNTIME_DIR"), "/tmp", impl->appName);
    if (!impl->folder.isValid())
    {
        fprintf (stderr,
                 "%s: %s is not a private folder of this user; starting without the single-instance check\n",
                 impl->appName.toRawUTF8(), impl->folder.getPath().toRawUTF8());
        return Start::unguarded;
    }

    const auto message = InstanceMessage::encode (impl->appName, commandLine);
    const auto deadline = Clock::now() + std::chrono::milliseconds (handOverMs);

    // Whoever holds the lock is the running instance; between its taking the
    // lock and its listening, or while it ends, a start may reach nobody, so
    // both are tried again until the deadline.
    for (;;)
    {
        switch (impl->takeLock())
        {
            case Impl::Lock::taken:
                if (impl->startListening())
                    return Start::first;
                // A holder of the rule that hears nobody would leave every
                // later start waiting for it: the rule is freed instead.
                fprintf (stderr, "%s: %s to hear later starts; starting without the single-instance check\n",
                         impl->appName.toRawUTF8(), platform::threadRefused);
                return Start::unguarded;
            case Impl::Lock::failed:
                return Start::unguarded;
            case Impl::Lock::held:
                break;
        }

        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
        if (left <= 0)
            return Start::another; // it runs but does not answer: it keeps the rule

        if (impl->handOver (message, (int) left))
            return Start::another;

        std::this_thread::sleep_for (std::chrono::milliseconds (retryMs));
    }
}
} // namespace platform
