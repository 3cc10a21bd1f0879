#include "look/BtnLookAndFeel.h"

#include "look/BevelledBox.h"

namespace
{
constexpr float bevelLineWidth = 2.5f;
// Half the line width keeps a free edge's line inside the button; a
// connected edge lets most of its line fall outside, where it is clipped.
constexpr float freeEdgeInset = 1.25f;
constexpr float connectedEdgeInset = 0.1f;
} // namespace

void BtnLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                           const juce::Colour& backgroundColour, bool,
                                           bool shouldDrawButtonAsDown)
{
    const bool left = button.isConnectedOnLeft();
    const bool right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop();
    const bool bottom = button.isConnectedOnBottom();

    const float leftInset = left ? connectedEdgeInset : freeEdgeInset;
    const float rightInset = right ? connectedEdgeInset : freeEdgeInset;
    const float topInset = top ? connectedEdgeInset : freeEdgeInset;
    const float bottomInset = bottom ? connectedEdgeInset : freeEdgeInset;

    drawBevelledBox (g, leftInset, topInset, (float) button.getWidth() - leftInset - rightInset,
                     (float) button.getHeight() - topInset - bottomInset, backgroundColour, bevelLineWidth,
                     shouldDrawButtonAsDown);
}
