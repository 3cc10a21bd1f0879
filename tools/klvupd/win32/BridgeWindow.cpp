#include "tools/klvupd/BridgeWindow.h"

#include "platform/ThreadStart.h"

#include <future>
#include <thread>

namespace
{
const wchar_t* const className = L"klvupdBridgeWindow";
} // namespace

struct BridgeWindow::Pump
{
    HWND window = nullptr;
    DWORD threadId = 0;
    std::thread thread;

    // The window belongs to the thread that makes it: that thread alone
    // takes its messages, until WM_QUIT.
    void run (BridgeEvents& events, std::promise<HWND> made)
    {
        WNDCLASSW c{};
        c.lpfnWndProc = DefWindowProcW;
        c.hInstance = GetModuleHandleW (nullptr);
        c.lpszClassName = className;
        RegisterClassW (&c); // already there for a second window: fine
        const HWND w =
            CreateWindowExW (0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, c.hInstance, nullptr);
        made.set_value (w);
        if (w == nullptr)
            return;

        MSG m{};
        while (GetMessageW (&m, nullptr, 0, 0) > 0)
        {
            if (m.hwnd == w && m.message >= WM_USER)
                events.post (m.message, m.wParam);
            else
                DispatchMessageW (&m);
        }
        DestroyWindow (w);
    }
};

BridgeWindow::BridgeWindow (BridgeEvents& e) : pump (std::make_unique<Pump>()), events (e)
{
    // The promise is the thread's: it may still be busy with it after this
    // constructor has its window.
    std::promise<HWND> made;
    auto window = made.get_future();
    if (!platform::startThread (pump->thread,
                                [this, made = std::move (made)]() mutable
                                {
                                    pump->threadId = GetCurrentThreadId();
                                    pump->run (events, std::move (made));
                                }))
        return;
    pump->window = window.get();
    if (pump->window == nullptr)
        pump->thread.join();
}

BridgeWindow::~BridgeWindow()
{
    if (pump->window == nullptr)
        return;
    PostThreadMessageW (pump->threadId, WM_QUIT, 0, 0);
    pump->thread.join();
}

bool BridgeWindow::isOpen() const
{
    return pump->window != nullptr;
}

HWND BridgeWindow::handle() const
{
    return pump->window;
}
