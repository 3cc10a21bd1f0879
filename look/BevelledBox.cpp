/*
 * Paints a box in three layers: a closed, filled rectangle, then two open strokes of two sides
 * each, which meet at the top right and bottom left corners. Pressing only swaps the colours of
 * the strokes, so the geometry and the drawing order stay the same.
 */
#include "look/BevelledBox.h"

#include <initializer_list>

namespace
{
const juce::Colour highlightColour{255, 255, 255};
const juce::Colour shadowColour{0, 0, 0};

// Straight lines through the points, in order.
juce::Path pathThrough (std::initializer_list<juce::Point<float>> points, bool closed)
{
    juce::Path path;
    // The list must hold at least one point, since the first is read unchecked.
    path.startNewSubPath (*points.begin());

    for (auto p = points.begin() + 1; p != points.end(); ++p)
        path.lineTo (*p);

    if (closed)
        path.closeSubPath();

    return path;
}
} // namespace

void drawBevelledBox (juce::Graphics& g, float x, float y, float width, float height,
                      const juce::Colour& fillColour, float lineWidth, bool pressed)
{
    if (lineWidth >= width || lineWidth >= height)
        return;

    const juce::Point<float> topLeft (x, y), topRight (x + width, y);
    const juce::Point<float> bottomLeft (x, y + height), bottomRight (x + width, y + height);

    g.setColour (fillColour);
    g.fillPath (pathThrough ({topLeft, topRight, bottomRight, bottomLeft}, true));

    const juce::PathStrokeType stroke (lineWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    // The shadow goes second, so it lies on top where the two lines meet.
    g.setColour (pressed ? shadowColour : highlightColour);
    // Left open, or the stroke would also run along the diagonal from the top right back to the
    // bottom left.
    g.strokePath (pathThrough ({bottomLeft, topLeft, topRight}, false), stroke);

    g.setColour (pressed ? highlightColour : shadowColour);
    g.strokePath (pathThrough ({topRight, bottomRight, bottomLeft}, false), stroke);
}
