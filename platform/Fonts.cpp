#include "platform/Fonts.h"
#include "platform/FontRoles.h"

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
juce::String languageSample (const juce::String& fontName, int languageIndex)
{
    const char* sample = nullptr; // UTF-8
    if (fontName == "Arial")
        sample = "Aa\xc3\xa9\xc3\x9f\xc3\xa7\xc3\xb1\xc3\xa3\xd0\xaf\xd0\xb6";
    else if (fontName == "SimHei" && languageIndex == traditionalChineseLanguage)
        sample = "\xe7\xb9\x81\xe9\xab\x94\xe4\xb8\xad\xe6\x96\x87";
    else if (fontName == "SimHei")
        sample = "\xe7\xae\x80\xe4\xbd\x93\xe4\xb8\xad\xe6\x96\x87";
    else if (fontName == "BatangChe")
        sample = "\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4";
    else if (fontName == "MS UI Gothic")
        sample = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\x82\xe3\x82\xa2";
    return sample != nullptr ? juce::String::fromUTF8 (sample) : juce::String();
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
const FontRole* roleFor (const std::vector<FontRole>& roles, const juce::String& fontName, int languageIndex)
{
    for (const auto& role : roles)
        if (fontName == role.fontName &&
            (role.languageIndex == anyLanguage || role.languageIndex == languageIndex))
            return &role;
    return nullptr;
}

const juce::String& faceFoundOnce (const FontRole& role,
                                   const std::function<juce::String (const FontRole&)>& find)
{
    static std::map<const FontRole*, juce::String> faces;
    auto found = faces.find (&role);
    if (found == faces.end())
        found = faces.emplace (&role, find (role)).first;
    return found->second;
}
} // namespace platform
