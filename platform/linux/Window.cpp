#include "platform/Window.h"

#include <juce_events/juce_events.h>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace
{
// The same limit as a Windows thread's posted-message queue: a sender
// that outruns the message thread gets failures instead of growing memory.
constexpr size_t maxPostedMessages = 10000;

// Messages handled per turn before JUCE's own messages (repaints, timers)
// get their turn again.
constexpr int messagesPerTurn = 64;

struct PostedMessage
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct WindowRecord
{
    HWND handle = nullptr;
    WNDPROC procedure = nullptr;

    std::mutex lock; // guards the three below
    std::deque<PostedMessage> queue;
    bool alive = true;
    bool turnPosted = false;
};

struct Registry
{
    std::mutex lock;
    std::map<std::string, WNDPROC> classes;
    std::map<HWND, std::shared_ptr<WindowRecord>> windows;
    std::uintptr_t nextHandle = 1;
    ATOM nextAtom = 0xC000;
};

// Never destroyed: a bridge thread may still post while the process exits.
Registry& registry()
{
    static auto* r = new Registry();
    return *r;
}

void deliverTurn (std::weak_ptr<WindowRecord> weak);

// Called with window.lock held.
void postTurn (const std::shared_ptr<WindowRecord>& window)
{
    std::weak_ptr<WindowRecord> weak = window;
    window->turnPosted = juce::MessageManager::callAsync ([weak] { deliverTurn (weak); });
}

// Runs on the message thread: hands the queued messages to the window
// procedure one at a time, re-checking after each that the window lives.
void deliverTurn (std::weak_ptr<WindowRecord> weak)
{
    const auto window = weak.lock();
    if (window == nullptr)
        return;

    for (int i = 0; i < messagesPerTurn; ++i)
    {
        PostedMessage m;
        {
            std::lock_guard<std::mutex> l (window->lock);
            if (!window->alive || window->queue.empty())
            {
                window->turnPosted = false;
                return;
            }
            m = window->queue.front();
            window->queue.pop_front();
        }
        window->procedure (window->handle, m.message, m.wParam, m.lParam);
    }

    std::lock_guard<std::mutex> l (window->lock);
    if (window->alive && !window->queue.empty())
        postTurn (window);
    else
        window->turnPosted = false;
}

std::shared_ptr<WindowRecord> findWindow (HWND handle)
{
    auto& r = registry();
    std::lock_guard<std::mutex> l (r.lock);
    const auto it = r.windows.find (handle);
    return it != r.windows.end() ? it->second : nullptr;
}

char moduleToken, cursorToken, brushToken;
} // namespace

HMODULE GetModuleHandleA (LPCSTR moduleName)
{
    // Only the program's own module is known here.
    return moduleName == nullptr ? static_cast<HMODULE> (&moduleToken) : nullptr;
}

HCURSOR LoadCursorA (HINSTANCE, LPCSTR)
{
    return &cursorToken;
}

HGDIOBJ GetStockObject (int)
{
    return &brushToken;
}

ATOM RegisterClassA (const WNDCLASSA* windowClass)
{
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr ||
        windowClass->lpfnWndProc == nullptr)
        return 0;

    auto& r = registry();
    std::lock_guard<std::mutex> l (r.lock);
    if (!r.classes.emplace (windowClass->lpszClassName, windowClass->lpfnWndProc).second)
        return 0; // already registered, as on Windows

    return r.nextAtom++;
}

BOOL UnregisterClassA (LPCSTR className, HINSTANCE)
{
    if (className == nullptr)
        return FALSE;

    auto& r = registry();
    std::lock_guard<std::mutex> l (r.lock);
    return r.classes.erase (className) > 0 ? TRUE : FALSE;
}

HWND CreateWindowExA (DWORD, LPCSTR className, LPCSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE,
                      LPVOID)
{
    if (className == nullptr)
        return nullptr;

    auto& r = registry();
    std::lock_guard<std::mutex> l (r.lock);
    const auto c = r.classes.find (className);
    if (c == r.classes.end())
        return nullptr;

    // Handles are counted, never addresses, so a stale handle can never
    // reach a newer window.
    auto window = std::make_shared<WindowRecord>();
    window->handle = reinterpret_cast<HWND> (r.nextHandle++);
    window->procedure = c->second;
    r.windows[window->handle] = window;
    return window->handle;
}

BOOL ShowWindow (HWND, int)
{
    // The result is whether the window was visible before: these never are.
    return FALSE;
}

BOOL DestroyWindow (HWND handle)
{
    std::shared_ptr<WindowRecord> window;
    {
        auto& r = registry();
        std::lock_guard<std::mutex> l (r.lock);
        const auto it = r.windows.find (handle);
        if (it == r.windows.end())
            return FALSE;
        window = it->second;
        r.windows.erase (it);
    }

    std::lock_guard<std::mutex> l (window->lock);
    window->alive = false;
    window->queue.clear();
    return TRUE;
}

LRESULT DefWindowProcA (HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

BOOL PostMessageA (HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto window = findWindow (handle);
    if (window == nullptr)
        return FALSE;

    std::lock_guard<std::mutex> l (window->lock);
    if (!window->alive || window->queue.size() >= maxPostedMessages)
        return FALSE;

    window->queue.push_back ({message, wParam, lParam});
    if (!window->turnPosted)
        postTurn (window);
    return TRUE;
}
