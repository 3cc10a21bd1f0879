#pragma once

#include "platform/Window.h"
#include "tools/klvupd/BridgeEvents.h"

#include <memory>

// The window klvupd names to the device bridge (HID_SetCallback), whose
// messages end up in events (BridgeEvents, which feeds each controller's
// AnswerHandOff). On Linux it is the BridgeEvents object itself:
// the bridge posts through the PostMessageA that klvupd exports. On Windows
// the bridge posts real window messages: a hidden message-only window, on a
// thread of its own that takes them off its queue as they come, in order.
class BridgeWindow
{
public:
    explicit BridgeWindow (BridgeEvents& events);
    // Stops taking messages: call after the bridge has been told to stop.
    ~BridgeWindow();

    // False when the system refused the window or its thread.
    bool isOpen() const;
    HWND handle() const;

private:
    struct Pump;
    std::unique_ptr<Pump> pump;
    BridgeEvents& events;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BridgeWindow)
};
