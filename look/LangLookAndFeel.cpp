#include "look/LangLookAndFeel.h"

#include "platform/Fonts.h"
#include "resources/TxtLoader.h"

namespace
{
const juce::Colour separatorDark = juce::Colour::fromRGBA (0, 0, 0, 51);
const juce::Colour separatorLight = juce::Colour::fromRGBA (255, 255, 255, 102);
constexpr float separatorEndInset = 5.5f;

const juce::Colour highlightColour{0, 0, 64};
constexpr int highlightInset = 1;

constexpr float inactiveOpacity = 0.3f;
// The popup font is reduced to item height / this when taller.
constexpr float itemHeightPerFontHeight = 1.3f;

constexpr int textRightInset = 4;
constexpr int maxTextLines = 1;
constexpr float minTextHorizontalScale = 0.7f;

constexpr float shortcutHeightFactor = 0.75f;
constexpr float shortcutHorizontalScale = 0.95f;
constexpr int shortcutRightInset = 8;

constexpr float arrowSizeFactor = 0.6f;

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

    auto result = font;
    result.setTypefaceName (languageFont);
    return result;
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
    const juce::Graphics::ScopedSaveState savedState (g);
    g.setOrigin (area.getPosition());

    const int width = area.getWidth();
    const int height = area.getHeight();
    const float halfHeight = (float) height * 0.5f;

    if (isSeparator)
    {
        g.setColour (separatorDark);
        g.drawLine (separatorEndInset, halfHeight, (float) width - separatorEndInset, halfHeight);
        g.setColour (separatorLight);
        g.drawLine (separatorEndInset, halfHeight + 1.0f, (float) width - separatorEndInset,
                    halfHeight + 1.0f);
        return;
    }

    const auto itemTextColour =
        textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);

    if (isHighlighted)
    {
        g.setColour (highlightColour);
        g.fillRect (highlightInset, highlightInset, width - 2 * highlightInset, height - 2 * highlightInset);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (itemTextColour);
    }

    if (!isActive)
        g.setOpacity (inactiveOpacity);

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
    const auto maxFontHeight = (float) height / itemHeightPerFontHeight;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    font = fontForName (font, text);
    g.setFont (font);

    const int leftBorder = (height * 5) / 4;

    if (icon != nullptr)
    {
        icon->drawWithin (
            g, juce::Rectangle<float> (2.0f, 1.0f, (float) (leftBorder - 4), (float) (height - 2)),
            juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        const auto ascent = font.getAscent();
        const juce::Rectangle<float> tickArea (2.0f, halfHeight - ascent * 0.5f, (float) (leftBorder - 4),
                                               ascent);
        g.fillPath (tick, tick.getTransformToScaleToFit (tickArea, true));
    }

    g.drawFittedText (text, leftBorder, 0, width - leftBorder - textRightInset, height,
                      juce::Justification::centredLeft, maxTextLines, minTextHorizontalScale);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (shortcutFont.getHeight() * shortcutHeightFactor);
        shortcutFont.setHorizontalScale (shortcutHorizontalScale);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, leftBorder, 0, width - leftBorder - shortcutRightInset, height,
                    juce::Justification::centredRight, true);
    }

    if (hasSubMenu)
    {
        const auto arrowSize = arrowSizeFactor * getPopupMenuFont().getAscent();
        const auto x = (float) width - (float) height * arrowSizeFactor;
        juce::Path arrow;
        arrow.addTriangle (x, halfHeight - arrowSize * 0.5f, x, halfHeight + arrowSize * 0.5f,
                           x + arrowSize * 0.6f, halfHeight);
        g.fillPath (arrow);
    }

    juce::Font::setFallbackFontName (previousFallbackFont);
}
