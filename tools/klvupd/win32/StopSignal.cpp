#include "tools/klvupd/StopSignal.h"

#include <windows.h>

#include <csignal>
#include <mutex>

namespace
{
std::mutex handlerLock;
std::function<void (int)> handler;
bool taken = false;

// Runs on a thread the system starts for each console event.
BOOL WINAPI onConsoleEvent (DWORD event)
{
    const int signal = event == CTRL_C_EVENT       ? SIGINT
                       : event == CTRL_BREAK_EVENT ? SIGTERM
                                                   : StopSignal::hangUp;
    {
        std::lock_guard<std::mutex> l (handlerLock);
        if (!handler)
            return FALSE; // released: the console's own handling ends klvupd
        handler (signal);
    }

    // The console closes, or the user logs off: the process ends once this
    // returns. Waiting here leaves the update time to stop in order and
    // klvupd to end with its own exit code (Windows ends it after a few
    // seconds regardless).
    if (signal == StopSignal::hangUp)
        Sleep (INFINITE);
    return TRUE;
}
} // namespace

namespace StopSignal
{
bool watch (std::function<void (int)> onSignal)
{
    std::lock_guard<std::mutex> l (handlerLock);
    handler = std::move (onSignal);
    if (!taken)
        taken = SetConsoleCtrlHandler (onConsoleEvent, TRUE) != 0;
    if (!taken)
        handler = nullptr;
    return taken;
}

void release()
{
    std::lock_guard<std::mutex> l (handlerLock);
    handler = nullptr;
}
} // namespace StopSignal
