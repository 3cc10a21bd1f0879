#include "platform/SingleInstance.h"

#include <juce_events/juce_events.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace platform
{
namespace
{
    constexpr size_t maxMessageBytes = 64 * 1024;

    // A folder only this user can enter: $XDG_RUNTIME_DIR when it is ours,
    // else a private folder in /tmp that we create or verify.
    juce::String socketPath (const juce::String& appName)
    {
        const auto uid = getuid();
        struct stat st
        {
        };

        if (const char* runtime = getenv ("XDG_RUNTIME_DIR"))
            if (*runtime != 0 && lstat (runtime, &st) == 0 && S_ISDIR (st.st_mode) && st.st_uid == uid &&
                (st.st_mode & 077) == 0)
                return juce::String (runtime) + "/" + appName + ".sock";

        const auto dir = "/tmp/" + appName + "-" + juce::String ((int) uid);
        if (mkdir (dir.toRawUTF8(), 0700) != 0 && errno != EEXIST)
            return {};

        if (lstat (dir.toRawUTF8(), &st) != 0 || !S_ISDIR (st.st_mode) || st.st_uid != uid ||
            (st.st_mode & 077) != 0)
            return {}; // someone else's folder: never talk through it

        return dir + "/instance.sock";
    }

    bool makeAddress (const juce::String& path, sockaddr_un& addr)
    {
        addr = {};
        addr.sun_family = AF_UNIX;
        const auto bytes = path.toRawUTF8();
        if (path.isEmpty() || strlen (bytes) >= sizeof (addr.sun_path))
            return false;
        strcpy (addr.sun_path, bytes);
        return true;
    }

    bool peerIsThisUser (int fd)
    {
        ucred cred{};
        socklen_t len = sizeof (cred);
        return getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
    }

    juce::String readMessage (int fd)
    {
        timeval timeout{1, 0};
        setsockopt (fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof (timeout));

        juce::MemoryBlock data;
        char buffer[4096];
        while (data.getSize() < maxMessageBytes)
        {
            const auto n = read (fd, buffer, sizeof (buffer));
            if (n <= 0)
                break;
            data.append (buffer, (size_t) juce::jmin ((size_t) n, maxMessageBytes - data.getSize()));
        }
        return juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int) data.getSize());
    }

    struct Listener
    {
        int fd = -1;
        juce::String path, appName;
        std::atomic<bool> stopping{false};
        std::thread thread;

        void run()
        {
            while (!stopping)
            {
                pollfd p{fd, POLLIN, 0};
                if (poll (&p, 1, 100) <= 0)
                    continue;

                const int client = accept (fd, nullptr, nullptr);
                if (client < 0)
                    continue;

                if (peerIsThisUser (client))
                {
                    const auto message = readMessage (client);
                    const auto prefix = appName + "\n";
                    if (message.startsWith (prefix))
                    {
                        const auto commandLine = message.substring (prefix.length());
                        juce::MessageManager::callAsync (
                            [commandLine]
                            {
                                if (auto* app = juce::JUCEApplicationBase::getInstance())
                                    app->anotherInstanceStarted (commandLine);
                            });
                    }
                }
                close (client);
            }
        }
    };

    std::unique_ptr<Listener> listener;
} // namespace

void SingleInstance::listen (const juce::String& appName)
{
    stopListening();

    auto l = std::make_unique<Listener>();
    l->appName = appName;
    l->path = socketPath (appName);

    sockaddr_un addr;
    if (!makeAddress (l->path, addr))
        return;

    l->fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (l->fd < 0)
        return;

    // This process holds the instance lock, so a socket file still there was
    // left by an instance that was killed.
    unlink (addr.sun_path);

    const auto oldMask = umask (077);
    const bool bound = bind (l->fd, reinterpret_cast<sockaddr*> (&addr), sizeof (addr)) == 0;
    umask (oldMask);

    if (!bound || ::listen (l->fd, 4) != 0)
    {
        close (l->fd);
        return;
    }

    l->thread = std::thread ([raw = l.get()] { raw->run(); });
    listener = std::move (l);
}

void SingleInstance::stopListening()
{
    if (listener == nullptr)
        return;

    listener->stopping = true;
    listener->thread.join();
    close (listener->fd);
    unlink (listener->path.toRawUTF8());
    listener = nullptr;
}

bool SingleInstance::notifyRunningInstance (const juce::String& appName, const juce::String& commandLine)
{
    sockaddr_un addr;
    if (!makeAddress (socketPath (appName), addr))
        return false;

    const int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;

    timeval timeout{1, 0};
    setsockopt (fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof (timeout));

    bool sent = false;
    if (connect (fd, reinterpret_cast<sockaddr*> (&addr), sizeof (addr)) == 0)
    {
        const auto message = (appName + "\n" + commandLine).toStdString();
        sent = write (fd, message.data(), message.size()) == (ssize_t) message.size();
    }
    close (fd);
    return sent;
}
} // namespace platform
