/*
 * Paints into in-memory ARGB images and compares the results pixel by pixel. A test draws a scene
 * through render, sometimes twice with one thing changed, then asks whether the two images match
 * or where they differ. The helpers keep no state of their own.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// Off-screen rendering and pixel helpers shared by the look tests.
namespace looktest
{
inline juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& paint,
                           juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), background);
    juce::Graphics g (image);
    paint (g);
    return image;
}

inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

// The smallest rectangle holding every pixel where the two images differ.
inline juce::Rectangle<int> differenceBounds (const juce::Image& a, const juce::Image& b)
{
    // Starts empty, so the first differing pixel replaces it and later ones widen it: differences
    // at (3, 4) and (7, 5) give x 3, y 4, width 5, height 2.
    juce::Rectangle<int> bounds;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                bounds =
                    bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({x, y, 1, 1});

    return bounds;
}

inline bool isGrey (juce::Colour c, int level)
{
    return c.getAlpha() == 255 && c.getRed() == level && c.getGreen() == level && c.getBlue() == level;
}
} // namespace looktest
