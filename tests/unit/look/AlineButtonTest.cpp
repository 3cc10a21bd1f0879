#include "look/AlineButton.h"
#include "LookTestImages.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
const juce::Colour windowGrey{234, 234, 234};
const juce::String textFont = "Liberation Sans";

// A button as the program sets it up.
struct ProgramButton
{
    explicit ProgramButton (int width, int height, const juce::String& text = {})
    {
        button.setColour (juce::TextButton::buttonColourId, windowGrey);
        button.setColour (juce::TextButton::buttonOnColourId, windowGrey);
        button.setFontStyle (juce::Font::bold);
        button.setFontName (textFont);
        button.setText (text);
        button.setBounds (0, 0, width, height);
    }

    juce::Image paint (bool down)
    {
        return looktest::render (button.getWidth(), button.getHeight(),
                                 [&] (juce::Graphics& g) { button.paintButton (g, false, down); });
    }

    AlineButton button{"OK"};
};

// The rectangle where the text changes the bare button's pixels.
juce::Rectangle<int> textInk (int width, int height, const juce::String& text, bool down = false)
{
    return looktest::differenceBounds (ProgramButton (width, height, text).paint (down),
                                       ProgramButton (width, height).paint (down));
}

juce::Colour at (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}
} // namespace

TEST (AlineButton, StartsWithItsNameAsTextConnectedOnAllEdgesAndItsOwnLook)
{
    AlineButton button ("Cancel");
    EXPECT_EQ (button.getButtonText(), "Cancel");
    EXPECT_EQ (button.getFontName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_EQ (button.getFontStyle(), juce::Font::plain);
    EXPECT_TRUE (button.isConnectedOnLeft() && button.isConnectedOnRight() && button.isConnectedOnTop() &&
                 button.isConnectedOnBottom());
    EXPECT_NE (dynamic_cast<BtnLookAndFeel*> (&button.getLookAndFeel()), nullptr);
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), juce::Colour (0, 0, 0));
    EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0, 0, 0));

    button.setText ("Close");
    EXPECT_EQ (button.getButtonText(), "Close");
    button.setText ("Close");
    EXPECT_EQ (button.getButtonText(), "Close");
}

TEST (AlineButton, DrawsTheBevelledBoxOfTheProgramsButton)
{
    ProgramButton b (100, 20);
    const auto up = b.paint (false);
    const auto down = b.paint (true);

    struct Probe
    {
        const char* where;
        int x, y;
        int upLevel, downLevel; // grey level, or -1: only "dark" (< 64) / -2: only "light" (> 191)
    };

    const Probe probes[] = {
        {"fill", 50, 10, 234, 234},
        {"fill near the left", 10, 10, 234, 234},
        {"left edge", 0, 10, 255, 0},
        {"top edge", 50, 0, 255, 0},
        {"right edge", 99, 10, 0, 255},
        {"bottom edge", 50, 19, 0, 255},
        {"top-left corner", 0, 0, 255, 0},
        {"bottom-right corner", 99, 19, 0, 255},
        // Where the two lines meet, the shadow line lies on top.
        {"top-right corner", 99, 0, -1, -2},
        {"bottom-left corner", 0, 19, -1, -2},
    };

    auto matches = [] (juce::Colour c, int level)
    {
        // Full coverage of a line's edge can fall a little short of opaque.
        if (level >= 0)
            return c.getAlpha() == 255 && std::abs (c.getRed() - level) <= 3 && c.getRed() == c.getGreen() &&
                   c.getGreen() == c.getBlue();

        const auto brightness = (c.getRed() + c.getGreen() + c.getBlue()) / 3;
        return c.getAlpha() == 255 && (level == -1 ? brightness < 64 : brightness > 191);
    };

    for (const auto& p : probes)
    {
        SCOPED_TRACE (p.where);
        EXPECT_TRUE (matches (at (up, p.x, p.y), p.upLevel)) << at (up, p.x, p.y).toDisplayString (true);
        EXPECT_TRUE (matches (at (down, p.x, p.y), p.downLevel))
            << at (down, p.x, p.y).toDisplayString (true);
    }

    // About 1.35 pixels of each 2.5-pixel line show inside the button: the
    // second column and row are part line, part fill.
    for (auto c : {at (up, 1, 10), at (up, 50, 1)})
        EXPECT_TRUE (c.getRed() > 234 && c.getRed() < 255) << c.toDisplayString (true);
    for (auto c : {at (up, 98, 10), at (up, 50, 18)})
        EXPECT_TRUE (c.getRed() > 0 && c.getRed() < 234) << c.toDisplayString (true);
    EXPECT_TRUE (looktest::isGrey (at (up, 2, 10), 234));
    EXPECT_TRUE (looktest::isGrey (at (up, 97, 10), 234));
}

TEST (AlineButton, TheFillFollowsTheToggleStateColourAndNothingElse)
{
    ProgramButton b (100, 20);
    const auto normal = b.paint (false);

    // Mouse-over, focus, disabled and a toggled button with equal colours
    // all look the same.
    const auto hovered =
        looktest::render (100, 20, [&] (juce::Graphics& g) { b.button.paintButton (g, true, false); });
    b.button.setToggleState (true, juce::dontSendNotification);
    b.button.setEnabled (false);
    const auto toggledDisabled = b.paint (false);
    EXPECT_TRUE (looktest::samePixels (normal, hovered));
    EXPECT_TRUE (looktest::samePixels (normal, toggledDisabled));

    b.button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (10, 200, 30));
    EXPECT_EQ (at (b.paint (false), 50, 10), juce::Colour (10, 200, 30));
    b.button.setToggleState (false, juce::dontSendNotification);
    EXPECT_TRUE (looktest::isGrey (at (b.paint (false), 50, 10), 234));
}

TEST (AlineButton, TextIsDarkGreyCentredInTheBoxAndMovesOnePixelWhilePressed)
{
    ProgramButton b (100, 20, "Start");
    const auto up = b.paint (false);
    const auto down = b.paint (true);

    const auto ink = textInk (100, 20, "Start");
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_NEAR (ink.getCentreX(), 50, 2);
    EXPECT_NEAR (ink.getCentreY(), 10, 2);

    // The text colour (16, 16, 16) blended into the grey fill: grey only,
    // and dark where a stroke covers a pixel.
    int darkest = 255;
    for (int y = ink.getY(); y < ink.getBottom(); ++y)
    {
        for (int x = ink.getX(); x < ink.getRight(); ++x)
        {
            const auto c = at (up, x, y);
            EXPECT_TRUE (c.getRed() == c.getGreen() && c.getGreen() == c.getBlue())
                << c.toDisplayString (true);
            darkest = std::min (darkest, (int) c.getRed());
        }
    }
    EXPECT_GE (darkest, 16);
    EXPECT_LE (darkest, 48);

    // Pressed, the same text one pixel right and down.
    EXPECT_EQ (textInk (100, 20, "Start", true), ink.translated (1, 1));
    for (int y = ink.getY(); y < ink.getBottom(); ++y)
        for (int x = ink.getX(); x < ink.getRight(); ++x)
            ASSERT_EQ (at (down, x + 1, y + 1), at (up, x, y)) << x << ", " << y;
}

TEST (AlineButton, TextHeightIsFourFifthsOfTheButtonHeightAtMostThirteen)
{
    // The width of the drawn text grows with its height: 8 for a button 10
    // high, 12 for 15, 13 for 20 and for anything higher.
    const auto widthAt = [] (int height) { return (double) textInk (100, height, "Cancel").getWidth(); };
    const auto w10 = widthAt (10), w15 = widthAt (15), w20 = widthAt (20), w30 = widthAt (30);

    ASSERT_GT (w20, 30.0);
    EXPECT_EQ (w30, w20);
    EXPECT_NEAR (w15 / w20, 12.0 / 13.0, 0.04);
    EXPECT_NEAR (w10 / w20, 8.0 / 13.0, 0.04);
}

TEST (AlineButton, TooLowButtonsDrawNoBoxOrNoText)
{
    // Box height = button height - 0.2, drawn only above the 2.5-pixel line.
    const auto flat = ProgramButton (100, 2).paint (false);
    EXPECT_TRUE (looktest::samePixels (flat, juce::Image (juce::Image::ARGB, 100, 2, true)));
    const auto three = ProgramButton (100, 3).paint (false);
    EXPECT_FALSE (looktest::samePixels (three, juce::Image (juce::Image::ARGB, 100, 3, true)));

    // The text box is height - 8 high: nothing at 8 pixels, something at 9.
    EXPECT_TRUE (looktest::samePixels (ProgramButton (100, 8, "OK").paint (false),
                                       ProgramButton (100, 8).paint (false)));
    EXPECT_FALSE (looktest::samePixels (ProgramButton (100, 9, "OK").paint (false),
                                        ProgramButton (100, 9).paint (false)));
}

TEST (AlineButton, AFreeEdgeKeepsItsWholeLineInsideAndTheCornersAreSquare)
{
    struct Case
    {
        const char* what;
        int connectedEdges;
        bool leftFree, rightFree, topFree, bottomFree;
    };

    const Case cases[] = {
        {"all connected", 15, false, false, false, false},
        {"none connected", 0, true, true, true, true},
        {"left connected", juce::Button::ConnectedOnLeft, false, true, true, true},
        {"top connected", juce::Button::ConnectedOnTop, true, true, false, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProgramButton b (100, 20);
        b.button.setConnectedEdges (c.connectedEdges);
        const auto image = b.paint (false);

        // Square where each line turns its corner: no arc cuts these off.
        EXPECT_TRUE (looktest::isGrey (at (image, 0, 0), 255));
        EXPECT_LE (at (image, 99, 19).getRed(), 3);
        EXPECT_GT (at (image, 99, 19).getAlpha(), 200);

        // The second pixel from a free edge is all line; from a connected
        // edge, where most of the line falls outside, part line, part fill.
        EXPECT_EQ (looktest::isGrey (at (image, 1, 10), 255), c.leftFree);
        EXPECT_EQ (looktest::isGrey (at (image, 50, 1), 255), c.topFree);
        EXPECT_EQ (at (image, 98, 10).getRed() <= 3, c.rightFree);
        EXPECT_EQ (at (image, 50, 18).getRed() <= 3, c.bottomFree);
        EXPECT_TRUE (looktest::isGrey (at (image, 50, 10), 234));
    }
}
