/*
 * Draws text with the faces that platform::typefaceFor picks for the program's font names and
 * judges them by the pixels, so an installed family that lacks the needed characters still fails.
 * The drawing helper renders one string in one face to a small image, and the glyph check compares
 * three such images. The tests take font names and language indices from TxtLoader or from fixed
 * tables, map them, and then check the resulting name, its glyphs or both.
 */
#include "LookTestImages.h"
#include "look/LangLookAndFeel.h"
#include "platform/Fonts.h"
#include "resources/TxtLoader.h"

#include <gtest/gtest.h>

namespace
{
// Size, colours, height and centring are fixed, so two results can differ only through the face,
// the text or the style.
juce::Image drawText (const juce::String& typeface, const juce::String& text, int style = juce::Font::plain)
{
    return looktest::render (
        120, 30,
        [&] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::black);
            g.setFont (juce::Font (typeface, 20.0f, style));
            g.drawText (text, 0, 0, 120, 30, juce::Justification::centred, false);
        },
        juce::Colours::white);
}

// A character the face has is drawn differently from one no font has.
bool drawsRealGlyph (const juce::String& typeface, juce::juce_wchar c, int style = juce::Font::plain)
{
    const auto glyph = drawText (typeface, juce::String::charToString (c), style);
    // U+FFFF is a Unicode noncharacter, so this image shows what is drawn when a glyph is missing.
    const auto missing = drawText (typeface, juce::String::charToString (0xffff), style);
    // A face may also draw nothing at all for a character it lacks, which the comparison with the
    // missing glyph alone would let through. The price is that the function returns false for a
    // space itself.
    const auto blank = drawText (typeface, " ", style);
    return !looktest::samePixels (glyph, missing) && !looktest::samePixels (glyph, blank);
}
} // namespace

TEST (TypefaceMapping, EachLanguageFontNameMapsToAnInstalledFamilyWithItsGlyphs)
{
    auto* texts = TxtLoader::getInstance();

    for (int i = 0; i < TxtLoader::numLanguages; ++i)
    {
        // The index goes along with the name because the name alone does not decide: "SimHei"
        // leads to different faces for languages 8 and 9.
        const auto typeface = platform::typefaceFor (texts->getFontName (i), i);
        const auto& name = texts->getLanguageName (i);
        SCOPED_TRACE ((name + " -> " + typeface).toStdString());

        // Asked after the mapping, which makes font collections visible.
        ASSERT_TRUE (juce::Font::findAllTypefaceNames().contains (typeface));
        // The buttons use the bold style.
        EXPECT_TRUE (juce::Font::findAllTypefaceStyles (typeface).contains ("Bold"));

        // getAndAdvance returns a whole character and moves the pointer on, so the loop header has
        // no step of its own.
        for (auto p = name.getCharPointer(); !p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            EXPECT_TRUE (drawsRealGlyph (typeface, c)) << (int) c;
            EXPECT_TRUE (drawsRealGlyph (typeface, c, juce::Font::bold)) << (int) c;
            // The program's own glyph query has to agree with what the pixels show.
            EXPECT_TRUE (LangLookAndFeel::fontHasGlyphsFor (juce::Font (typeface, 15.0f, 0),
                                                            juce::String::charToString (c)));
        }
    }
}

TEST (TypefaceMapping, TheTwoChineseLanguagesGetSimplifiedAndTraditionalFaces)
{
    const auto simplified = platform::typefaceFor ("SimHei", 8);
    const auto traditional = platform::typefaceFor ("SimHei", 9);
    EXPECT_NE (simplified, traditional);

    // The same character takes the regional glyph form of each face.
    EXPECT_FALSE (looktest::samePixels (drawText (simplified, juce::String::fromUTF8 ("\xe9\xaa\xa8")),
                                        drawText (traditional, juce::String::fromUTF8 ("\xe9\xaa\xa8"))));
}

TEST (TypefaceMapping, MapsByRoleAndPassesOtherNamesThrough)
{
#if JUCE_WINDOWS
    EXPECT_EQ (platform::typefaceFor ("Arial", 0), "Arial");

    // The CJK faces are optional on Windows: each name is the face itself
    // where Windows has it, otherwise the system's own face for its script
    // (scripts/test-windows.sh runs these tests with the named faces there,
    // tests/wine/test_system_faces.sh with them hidden).
    struct Case
    {
        const char* fontName;
        int languageIndex;
        // In order of preference: the first installed entry is the one expected.
        juce::StringArray systemFaces;
    };
    const Case cases[] = {
        {"SimHei", 8, {"Microsoft YaHei UI", "Microsoft YaHei", "SimSun", "NSimSun"}},
        {"SimHei", 9, {"Microsoft JhengHei UI", "Microsoft JhengHei", "PMingLiU", "MingLiU"}},
        {"BatangChe", 10, {"Batang", "Malgun Gothic", "Gulim", "Dotum"}},
        {"MS UI Gothic", 11, {"Yu Gothic UI", "Meiryo UI", "Meiryo", "MS Gothic"}},
    };
    const auto installed = juce::Font::findAllTypefaceNames();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fontName);
        const auto face = platform::typefaceFor (c.fontName, c.languageIndex);

        // This lookup ignores case, but the comparison below does not: the face must come back
        // spelt as in the table.
        if (installed.contains (c.fontName, true))
        {
            EXPECT_EQ (face, c.fontName);
            continue;
        }

        // The first of the system's faces that is there.
        juce::String expected;
        // Once expected is set, later entries are passed over. With only "SimSun" and "NSimSun"
        // installed, language 8 expects "SimSun".
        for (const auto& systemFace : c.systemFaces)
            if (expected.isEmpty() && installed.contains (systemFace, true))
                expected = systemFace;
        ASSERT_TRUE (expected.isNotEmpty()) << "none of the system's faces for the script is there";
        EXPECT_EQ (face, expected);
    }
#else
    EXPECT_EQ (platform::typefaceFor ("Arial", 0), "Liberation Sans");
    EXPECT_EQ (platform::typefaceFor ("Arial", 6), "Liberation Sans");
    EXPECT_EQ (platform::typefaceFor ("SimHei", 8), "Noto Sans CJK SC");
    // An index that belongs to no language still maps, to the same face as language 8.
    EXPECT_EQ (platform::typefaceFor ("SimHei", -1), "Noto Sans CJK SC");
    EXPECT_EQ (platform::typefaceFor ("SimHei", 9), "Noto Sans CJK TC");
    EXPECT_EQ (platform::typefaceFor ("BatangChe", 10), "Noto Serif CJK KR");
    EXPECT_EQ (platform::typefaceFor ("MS UI Gothic", 11), "Noto Sans CJK JP");
#endif
    // A name without a mapping comes back unchanged. JUCE's default sans-serif name is a
    // placeholder that JUCE resolves itself, so replacing it would change the default font.
    EXPECT_EQ (platform::typefaceFor (juce::Font::getDefaultSansSerifFontName(), 0),
               juce::Font::getDefaultSansSerifFontName());
    EXPECT_EQ (platform::typefaceFor ("", 3), "");
}
