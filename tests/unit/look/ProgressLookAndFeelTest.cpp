#include "look/ProgressLookAndFeel.h"
#include "LookTestImages.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour trough{8, 8, 8};

// A progress bar as the program sets it up.
struct ProgramBar
{
    explicit ProgramBar (double initialValue, int width = 360, int height = 20) : value (initialValue)
    {
        bar.setLookAndFeel (&look);
        bar.setColour (juce::ProgressBar::foregroundColourId, juce::Colour (61, 61, 61));
        bar.setColour (juce::ProgressBar::backgroundColourId, trough);
        bar.setBounds (0, 0, width, height);
    }

    ~ProgramBar() { bar.setLookAndFeel (nullptr); }

    // What the bar itself paints for its value.
    juce::Image paint()
    {
        return looktest::render (bar.getWidth(), bar.getHeight(),
                                 [&] (juce::Graphics& g) { bar.paintEntireComponent (g, false); });
    }

    // The look's drawing for any value and text.
    juce::Image draw (double progress, const juce::String& text)
    {
        return looktest::render (
            bar.getWidth(), bar.getHeight(),
            [&] (juce::Graphics& g)
            { look.drawProgressBar (g, bar, bar.getWidth(), bar.getHeight(), progress, text); });
    }

    ProgressLookAndFeel look;
    double value;
    juce::ProgressBar bar{value};
};

int level (const juce::Image& image, int x, int y)
{
    const auto c = image.getPixelAt (x, y);
    EXPECT_EQ (c.getAlpha(), 255);
    EXPECT_TRUE (c.getRed() == c.getGreen() && c.getGreen() == c.getBlue()) << c.toDisplayString (true);
    return c.getRed();
}

bool allTrough (const juce::Image& image, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y) != trough)
                return false;

    return true;
}

// The gradient's level on row y of a fully covered column.
int gradientAt (const juce::Image& image, int y)
{
    return level (image, 3, y);
}
} // namespace

TEST (ProgressLookAndFeel, HalfwayOnTheProgramsBar)
{
    ProgramBar b (0.5);
    const auto image = b.paint();

    // Trough all round the fill.
    EXPECT_TRUE (allTrough (image, {0, 0, 360, 2}));
    EXPECT_TRUE (allTrough (image, {0, 18, 360, 2}));
    EXPECT_TRUE (allTrough (image, {0, 0, 2, 20}));
    EXPECT_TRUE (allTrough (image, {220, 0, 140, 20}));

    // The fill covers x 2 .. 180: its rows above and below the text show
    // the exact edge.
    for (int y : {2, 3, 17})
    {
        EXPECT_EQ (level (image, 179, y), gradientAt (image, y)) << y;
        EXPECT_EQ (image.getPixelAt (180, y), trough) << y;
    }

    // The gradient runs from 167 at y 2 through 100 at y 9 to 108 at y 16
    // and keeps 108 below; JUCE samples each row at its centre.
    for (int y = 2; y < 18; ++y)
    {
        const auto t = juce::jlimit (0.0, 1.0, (y + 0.5 - 2.0) / 14.0);
        const auto expected =
            t < 0.5 ? 167.0 + (100.0 - 167.0) * t / 0.5 : 100.0 + (108.0 - 100.0) * (t - 0.5) / 0.5;
        EXPECT_NEAR (gradientAt (image, y), expected, 2.5) << y;
    }

    EXPECT_EQ (gradientAt (image, 9), 100);
    EXPECT_EQ (gradientAt (image, 16), 108);
    EXPECT_EQ (gradientAt (image, 17), 108);

    for (int x = 2; x < 140; ++x)
        for (int y = 2; y < 18; ++y)
            ASSERT_EQ (level (image, x, y), gradientAt (image, y)) << x << ", " << y;
}

TEST (ProgressLookAndFeel, PercentageIsWhiteSixteenPixelTextCentredOverTheBar)
{
    ProgramBar b (0.5);
    const auto image = b.paint();
    const auto noText = b.draw (0.5, {});

    const auto ink = looktest::differenceBounds (image, noText);
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_NEAR (ink.getCentreX(), 180, 2);
    EXPECT_NEAR (ink.getCentreY(), 10, 2);

    bool sawWhite = false;
    for (int y = ink.getY(); y < ink.getBottom(); ++y)
        for (int x = ink.getX(); x < ink.getRight(); ++x)
            sawWhite = sawWhite || image.getPixelAt (x, y) == juce::Colours::white;
    EXPECT_TRUE (sawWhite);

    // Exactly "50%" in the plain default sans-serif, 0.8 x 20 pixels high.
    auto expected = noText;
    {
        juce::Graphics g (expected);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (16.0f));
        g.drawText ("50%", 0, 0, 360, 20, juce::Justification::centred, false);
    }
    EXPECT_TRUE (looktest::samePixels (image, expected));

    // A bar twice as high has text twice as high.
    ProgramBar tall (0.5, 360, 40);
    const auto tallInk = looktest::differenceBounds (tall.paint(), tall.draw (0.5, {}));
    EXPECT_NEAR ((double) tallInk.getHeight() / ink.getHeight(), 2.0, 0.25);
}

TEST (ProgressLookAndFeel, EndsAndValuesOutsideTheRange)
{
    ProgramBar b (0.0);

    struct Case
    {
        const char* what;
        double progress;
        const char* text;
        int fillEnd; // first column not filled
    };

    // The bar supplies no percentage outside 0 .. 1.
    const Case cases[] = {
        {"0", 0.0, "0%", 2}, {"1", 1.0, "100%", 358}, {"-1", -1.0, "", 2}, {"1.5", 1.5, "", 358}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto image = b.draw (c.progress, c.text);
        const auto noText = b.draw (c.progress, {});

        for (int y : {2, 9, 17})
        {
            if (c.fillEnd > 2)
            {
                EXPECT_EQ (level (noText, c.fillEnd - 1, y), gradientAt (noText, y));
            }
            EXPECT_EQ (noText.getPixelAt (c.fillEnd, y), trough);
        }

        EXPECT_TRUE (allTrough (noText, {c.fillEnd, 0, 360 - c.fillEnd, 20}));
        EXPECT_EQ (looktest::samePixels (image, noText), juce::String (c.text).isEmpty());
    }

    // Progress 0 shows only the trough and the text.
    const auto zero = b.paint();
    const auto ink = looktest::differenceBounds (zero, b.draw (0.0, {}));
    EXPECT_TRUE (allTrough (zero, {0, 0, ink.getX(), 20}));
    EXPECT_TRUE (allTrough (zero, {ink.getRight(), 0, 360 - ink.getRight(), 20}));
}

TEST (ProgressLookAndFeel, TheFillEdgeIsFractionalAndAntiAliased)
{
    // 0.333 x 356 = 118.548: the fill ends at x 120.548.
    ProgramBar b (0.333);
    const auto image = b.draw (0.333, {});

    for (int y = 2; y < 18; ++y)
    {
        const int full = gradientAt (image, y);
        EXPECT_EQ (level (image, 119, y), full);
        EXPECT_NEAR (level (image, 120, y), 8 + 0.548 * (full - 8), 3.0) << y;
        EXPECT_EQ (image.getPixelAt (121, y), trough);
    }
}

TEST (ProgressLookAndFeel, TheForegroundColourIsNotUsed)
{
    ProgramBar b (0.5);
    const auto before = b.paint();
    b.bar.setColour (juce::ProgressBar::foregroundColourId, juce::Colours::red);
    EXPECT_TRUE (looktest::samePixels (before, b.paint()));

    b.bar.setColour (juce::ProgressBar::backgroundColourId, juce::Colours::blue);
    EXPECT_EQ (b.paint().getPixelAt (0, 0), juce::Colours::blue);
}
