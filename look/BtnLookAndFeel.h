#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the program's push buttons (AlineButton): replaces only the
// button background with a bevelled box; every other drawing and the colour
// table are JUCE's classic defaults. Message thread.
class BtnLookAndFeel : public juce::LookAndFeel_V2
{
public:
    BtnLookAndFeel() = default;
    ~BtnLookAndFeel() override = default;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BtnLookAndFeel)
};
