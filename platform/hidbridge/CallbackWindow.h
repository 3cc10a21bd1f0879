#pragma once

#include "platform/Window.h"

#include <optional>
#include <vector>

namespace hidbridge
{
// A message for the window that HID_SetCallback named.
struct Post
{
    HWND window;
    UINT message;
    WPARAM wParam;

    bool send() const; // false when the window's queue refuses it
};

// The window a bridge reports to, and its message for each event, as
// HID_SetCallback gave them. Without a window nothing is posted. Not locked
// itself: a bridge guards it with its own lock, and sends the messages it
// collects after letting go of that lock, so that the window's owner may
// call the bridge while a message is on its way. The window program's
// window is HidUtil's (device/HidUtil.h); klvupd's is a hidden one whose
// messages go to its BridgeEvents (tools/klvupd/BridgeEvents.h).
class CallbackWindow
{
public:
    enum class Event
    {
        input,   // wParam: the device with a report to take
        arrival, // wParam: 0
        removal, // wParam: the device that is gone
    };

    void set (HWND window, int inputMessage, int arrivalMessage, int removalMessage);
    // The event's message; none without a window.
    std::optional<Post> post (Event event, WPARAM wParam = 0) const;
    void add (std::vector<Post>& posts, Event event, WPARAM wParam = 0) const;

private:
    HWND window = nullptr;
    int inputMessage = 0, arrivalMessage = 0, removalMessage = 0;
};
} // namespace hidbridge
