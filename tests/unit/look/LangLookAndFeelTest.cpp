#include "look/LangLookAndFeel.h"
#include "LookTestImages.h"
#include "platform/Fonts.h"
#include "resources/TxtLoader.h"

#include <gtest/gtest.h>

namespace
{
constexpr int itemWidth = 200;
constexpr int itemHeight = 20;
// A zero-based index into the languages of TxtLoader; as a combo box id the same language is one
// higher, 12.
constexpr int japanese = 11;

struct LanguageList : public ::testing::Test
{
    // Without this save and the restore in TearDown, a fallback set by one test would still be in
    // force in the next and could change which glyphs it draws.
    void SetUp() override { previousFallback = juce::Font::getFallbackFontName(); }
    void TearDown() override { juce::Font::setFallbackFontName (previousFallback); }

    // What the controller does for the current language of each screen.
    static void setCurrentLanguageFont (int languageIndex)
    {
        juce::Font::setFallbackFontName (
            platform::typefaceFor (texts().getFontName (languageIndex), languageIndex));
    }

    static TxtLoader& texts() { return *TxtLoader::getInstance(); }

    // One item of the list, on the popup's white background.
    juce::Image drawItem (const juce::String& text, bool highlighted = false, bool active = true,
                          bool ticked = false, int height = itemHeight)
    {
        return looktest::render (
            itemWidth, height,
            [&] (juce::Graphics& g)
            {
                look.drawPopupMenuItem (g, {0, 0, itemWidth, height}, false, active, highlighted, ticked,
                                        false, text, {}, nullptr, nullptr);
            },
            juce::Colours::white);
    }

    // The name as the list should draw it: black, fitted into the text box
    // beside the 25-pixel left border, in the given typeface.
    static juce::Image expectedItem (const juce::String& text, const juce::String& typeface,
                                     float fontHeight = (float) itemHeight / 1.3f, int height = itemHeight)
    {
        // The reference goes through drawFittedText without touching the look under test, so both
        // sides agree only if font, colour and text box agree.
        return looktest::render (
            itemWidth, height,
            [&] (juce::Graphics& g)
            {
                // Only the typeface and style of the 17-high font survive, since withHeight
                // replaces the size; the default for a 20-high item is 20 / 1.3, about 15.4.
                auto font = juce::Font (17.0f).withHeight (fontHeight);
                font.setTypefaceName (typeface);
                g.setFont (font);
                g.setColour (juce::Colours::black);
                // The border grows with the item: 25 pixels for a height of 20, leaving 200 - 25 -
                // 4 = 171 for the text, and 37 for a height of 30, by integer division.
                const int left = (height * 5) / 4;
                // One line at most, which may be squeezed to 70 percent of its width before it is
                // shortened.
                g.drawFittedText (text, left, 0, itemWidth - left - 4, height,
                                  juce::Justification::centredLeft, 1, 0.7f);
            },
            juce::Colours::white);
    }

    // Every character drawn as a real glyph, not as the face's missing-glyph
    // shape: each one differs from the drawing of a character no font has.
    static void expectRealGlyphs (const juce::String& text, const juce::String& typeface)
    {
        auto glyphImage = [&] (juce::juce_wchar c)
        { return expectedItem (juce::String::charToString (c), typeface); };

        // U+FFFF is a noncharacter in Unicode, so its drawing stands for the missing-glyph shape
        // of this typeface.
        const auto missing = glyphImage (0xffff);

        for (auto p = text.getCharPointer(); !p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            EXPECT_FALSE (looktest::samePixels (glyphImage (c), missing)) << "character " << (int) c;
        }
    }

    static bool hasInk (const juce::Image& image)
    {
        // One dark pixel is enough. This suits black text on white only; on a dark highlight the
        // background itself would count.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getBrightness() < 0.5f)
                    return true;

        return false;
    }

    LangLookAndFeel look;
    juce::String previousFallback;
};
} // namespace

TEST_F (LanguageList, EachNameIsDrawnWithItsOwnScriptWhateverTheCurrentLanguage)
{
    const auto popupTypeface = juce::Font (17.0f).getTypefaceName();

    for (int current : {0, japanese})
    {
        setCurrentLanguageFont (current);
        const auto currentFallback = juce::Font::getFallbackFontName();
        SCOPED_TRACE (("current language " + texts().getLanguageName (current)).toStdString());

        for (int i = 0; i < TxtLoader::numLanguages; ++i)
        {
            const auto& name = texts().getLanguageName (i);
            SCOPED_TRACE (name.toStdString());

            // Latin and Cyrillic names in the popup font, Chinese, Korean and
            // Japanese names in their language's font.
            const auto typeface = i < 8 ? popupTypeface : platform::typefaceFor (texts().getFontName (i), i);

            const auto image = drawItem (name);
            EXPECT_TRUE (hasInk (image));
            EXPECT_TRUE (looktest::samePixels (
                image, expectedItem (name, typeface,
                                     (float) itemHeight / 1.3f *
                                         (i < 8 ? 1.0f : platform::heightScaleFor (typeface)))));
            expectRealGlyphs (name, typeface);

            // The controller's fallback font is in force again after each item.
            EXPECT_EQ (juce::Font::getFallbackFontName(), currentFallback);
        }
    }
}

TEST_F (LanguageList, WithoutTheLanguagesFontTheCjkNamesWouldShowMissingGlyphs)
{
    const juce::Font popupFont (15.0f);

    EXPECT_TRUE (LangLookAndFeel::fontHasGlyphsFor (popupFont, texts().getLanguageName (6)));
    // The literal is split because a hex escape takes in as many hex digits as follow, and the "a"
    // of "ais" would be read as part of it.
    EXPECT_TRUE (LangLookAndFeel::fontHasGlyphsFor (popupFont, "English  Fran\xc3\xa7"
                                                               "ais"));

    for (int i = 8; i < TxtLoader::numLanguages; ++i)
    {
        const auto& name = texts().getLanguageName (i);
        EXPECT_FALSE (LangLookAndFeel::fontHasGlyphsFor (popupFont, name)) << name;
        // The glyph test above only predicts the problem; this shows that the look really draws
        // something other than the popup font would.
        EXPECT_FALSE (
            looktest::samePixels (drawItem (name), expectedItem (name, popupFont.getTypefaceName())));
    }
}

TEST_F (LanguageList, OtherTextsKeepThePopupFontAndTheFallback)
{
    // A fallback other than the one for index 0 makes it visible if drawing an item resets the
    // name instead of leaving it alone.
    setCurrentLanguageFont (japanese);
    const auto fallback = juce::Font::getFallbackFontName();
    const auto popupTypeface = juce::Font (17.0f).getTypefaceName();

    // Not a language name (case matters), so no language font is chosen.
    for (const juce::String text : {"english", "Deutsch ", "Something"})
    {
        EXPECT_TRUE (looktest::samePixels (drawItem (text), expectedItem (text, popupTypeface)));
        EXPECT_EQ (juce::Font::getFallbackFontName(), fallback);
    }

    // A separator does not touch the fallback either, and draws only its
    // two lines around half the height.
    const auto separator =
        looktest::render (itemWidth, itemHeight,
                          [&] (juce::Graphics& g)
                          {
                              look.drawPopupMenuItem (g, {0, 0, itemWidth, itemHeight}, true, true, false,
                                                      false, false, {}, {}, nullptr, nullptr);
                          });
    EXPECT_EQ (juce::Font::getFallbackFontName(), fallback);
    const auto lines =
        looktest::differenceBounds (separator, juce::Image (juce::Image::ARGB, itemWidth, itemHeight, true));
    // The bottom and right of a rectangle are exclusive, so the lines may use rows 8 to 11 and
    // must stay 4 pixels clear of both sides.
    EXPECT_GE (lines.getY(), 8);
    EXPECT_LE (lines.getBottom(), 12);
    EXPECT_GE (lines.getX(), 4);
    EXPECT_LE (lines.getRight(), itemWidth - 4);
}

TEST_F (LanguageList, TheHighlightedItemIsWhiteOnNavyInsetByOnePixel)
{
    setCurrentLanguageFont (0);
    const auto image = drawItem ("English", true);
    const juce::Colour navy (0, 0, 64);

    for (int x = 0; x < itemWidth; ++x)
    {
        EXPECT_EQ (image.getPixelAt (x, 0), juce::Colours::white);
        EXPECT_EQ (image.getPixelAt (x, itemHeight - 1), juce::Colours::white);
    }

    for (int y = 0; y < itemHeight; ++y)
    {
        EXPECT_EQ (image.getPixelAt (0, y), juce::Colours::white);
        EXPECT_EQ (image.getPixelAt (itemWidth - 1, y), juce::Colours::white);
    }

    // Opposite corners of the highlight: with the white frame checked above, it spans columns 1 to
    // 198 and rows 1 to 18.
    EXPECT_EQ (image.getPixelAt (1, 1), navy);
    EXPECT_EQ (image.getPixelAt (itemWidth - 2, itemHeight - 2), navy);
    EXPECT_EQ (image.getPixelAt (150, 10), navy);

    // The text: only navy, white and their blends; some pure white.
    bool sawWhite = false;

    for (int y = 1; y < itemHeight - 1; ++y)
    {
        for (int x = 1; x < itemWidth - 1; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            EXPECT_EQ (c.getRed(), c.getGreen());
            // Blending white over navy by a share a gives red 255a and blue 64 + 191a, so blue
            // stays at or above red: at one half, about 128 against 160.
            EXPECT_GE (c.getBlue(), c.getRed());
            sawWhite = sawWhite || c == juce::Colours::white;
        }
    }

    EXPECT_TRUE (sawWhite);
}

TEST_F (LanguageList, AnInactiveItemIsDrawnAtThirtyPercent)
{
    setCurrentLanguageFont (0);
    const auto active = drawItem ("English");
    const auto inactive = drawItem ("English", false, false);

    bool sawText = false;

    for (int y = 0; y < itemHeight; ++y)
    {
        for (int x = 0; x < itemWidth; ++x)
        {
            // Black text on white turns red directly into coverage: 255 is no text, 0 is a fully
            // covered pixel.
            const auto coverage = (255 - active.getPixelAt (x, y).getRed()) / 255.0;
            // Guards against an empty pass, since two blank items would satisfy the comparison
            // below everywhere.
            sawText = sawText || coverage > 0.9;
            // A fully covered pixel should come out at 255 * 0.7 = 178.5, and an uncovered one
            // stays 255; the tolerance takes up rounding.
            EXPECT_NEAR (inactive.getPixelAt (x, y).getRed(), 255.0 * (1.0 - 0.3 * coverage), 2.0);
        }
    }

    EXPECT_TRUE (sawText);
}

TEST_F (LanguageList, ThePopupFontIsReducedOnlyForLowItems)
{
    setCurrentLanguageFont (0);
    const auto popupTypeface = juce::Font (17.0f).getTypefaceName();

    struct Case
    {
        int height;
        float fontHeight;
    };

    // The limit lies at 17 * 1.3 = 22.1: a height of 22 gives about 16.9 and reduces the font,
    // while 23 would give about 17.7 and so keeps 17.
    for (auto c : {Case{20, 20.0f / 1.3f}, Case{22, 22.0f / 1.3f}, Case{23, 17.0f}, Case{30, 17.0f}})
    {
        SCOPED_TRACE (c.height);
        const auto image = drawItem ("Nederlands", false, true, false, c.height);
        EXPECT_TRUE (
            looktest::samePixels (image, expectedItem ("Nederlands", popupTypeface, c.fontHeight, c.height)));
    }
}

TEST_F (LanguageList, TheSelectedLanguageIsTickedInTheLeftBorder)
{
    setCurrentLanguageFont (0);
    const auto plain = drawItem ("English");
    const auto ticked = drawItem ("English", false, true, true);

    // The two items differ only in the tick flag, so the changed area is the tick itself and also
    // proves that the text did not move.
    const auto tick = looktest::differenceBounds (plain, ticked);
    ASSERT_FALSE (tick.isEmpty());
    EXPECT_GE (tick.getX(), 2);
    EXPECT_LE (tick.getRight(), 23);
    EXPECT_NEAR (tick.getCentreY(), 10, 2);
}

TEST_F (LanguageList, UsesTheClassicPopupColours)
{
    EXPECT_EQ (look.findColour (juce::PopupMenu::textColourId), juce::Colours::black);
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedTextColourId), juce::Colours::white);
    EXPECT_EQ (look.findColour (juce::PopupMenu::backgroundColourId), juce::Colours::white);
}

TEST_F (LanguageList, TheClosedBoxShowsTheSelectedNameInItsOwnScript)
{
    setCurrentLanguageFont (0);

    // The language box as the controller fills it.
    juce::ComboBox box ("langs");
    box.setLookAndFeel (&look);
    box.setBounds (0, 0, 366, 20);

    // Ids start at 1 because a combo box uses 0 for "nothing selected".
    for (int i = 0; i < TxtLoader::numLanguages; ++i)
        box.addItem (texts().getLanguageName (i), i + 1);

    // The combo box gets its text label from the look and holds it as a child, so it is looked up
    // after the look has been set.
    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);

    auto render = [&box] {
        return looktest::render (366, 20,
                                 [&box] (juce::Graphics& g) { box.paintEntireComponent (g, false); });
    };

    for (int i = 0; i < TxtLoader::numLanguages; ++i)
    {
        const auto& name = texts().getLanguageName (i);
        SCOPED_TRACE (name.toStdString());
        box.setSelectedId (i + 1, juce::dontSendNotification);
        // Resizing makes the box ask its look to place the label again, which is where the label's
        // font is brought in line with the newly selected name.
        box.resized();

        const auto expected =
            i < 8 ? juce::Font (15.0f).getTypefaceName() : platform::typefaceFor (texts().getFontName (i), i);
        EXPECT_EQ (label->getFont().getTypefaceName(), expected);
        EXPECT_TRUE (LangLookAndFeel::fontHasGlyphsFor (label->getFont(), name));
    }

    // What the classic look would show for Japanese: missing-glyph boxes.
    const auto withOwnScript = render();
    // Declared after the box and therefore destroyed before it, so the box has to let go of this
    // look at the end of the test.
    juce::LookAndFeel_V2 classic;
    box.setLookAndFeel (&classic);
    box.resized();
    // The earlier pointer must not be used past this point, as the label it referred to has been
    // replaced.
    label = dynamic_cast<juce::Label*> (box.getChildComponent (0)); // a new look makes a new label
    ASSERT_NE (label, nullptr);
    EXPECT_FALSE (LangLookAndFeel::fontHasGlyphsFor (label->getFont(), texts().getLanguageName (japanese)));
    EXPECT_FALSE (looktest::samePixels (withOwnScript, render()));
    box.setLookAndFeel (nullptr);
}

TEST_F (LanguageList, TheOpenListsItemsAreAsHighAsTheBox)
{
    // JUCE's classic look would make them as high as the box's text label,
    // 2 pixels lower; the worked sizes of the item drawing need the box's.
    for (int boxHeight : {20, 24, 31})
    {
        SCOPED_TRACE (boxHeight);
        juce::ComboBox box ("langs");
        box.setLookAndFeel (&look);
        box.setBounds (0, 0, 366, boxHeight);
        box.addItem (texts().getLanguageName (0), 1);
        box.addItem (texts().getLanguageName (japanese), 2);

        auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
        ASSERT_NE (label, nullptr);
        // Shows that label and box really differ, 18 against 20 for the first size; otherwise the
        // item height below could come from either.
        EXPECT_EQ (label->getHeight(), boxHeight - 2);

        const auto options = look.getOptionsForComboBoxPopupMenu (box, *label);
        EXPECT_EQ (options.getStandardItemHeight(), boxHeight);
        EXPECT_EQ (options.getTargetComponent(), &box);
        EXPECT_EQ (options.getMinimumWidth(), box.getWidth());

        // The height the popup gives each item, as JUCE's popup asks it.
        for (int i = 0; i < 2; ++i)
        {
            int width = 0, height = 0;
            // Width and height are results passed by reference; starting them at 0 shows that the
            // look filled in the height.
            look.getIdealPopupMenuItemSizeWithOptions (
                box.getItemText (i), false, options.getStandardItemHeight(), width, height, options);
            EXPECT_EQ (height, boxHeight);
        }

        box.setLookAndFeel (nullptr);
    }
}

// The Chinese, Korean and Japanese names are drawn as the screens draw text
// in those typefaces: a capital letter in the name's font is as tall as in
// the popup font, so the names stand as large as the Latin ones, and none
// is faint beside them.
TEST_F (LanguageList, CjkNamesAsLargeAndAsDarkAsTheLatinNames)
{
    setCurrentLanguageFont (0);

    const auto capitalHeight = [] (const juce::Font& font)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, "H", 0.0f, 0.0f);
        juce::Path outline;
        glyphs.getGlyph (0).createPath (outline);
        return outline.getBounds().getHeight();
    };

    // The drawn name's ink: its height in rows, and how dark its pixels are
    // on average (1 black, 0 white), over the pixels it touches at all.
    struct Ink
    {
        int height = 0;
        float darkness = 0.0f;
    };
    const auto inkOf = [this] (const juce::String& name)
    {
        const auto image = drawItem (name);
        int top = -1, bottom = -1, touched = 0;
        float sum = 0.0f;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto darkness = 1.0f - image.getPixelAt (x, y).getBrightness();
                if (darkness > 0.5f)
                {
                    top = top < 0 ? y : top;
                    bottom = y;
                }
                if (darkness > 0.05f)
                {
                    ++touched;
                    sum += darkness;
                }
            }
        return Ink{top < 0 ? 0 : bottom - top + 1, touched == 0 ? 0.0f : sum / (float) touched};
    };

    const juce::Font popupFont = juce::Font (17.0f).withHeight ((float) itemHeight / 1.3f);

    // Names without descenders: their ink is as high as a capital.
    int latinHeight = 0;
    float latinDarkness = 1.0f;
    for (const auto* name : {"Deutsch", "Italiano", "Nederlands"})
    {
        const auto ink = inkOf (name);
        latinHeight = juce::jmax (latinHeight, ink.height);
        latinDarkness = juce::jmin (latinDarkness, ink.darkness);
    }
    ASSERT_GT (latinHeight, 6);

    for (int i = 8; i < TxtLoader::numLanguages; ++i)
    {
        const auto& name = texts().getLanguageName (i);
        SCOPED_TRACE (name.toStdString());

        const auto font = LangLookAndFeel::fontForName (popupFont, name);
        ASSERT_NE (font.getTypefaceName(), popupFont.getTypefaceName());
        EXPECT_NEAR (capitalHeight (font), capitalHeight (popupFont), capitalHeight (popupFont) * 0.08f);

        // A CJK character is taller than a Latin capital of the same size.
        // Korean's face is a serif with thin strokes, so a little lighter on
        // average; drawn too small it read as 0.69 of the Latin names'
        // darkness, drawn as large about 0.8 (both here and under Wine).
        const auto ink = inkOf (name);
        EXPECT_GT (ink.height, latinHeight);
        EXPECT_GT (ink.darkness, latinDarkness * 0.75f);
    }
}
