/*
 * Blocks the stop signals in the calling thread, then takes them one at a time with sigwait on a
 * detached thread and hands each to the stored handler.
 */
#include "StopSignal.h"

#include <csignal>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace
{
std::mutex handlerLock;
std::function<void (int)> handler;
} // namespace

namespace StopSignal
{
void watch (std::function<void (int)> onSignal)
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

    // Lives until the process ends, blocked in sigwait.
    std::thread (
        [signals]
        {
            for (;;)
            {
                int signal = 0;
                if (sigwait (&signals, &signal) != 0)
                    continue;
                // Held while the handler runs: that makes release() wait for it, and means the
                // handler must not call release() itself, which would lock the mutex twice.
                std::lock_guard<std::mutex> l (handlerLock);
                if (handler)
                    handler (signal);
            }
        })
        .detach();
}

void release()
{
    std::lock_guard<std::mutex> l (handlerLock);
    handler = nullptr;
}
} // namespace StopSignal
