#include "look/BevelledBox.h"

namespace
{
const juce::Colour highlightColour{255, 255, 255};
const juce::Colour shadowColour{0, 0, 0};

constexpr float pi = juce::MathConstants<float>::pi;

// Angles are clockwise from 12 o'clock, as juce::Path's arcs are.
constexpr float angleRight = pi / 2.0f;
constexpr float angleDown = pi;
constexpr float angleLeft = 3.0f * pi / 2.0f;
constexpr float angleUp = 2.0f * pi;

// An arc in the d x d box at (left, top), joined to the current point.
void arc (juce::Path& path, float left, float top, float d, float fromRadians, float toRadians)
{
    path.addArc (left, top, d, d, fromRadians, toRadians, false);
}
} // namespace

void buildOutlinePath (juce::Path& path, float x, float y, float w, float h, float r, bool topLeftRounded,
                       bool topRightRounded, bool bottomLeftRounded, bool bottomRightRounded)
{
    const float d = 2.0f * r;

    if (topLeftRounded)
    {
        path.startNewSubPath (x, y + r);
        arc (path, x, y, d, angleLeft, angleUp);
    }
    else
    {
        path.startNewSubPath (x, y);
    }

    if (topRightRounded)
    {
        path.lineTo (x + w - r, y);
        arc (path, x + w - d, y, d, 0.0f, angleRight);
    }
    else
    {
        path.lineTo (x + w, y);
    }

    if (bottomRightRounded)
    {
        path.lineTo (x + w, y + h - r);
        arc (path, x + w - d, y + h - d, d, angleRight, angleDown);
    }
    else
    {
        path.lineTo (x + w, y + h);
    }

    if (bottomLeftRounded)
    {
        path.lineTo (x + r, y + h);
        arc (path, x, y + h - d, d, angleDown, angleLeft);
    }
    else
    {
        path.lineTo (x, y + h);
    }

    path.closeSubPath();
}

void buildUpperLeftPath (juce::Path& path, float x, float y, float w, float h, float r, bool topLeftRounded,
                         bool topRightRounded, bool bottomLeftRounded)
{
    const float d = 2.0f * r;

    if (bottomLeftRounded)
    {
        path.startNewSubPath (x + r, y + h);
        arc (path, x, y + h - d, d, angleDown, angleLeft);
    }
    else
    {
        path.startNewSubPath (x, y + h);
    }

    if (topLeftRounded)
    {
        path.lineTo (x, y + r);
        arc (path, x, y, d, angleLeft, angleUp);
    }
    else
    {
        path.lineTo (x, y);
    }

    path.lineTo (topRightRounded ? x + w - r : x + w, y);
}

void buildLowerRightPath (juce::Path& path, float x, float y, float w, float h, float r, bool topRightRounded,
                          bool bottomLeftRounded, bool bottomRightRounded)
{
    const float d = 2.0f * r;

    if (topRightRounded)
    {
        path.startNewSubPath (x + w - r, y);
        arc (path, x + w - d, y, d, 0.0f, angleRight);
    }
    else
    {
        path.startNewSubPath (x + w, y);
    }

    if (bottomRightRounded)
    {
        path.lineTo (x + w, y + h - r);
        arc (path, x + w - d, y + h - d, d, angleRight, angleDown);
    }
    else
    {
        path.lineTo (x + w, y + h);
    }

    path.lineTo (bottomLeftRounded ? x + r : x, y + h);
}

void drawBevelledBox (juce::Graphics& g, float x, float y, float width, float height,
                      const juce::Colour& fillColour, float lineWidth, float cornerSize, bool flatOnLeft,
                      bool flatOnRight, bool flatOnTop, bool flatOnBottom, bool pressed)
{
    if (lineWidth >= width || lineWidth >= height)
        return;

    const float r = cornerSize >= 0.0f ? cornerSize : juce::jmin (width / 2.0f, height / 2.0f);

    const bool topLeft = !(flatOnLeft || flatOnTop);
    const bool topRight = !(flatOnRight || flatOnTop);
    const bool bottomLeft = !(flatOnLeft || flatOnBottom);
    const bool bottomRight = !(flatOnRight || flatOnBottom);

    juce::Path outline;
    buildOutlinePath (outline, x, y, width, height, r, topLeft, topRight, bottomLeft, bottomRight);
    g.setColour (fillColour);
    g.fillPath (outline);

    const juce::PathStrokeType stroke (lineWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    // The shadow goes second, so it lies on top where the two lines meet.
    juce::Path upperLeft;
    buildUpperLeftPath (upperLeft, x, y, width, height, r, topLeft, topRight, bottomLeft);
    g.setColour (pressed ? shadowColour : highlightColour);
    g.strokePath (upperLeft, stroke);

    juce::Path lowerRight;
    buildLowerRightPath (lowerRight, x, y, width, height, r, topRight, bottomLeft, bottomRight);
    g.setColour (pressed ? highlightColour : shadowColour);
    g.strokePath (lowerRight, stroke);
}
