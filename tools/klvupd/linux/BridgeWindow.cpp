#include "tools/klvupd/BridgeWindow.h"

// The bridge takes PostMessageA from the executable. Any window it is given
// is the one BridgeEvents; a null window (the bridge stopped) gets nothing.
extern "C" BOOL PostMessageA (HWND window, UINT message, WPARAM wParam, LPARAM)
{
    auto* events = BridgeEvents::current();
    if (window == nullptr || events == nullptr || window != (HWND) events)
        return FALSE;
    events->post (message, wParam);
    return TRUE;
}

struct BridgeWindow::Pump
{
};

BridgeWindow::BridgeWindow (BridgeEvents& e) : events (e) {}

BridgeWindow::~BridgeWindow() = default;

bool BridgeWindow::isOpen() const
{
    return true;
}

HWND BridgeWindow::handle() const
{
    return (HWND) &events;
}
