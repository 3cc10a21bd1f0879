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

void CallbackWindow::add (std::vector<Post>& posts, Event event, WPARAM wParam) const
{
    if (window == nullptr)
        return;
    const int message = event == Event::input     ? inputMessage
                        : event == Event::arrival ? arrivalMessage
                                                  : removalMessage;
    posts.push_back ({window, (UINT) message, wParam});
}
} // namespace hidbridge
