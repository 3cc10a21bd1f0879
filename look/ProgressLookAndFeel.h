#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the progress bar shown during an update: a trough in the bar's
// background colour, a grey vertical gradient fill and white percentage
// text; no stripes, no outline. Message thread.
class ProgressLookAndFeel : public juce::LookAndFeel_V2
{
public:
    ProgressLookAndFeel() = default;
    ~ProgressLookAndFeel() override = default;

    // The fill sits this far inside the bar on every side.
    static constexpr int fillInset = 2;

    void drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                          const juce::String& textToShow) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressLookAndFeel)
};
