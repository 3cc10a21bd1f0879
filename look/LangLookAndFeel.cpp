#include "look/LangLookAndFeel.h"

#include "look/OneLineText.h"
#include "platform/Fonts.h"
#include "resources/TxtLoader.h"

namespace
{
const juce::Colour highlightColour{0, 0, 64};
constexpr int highlightInset = 1;

constexpr float inactiveOpacity = 0.3f;
// The popup font is reduced to item height / this when taller.
constexpr float itemHeightPerFontHeight = 1.3f;

constexpr int textRightInset = 4;

// A code point that no font maps: its glyph is the font's missing-glyph one.
constexpr juce::juce_wchar unmappedCharacter = 0xffff;

// The name of that language's font as JUCE knows it, or an empty string
// when text is not one of the language names.
juce::String fontForLanguageName (const juce::String& text, int& languageIndexOut)
{
    auto* texts = TxtLoader::getInstance();

    for (int i = 0; i < TxtLoader::numLanguages; ++i)
    {
        if (text == texts->getLanguageName (i))
        {
            languageIndexOut = i;
            return platform::typefaceFor (texts->getFontName (i), i);
        }
    }

    return {};
}
} // namespace

LangLookAndFeel::LangLookAndFeel()
{
    setColour (juce::ComboBox::focusedOutlineColourId, highlightColour);
}

juce::Font LangLookAndFeel::fontForName (const juce::Font& font, const juce::String& text)
{
    int languageIndex = -1;
    const auto languageFont = fontForLanguageName (text, languageIndex);

    if (languageIndex < 0 || languageFont.isEmpty() || fontHasGlyphsFor (font, text))
        return font;

    return platform::inTypeface (font, languageFont);
}

juce::PopupMenu::Options LangLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box,
                                                                          juce::Label& label)
{
    return juce::LookAndFeel_V2::getOptionsForComboBoxPopupMenu (box, label)
        .withStandardItemHeight (box.getHeight());
}

juce::Font LangLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return fontForName (juce::LookAndFeel_V2::getComboBoxFont (box), box.getText());
}

bool LangLookAndFeel::fontHasGlyphsFor (const juce::Font& font, const juce::String& text)
{
    auto typeface = font.getTypefacePtr();

    if (typeface == nullptr)
        return false;

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface->getGlyphPositions (juce::String::charToString (unmappedCharacter), glyphs, offsets);

    const int missingGlyph = glyphs.isEmpty() ? 0 : glyphs.getFirst();
    juce::Path missingShape;
    typeface->getOutlineForGlyph (missingGlyph, missingShape);

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (juce::CharacterFunctions::isWhitespace (c))
            continue;

        glyphs.clearQuick();
        offsets.clearQuick();
        typeface->getGlyphPositions (juce::String::charToString (c), glyphs, offsets);

        if (glyphs.isEmpty() || glyphs.getFirst() == missingGlyph)
            return false;

        // FreeType faces number glyphs by character, so a missing one shows
        // only as the missing-glyph shape.
        juce::Path shape;

        if (!typeface->getOutlineForGlyph (glyphs.getFirst(), shape) || shape == missingShape)
            return false;
    }

    return true;
}

void LangLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                         bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                         bool hasSubMenu, const juce::String& text,
                                         const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                         const juce::Colour* textColour)
{
    // The language list has names only, ticked or not; an item with anything
    // else is drawn the classic way.
    if (isSeparator || hasSubMenu || icon != nullptr || shortcutKeyText.isNotEmpty())
    {
        juce::LookAndFeel_V2::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked,
                                                 hasSubMenu, text, shortcutKeyText, icon, textColour);
        return;
    }

    const juce::Graphics::ScopedSaveState savedState (g);
    g.setOrigin (area.getPosition());
    const auto bounds = area.withZeroOrigin();

    if (isHighlighted)
    {
        g.setColour (highlightColour);
        g.fillRect (bounds.reduced (highlightInset));
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId));
    }

    if (!isActive)
        g.setOpacity (inactiveOpacity);

    drawLanguageName (g, bounds, text, isTicked);
}

void LangLookAndFeel::drawLanguageName (juce::Graphics& g, juce::Rectangle<int> bounds,
                                        const juce::String& text, bool isTicked)
{
    // While a language name is drawn, the glyphs the popup font lacks come
    // from that language's font. JUCE takes glyphs from the fallback font
    // only for a face it cannot find at all, so a name whose characters the
    // popup font lacks is drawn in the language's font instead.
    const auto previousFallbackFont = juce::Font::getFallbackFontName();
    int languageIndex = -1;
    const auto languageFont = fontForLanguageName (text, languageIndex);

    if (languageIndex >= 0)
        juce::Font::setFallbackFontName (languageFont);

    auto font = getPopupMenuFont();
    font.setHeight (juce::jmin (font.getHeight(), (float) bounds.getHeight() / itemHeightPerFontHeight));
    font = fontForName (font, text);
    g.setFont (font);

    const int leftBorder = (bounds.getHeight() * 5) / 4;

    if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        const auto ascent = font.getAscent();
        const juce::Rectangle<float> tickArea (2.0f, (float) bounds.getHeight() * 0.5f - ascent * 0.5f,
                                               (float) (leftBorder - 4), ascent);
        g.fillPath (tick, tick.getTransformToScaleToFit (tickArea, true));
    }

    drawOneLineText (g, text, bounds.withTrimmedLeft (leftBorder).withTrimmedRight (textRightInset),
                     juce::Justification::centredLeft);

    juce::Font::setFallbackFontName (previousFallbackFont);
}
