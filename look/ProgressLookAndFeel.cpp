/*
 * Paints the bar back to front in a single call, keeping no state between calls: the background
 * over the whole area, the gradient fill as wide as the progress asks, then the text centred over
 * both.
 */
#include "look/ProgressLookAndFeel.h"

namespace
{
const juce::Colour gradientTop{167, 167, 167};
const juce::Colour gradientMiddle{100, 100, 100};
const juce::Colour gradientBottom{108, 108, 108};

const juce::Colour textColour{255, 255, 255};
constexpr float textHeightFactor = 0.8f;
} // namespace

void ProgressLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                           double progress, const juce::String& textToShow)
{
    g.setColour (bar.findColour (juce::ProgressBar::backgroundColourId));
    g.fillRect (0, 0, width, height);

    // The gradient ends at height - 4, not at the fill's bottom: the last
    // two rows keep its end colour.
    juce::ColourGradient gradient (gradientTop, (float) fillInset, (float) fillInset, gradientBottom,
                                   (float) fillInset, (float) (height - 2 * fillInset), false);
    gradient.addColour (0.5, gradientMiddle);

    const auto maxFill = (double) (width - 2 * fillInset);
    // A width of 104 at progress 0.25 fills 25 pixels. Progress outside 0 to 1 is clamped, and the
    // inner jmax keeps the upper limit from going below 0 on a bar narrower than both insets.
    auto fillWidth = juce::jlimit (0.0, juce::jmax (0.0, maxFill), progress * maxFill);

    // NaN passes through jlimit, since every comparison with it is false.
    if (std::isnan (fillWidth))
        fillWidth = 0.0;

    g.setGradientFill (gradient);
    g.fillRect (juce::Rectangle<float> ((float) fillInset, (float) fillInset, (float) fillWidth,
                                        (float) (height - 2 * fillInset)));

    if (textToShow.isNotEmpty())
    {
        g.setColour (textColour);
        g.setFont (
            g.getCurrentFont().withHeight ((float) height * textHeightFactor).withStyle (juce::Font::plain));
        g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}
