#include "app/WindowCentring.h"

namespace
{
// Often enough that the move is not seen as a jump; the window manager
// frames a new window within a few milliseconds.
constexpr int checkIntervalMs = 5;
constexpr juce::uint32 giveUpAfterMs = 2000;
} // namespace

WindowCentring::WindowCentring (juce::Component& w) : window (w)
{
    startTime = juce::Time::getMillisecondCounter();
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
    auto* peer = window.getPeer();
    const auto frame =
        peer != nullptr ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize{};
    const bool framed = frame && !frame->isEmpty();

    if (framed)
    {
        if (auto* display =
                juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getScreenBounds()))
            window.setBounds (centredClientBounds (window.getBounds(), *frame, display->userArea));
    }

    if (framed || juce::Time::getMillisecondCounter() - startTime > giveUpAfterMs)
        stopTimer();
}
