#include "look/BevelledBox.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Element
{
    juce::Path::Iterator::PathElementType type;
    juce::Point<float> end;
};

std::vector<Element> elementsOf (const juce::Path& path)
{
    std::vector<Element> result;
    juce::Path::Iterator it (path);

    while (it.next())
    {
        juce::Point<float> end;

        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
            case juce::Path::Iterator::lineTo:
                end = {it.x1, it.y1};
                break;
            case juce::Path::Iterator::quadraticTo:
                end = {it.x2, it.y2};
                break;
            case juce::Path::Iterator::cubicTo:
                end = {it.x3, it.y3};
                break;
            case juce::Path::Iterator::closePath:
                break;
        }

        result.push_back ({it.elementType, end});
    }

    return result;
}

void expectNear (juce::Point<float> actual, juce::Point<float> expected)
{
    EXPECT_NEAR (actual.x, expected.x, 1.0e-3f);
    EXPECT_NEAR (actual.y, expected.y, 1.0e-3f);
}
} // namespace

TEST (BevelledBoxPaths, SquareCornersGiveTheBoxOutlineAndTwoThreePointLines)
{
    juce::Path outline, upperLeft, lowerRight;
    buildOutlinePath (outline, 0.1f, 0.1f, 99.8f, 19.8f, 9.9f, false, false, false, false);
    buildUpperLeftPath (upperLeft, 0.1f, 0.1f, 99.8f, 19.8f, 9.9f, false, false, false);
    buildLowerRightPath (lowerRight, 0.1f, 0.1f, 99.8f, 19.8f, 9.9f, false, false, false);

    const auto o = elementsOf (outline);
    ASSERT_EQ (o.size(), 5u);
    expectNear (o[0].end, {0.1f, 0.1f});
    expectNear (o[1].end, {99.9f, 0.1f});
    expectNear (o[2].end, {99.9f, 19.9f});
    expectNear (o[3].end, {0.1f, 19.9f});
    EXPECT_EQ (o[4].type, juce::Path::Iterator::closePath);

    // The highlight runs up the left edge and along the top; the shadow
    // down the right edge and along the bottom. Neither is closed.
    const auto ul = elementsOf (upperLeft);
    ASSERT_EQ (ul.size(), 3u);
    expectNear (ul[0].end, {0.1f, 19.9f});
    expectNear (ul[1].end, {0.1f, 0.1f});
    expectNear (ul[2].end, {99.9f, 0.1f});

    const auto lr = elementsOf (lowerRight);
    ASSERT_EQ (lr.size(), 3u);
    expectNear (lr[0].end, {99.9f, 0.1f});
    expectNear (lr[1].end, {99.9f, 19.9f});
    expectNear (lr[2].end, {0.1f, 19.9f});
}

TEST (BevelledBoxPaths, RoundedCornersAreArcsInsideTheBox)
{
    // The 100 x 20 button with no connected edge: radius 8.75.
    const float x = 1.25f, y = 1.25f, w = 97.5f, h = 17.5f, r = 8.75f;

    juce::Path outline;
    buildOutlinePath (outline, x, y, w, h, r, true, true, true, true);
    const auto bounds = outline.getBounds();
    EXPECT_NEAR (bounds.getX(), x, 1.0e-3f);
    EXPECT_NEAR (bounds.getY(), y, 1.0e-3f);
    EXPECT_NEAR (bounds.getRight(), x + w, 1.0e-3f);
    EXPECT_NEAR (bounds.getBottom(), y + h, 1.0e-3f);
    EXPECT_TRUE (outline.contains (50.0f, 10.0f));
    EXPECT_TRUE (outline.contains (x + 0.5f, y + h / 2.0f));
    EXPECT_FALSE (outline.contains (x + 0.5f, y + 0.5f)); // cut off by the top-left arc
    EXPECT_FALSE (outline.contains (x + w - 0.5f, y + h - 0.5f));

    juce::Path upperLeft;
    buildUpperLeftPath (upperLeft, x, y, w, h, r, true, true, true);
    const auto ul = elementsOf (upperLeft);
    ASSERT_GE (ul.size(), 3u);
    expectNear (ul.front().end, {x + r, y + h}); // from the bottom of the bottom-left arc
    expectNear (ul.back().end, {x + w - r, y});  // to where the top-right arc begins

    juce::Path lowerRight;
    buildLowerRightPath (lowerRight, x, y, w, h, r, true, true, true);
    const auto lr = elementsOf (lowerRight);
    ASSERT_GE (lr.size(), 3u);
    expectNear (lr.front().end, {x + w - r, y});
    expectNear (lr.back().end, {x + r, y + h});

    for (const auto& e : lr)
        EXPECT_NE (e.type, juce::Path::Iterator::closePath);
}

TEST (BevelledBoxPaths, AppendToWhatThePathHolds)
{
    juce::Path path;
    path.addRectangle (200.0f, 200.0f, 5.0f, 5.0f);
    const auto before = elementsOf (path).size();
    buildOutlinePath (path, 0.0f, 0.0f, 10.0f, 10.0f, 2.0f, false, false, false, false);
    EXPECT_EQ (elementsOf (path).size(), before + 5);
}

TEST (BevelledBox, DrawsNothingWhenTheLineIsNotThinnerThanTheBox)
{
    for (auto size : {juce::Point<float> (2.5f, 10.0f), juce::Point<float> (10.0f, 2.5f),
                      juce::Point<float> (2.0f, 2.0f)})
    {
        juce::Image image (juce::Image::ARGB, 12, 12, true);
        {
            juce::Graphics g (image);
            drawBevelledBox (g, 1.0f, 1.0f, size.x, size.y, juce::Colours::grey, 2.5f, -1.0f, false, false,
                             false, false, false);
        }

        for (int py = 0; py < 12; ++py)
            for (int px = 0; px < 12; ++px)
                ASSERT_EQ (image.getPixelAt (px, py).getAlpha(), 0) << size.toString();
    }
}
