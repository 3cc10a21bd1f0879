#include "app/WindowCentring.h"

namespace
{
// Often enough that the move is not seen as a jump; the window manager
// frames a new window within a few milliseconds.
constexpr int checkIntervalMs = 5;
constexpr juce::uint32 giveUpAfterMs = 3000;
// The window manager may still place a window it has just framed (openbox
// does, now and then after the first move): the window counts as centred
// once it has stayed so this long.
constexpr juce::uint32 centredForMs = 300;
// JUCE reads the frame's size only when the window is moved or reconfigured,
// which may all happen before the window manager has said how large the
// frame is: a move by one pixel, now and then, makes it read it again.
constexpr juce::uint32 askFrameEveryMs = 100;
} // namespace

WindowCentring::WindowCentring (juce::Component& w) : window (w)
{
    startTime = lastNudge = juce::Time::getMillisecondCounter();
    startTimer (checkIntervalMs);
}

WindowCentring::~WindowCentring()
{
    stopTimer();
}

juce::Rectangle<int> WindowCentring::centredClientBounds (juce::Rectangle<int> client,
                                                          juce::BorderSize<int> frame,
                                                          juce::Rectangle<int> area)
{
    const auto whole = frame.addedTo (client).withCentre (area.getCentre());
    return frame.subtractedFrom (whole);
}

void WindowCentring::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    auto* peer = window.getPeer();
    const auto frame =
        peer != nullptr ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize{};
    auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getScreenBounds());

    if (frame && !frame->isEmpty() && display != nullptr)
    {
        const auto target = centredClientBounds (window.getBounds(), *frame, display->userArea);
        if (window.getBounds() != target)
        {
            window.setBounds (target);
            centredSince = 0;
        }
        else if (centredSince == 0)
        {
            centredSince = now;
        }
        else if (now - centredSince >= centredForMs)
        {
            stopTimer();
            return;
        }
    }
    else if (peer != nullptr && now - lastNudge >= askFrameEveryMs)
    {
        lastNudge = now;
        window.setTopLeftPosition (window.getPosition().translated (nudgedRight ? -1 : 1, 0));
        nudgedRight = !nudgedRight;
    }

    if (now - startTime > giveUpAfterMs)
        stopTimer();
}
