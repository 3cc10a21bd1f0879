/*
 * Draws a bevelled box into small images and checks single pixels, which pins down its edges, its
 * corners and the order in which the two edge lines are drawn. A shared helper paints the box
 * raised or pressed at whole-pixel positions, so the first test can compare exact colours without
 * blending. The second test varies the box size against the line thickness to find where drawing
 * stops.
 */
#include "look/BevelledBox.h"
#include "LookTestImages.h"

#include <gtest/gtest.h>

namespace
{
// Three unequal channels, so a fill with swapped or levelled channels would not match.
const juce::Colour fill{120, 130, 140};

// A 40 x 20 box at (2, 2) with 2-pixel lines: each line covers one pixel
// row or column on either side of the box's edge.
juce::Image drawBox (bool pressed)
{
    // The lines reach one pixel beyond the box, over columns 1 to 42 and rows 1 to 22, so this
    // size leaves a one-pixel empty margin all round.
    return looktest::render (44, 24,
                             [&] (juce::Graphics& g)
                             { drawBevelledBox (g, 2.0f, 2.0f, 40.0f, 20.0f, fill, 2.0f, pressed); });
}
} // namespace

TEST (BevelledBox, FillsTheBoxAndLightsItFromTheTopLeftOrWhilePressedFromTheBottomRight)
{
    const auto white = juce::Colours::white, black = juce::Colours::black;

    struct Probe
    {
        const char* where;
        int x, y;
        juce::Colour up, down;
    };

    const Probe probes[] = {
        {"inside", 22, 12, fill, fill},
        {"just inside the left line", 3, 12, fill, fill},
        {"just inside the bottom line", 22, 20, fill, fill},
        {"left edge, outer half", 1, 12, white, black},
        {"left edge, inner half", 2, 12, white, black},
        {"top edge", 22, 1, white, black},
        {"right edge", 42, 12, black, white},
        {"bottom edge", 22, 22, black, white},
        {"top-left corner", 2, 2, white, black},
        {"bottom-right corner", 41, 21, black, white},
        // Where the two lines meet, the one drawn second lies on top.
        {"top-right corner", 41, 2, black, white},
        {"bottom-left corner", 2, 21, black, white},
    };

    const auto up = drawBox (false);
    const auto down = drawBox (true);

    for (const auto& p : probes)
    {
        SCOPED_TRACE (p.where);
        EXPECT_EQ (up.getPixelAt (p.x, p.y), p.up) << up.getPixelAt (p.x, p.y).toDisplayString (true);
        EXPECT_EQ (down.getPixelAt (p.x, p.y), p.down) << down.getPixelAt (p.x, p.y).toDisplayString (true);
    }

    // Nothing outside the lines.
    EXPECT_EQ (looktest::differenceBounds (up, juce::Image (juce::Image::ARGB, 44, 24, true)),
               juce::Rectangle<int> (1, 1, 42, 22));
}

TEST (BevelledBox, DrawsNothingWhenTheLineIsNotThinnerThanTheBox)
{
    // One side equal to the 2.5 line is enough to stop the drawing: first the width, then the
    // height, then both sides below it.
    for (auto size : {juce::Point<float> (2.5f, 10.0f), juce::Point<float> (10.0f, 2.5f),
                      juce::Point<float> (2.0f, 2.0f)})
    {
        juce::Image image (juce::Image::ARGB, 12, 12, true);
        {
            // The context ends with this block, so drawing is finished before the pixels are read.
            juce::Graphics g (image);
            drawBevelledBox (g, 1.0f, 1.0f, size.x, size.y, juce::Colours::grey, 2.5f, false);
        }

        for (int py = 0; py < 12; ++py)
            for (int px = 0; px < 12; ++px)
                ASSERT_EQ (image.getPixelAt (px, py).getAlpha(), 0) << size.toString();
    }

    // Just thinner than the box: drawn.
    const auto thin = looktest::render (
        12, 12, [] (juce::Graphics& g) { drawBevelledBox (g, 1.0f, 1.0f, 2.6f, 10.0f, fill, 2.5f, false); });
    EXPECT_FALSE (looktest::samePixels (thin, juce::Image (juce::Image::ARGB, 12, 12, true)));
}
