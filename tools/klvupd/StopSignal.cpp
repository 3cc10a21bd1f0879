#include "StopSignal.h"

#include <csignal>
#include <pthread.h>
#include <thread>

namespace StopSignal
{
void watch (std::function<void (int)> onStop)
{
    sigset_t signals;
    sigemptyset (&signals);
    sigaddset (&signals, SIGINT);
    sigaddset (&signals, SIGTERM);
    pthread_sigmask (SIG_BLOCK, &signals, nullptr);

    // Lives until the process ends, blocked in sigwait.
    std::thread (
        [signals, onStop = std::move (onStop)]
        {
            int signal = 0;
            if (sigwait (&signals, &signal) == 0)
                onStop (signal);
        })
        .detach();
}
} // namespace StopSignal
