#include "platform/Fonts.h"

#include <map>

namespace platform
{
// One rule on every system: the face a language is drawn in may not be the
// one its table names (a stand-in on Linux; on Windows a replacement the
// system picked, as Wine does), and its line metrics decide how small JUCE
// draws it. Compared by the height of a capital letter, which every such
// face has. Never smaller than asked for: where the named face is there with
// em-sized metrics (SimHei on Windows) the text stays as the table sizes it.
float heightScaleFor (const juce::String& typeface)
{
    const auto capitalHeight = [] (const juce::String& face)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (juce::Font (face, 100.0f, juce::Font::plain), "H", 0.0f, 0.0f);
        juce::Path outline;
        if (glyphs.getNumGlyphs() == 1)
            glyphs.getGlyph (0).createPath (outline);
        return outline.getBounds().getHeight();
    };

    static std::map<juce::String, float> scales;
    if (const auto known = scales.find (typeface); known != scales.end())
        return known->second;

    const auto latin = typefaceFor ("Arial", -1);
    float scale = 1.0f;
    if (typeface != latin)
    {
        const auto reference = capitalHeight (latin), own = capitalHeight (typeface);
        if (reference > 0.0f && own > 0.0f)
            scale = juce::jlimit (1.0f, 1.5f, reference / own);
    }
    return scales[typeface] = scale;
}
bool familyDraws (const juce::String& family, const juce::String& text)
{
    auto typeface = juce::Font (family, 12.0f, juce::Font::plain).getTypefacePtr();

    if (typeface == nullptr)
        return false;

    auto outline = [&typeface] (juce::juce_wchar c)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface->getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
        juce::Path shape;

        if (!glyphs.isEmpty())
            typeface->getOutlineForGlyph (glyphs.getFirst(), shape);

        return shape;
    };

    const auto missing = outline (0xffff); // a code point no font maps

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto shape = outline (p.getAndAdvance());

        if (shape.isEmpty() || shape == missing)
            return false;
    }

    return true;
}
} // namespace platform
