/*
 * Turns a device event into a window message in two steps: a Post is built from the stored window
 * and numbers, then sent separately, so only the building needs the bridge's lock.
 */
#include "platform/hidbridge/CallbackWindow.h"

namespace hidbridge
{
bool Post::send() const
{
    return PostMessageA (window, message, wParam, 0) != 0;
}

void CallbackWindow::set (HWND w, int input, int arrival, int removal)
{
    window = w;
    inputMessage = input;
    arrivalMessage = arrival;
    removalMessage = removal;
}

std::optional<Post> CallbackWindow::post (Event event, WPARAM wParam) const
{
    if (window == nullptr)
        return std::nullopt;
    const int message = event == Event::input     ? inputMessage
                        : event == Event::arrival ? arrivalMessage
                                                  : removalMessage;
    // The Post holds its own copies, so a later set() leaves messages already collected unchanged.
    return Post{window, (UINT) message, wParam};
}

void CallbackWindow::add (std::vector<Post>& posts, Event event, WPARAM wParam) const
{
    if (const auto p = post (event, wParam))
        posts.push_back (*p);
}
} // namespace hidbridge
