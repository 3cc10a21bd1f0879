#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Centres a top-level window on its screen with its native frame included.
// The window manager adds the frame only after the window is shown, and JUCE
// tells nobody when its size becomes known, so this looks for it briefly
// after start-up and stops for good once the window has sat centred for a
// moment (or after a time limit, when no frame ever comes: the window then
// stays as it is).
// Message thread.
class WindowCentring : private juce::Timer
{
public:
    explicit WindowCentring (juce::Component& window);
    ~WindowCentring() override;

    // The client area's bounds that put the client plus its frame in the
    // middle of the area.
    static juce::Rectangle<int> centredClientBounds (juce::Rectangle<int> client, juce::BorderSize<int> frame,
                                                     juce::Rectangle<int> area);

private:
    void timerCallback() override;

    juce::Component& window;
    juce::uint32 startTime = 0;
    juce::uint32 centredSince = 0; // 0: not (yet) seen centred
    juce::uint32 lastNudge = 0;
    bool nudgedRight = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowCentring)
};
