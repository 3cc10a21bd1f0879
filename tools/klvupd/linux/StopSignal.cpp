#include "tools/klvupd/StopSignal.h"

#include "platform/ThreadStart.h"

#include <csignal>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace
{
std::mutex handlerLock;
std::function<void (int)> handler;

// The stop thread: lives until the process ends, blocked in sigwait.
void waitForSignals (sigset_t signals)
{
    for (;;)
    {
        int signal = 0;
        if (sigwait (&signals, &signal) != 0)
            continue;
        std::lock_guard<std::mutex> l (handlerLock);
        if (handler)
            handler (signal);
    }
}
} // namespace

namespace StopSignal
{
bool watch (std::function<void (int)> onSignal)
{
    std::signal (SIGPIPE, SIG_IGN);

    sigset_t signals;
    sigemptyset (&signals);
    sigaddset (&signals, SIGINT);
    sigaddset (&signals, SIGTERM);
    sigaddset (&signals, SIGHUP);
    pthread_sigmask (SIG_BLOCK, &signals, nullptr);

    {
        std::lock_guard<std::mutex> l (handlerLock);
        handler = std::move (onSignal);
    }

    std::thread waiter;
    if (!platform::startThread (waiter, [signals] { waitForSignals (signals); }))
    {
        release();
        pthread_sigmask (SIG_UNBLOCK, &signals, nullptr);
        return false;
    }
    waiter.detach();
    return true;
}

void release()
{
    std::lock_guard<std::mutex> l (handlerLock);
    handler = nullptr;
}
} // namespace StopSignal
