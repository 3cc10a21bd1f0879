#include "platform/Fonts.h"
#include "platform/FontRoles.h"

#include <map>

#include <windows.h>

namespace platform
{
namespace
{
    // The language table's Chinese, Korean and Japanese faces are optional
    // features of Windows, missing from most installations outside those
    // languages, where DirectWrite would draw their texts in an unrelated
    // face without their glyphs. Each comes with faces of the same script
    // that Windows itself has, its current UI face first.
    const std::vector<FontRole> roles = {
        {"SimHei",
         traditionalChineseLanguage,
         {"Microsoft JhengHei UI", "Microsoft JhengHei", "PMingLiU", "MingLiU"}},
        {"SimHei", anyLanguage, {"Microsoft YaHei UI", "Microsoft YaHei", "SimSun", "NSimSun"}},
        {"BatangChe", anyLanguage, {"Batang", "Malgun Gothic", "Gulim", "Dotum"}},
        {"MS UI Gothic", anyLanguage, {"Yu Gothic UI", "Meiryo UI", "Meiryo", "MS Gothic"}},
    };

    // Every installed family, for a face to draw a script when none named
    // is there. Asked once: the installed faces do not change while the
    // program runs.
    const juce::StringArray& installedFamilies()
    {
        static const juce::StringArray families = juce::Font::findAllTypefaceNames();
        return families;
    }

    int CALLBACK noteFace (const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found)
    {
        *reinterpret_cast<bool*> (found) = true;
        return 0; // one is enough
    }

    // Asked of the system by name, which matches a face's localised names
    // as well (a Japanese Windows lists MS Gothic under its Japanese name).
    bool isInstalled (const juce::String& family)
    {
        LOGFONTW font{};
        font.lfCharSet = DEFAULT_CHARSET;
        family.copyToUTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (font.lfFaceName),
                            sizeof (font.lfFaceName));
        bool found = false;
        auto* dc = CreateCompatibleDC (nullptr);
        EnumFontFamiliesExW (dc, &font, noteFace, reinterpret_cast<LPARAM> (&found), 0);
        DeleteDC (dc);
        return found;
    }

    // The named face when Windows has it, otherwise the first of the
    // system's faces for its script, otherwise any installed face that draws
    // the script, so that the texts are drawn at all.
    juce::String faceFor (const FontRole& role)
    {
        const auto sample = languageSample (role.fontName, role.languageIndex);

        if (isInstalled (role.fontName) && familyDraws (role.fontName, sample))
            return role.fontName;

        for (const auto* face : role.faces)
            if (isInstalled (face) && familyDraws (face, sample))
                return face;

        for (const auto& family : installedFamilies())
            if (familyDraws (family, sample))
                return family;

        return role.fontName;
    }
} // namespace

juce::String typefaceFor (const juce::String& fontName, int languageIndex)
{
    // The Latin face, Arial, is part of every Windows.
    const auto* role = roleFor (roles, fontName, languageIndex);
    return role != nullptr ? faceFoundOnce (*role, faceFor) : fontName;
}

// Windows finds each face by itself, without reading every font first.
void readFirstFaces (const juce::String&, int) {}
} // namespace platform
