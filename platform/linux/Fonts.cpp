#include "platform/Fonts.h"

#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
    constexpr int anyLanguage = -1;
    constexpr int traditionalChineseIndex = 9;

    // Each font name of the language table, and the installed families that
    // can stand in for it, best first. Liberation Sans has Arial's metrics;
    // SimHei and MS UI Gothic are sans (hei, gothic) faces, Batang a serif
    // (myeongjo) face; the Noto CJK families come from fonts-noto-cjk.
    struct FontRole
    {
        const char* fontName;
        int languageIndex;
        const char* candidates[3];
    };

    const FontRole roles[] = {
        {"Arial", anyLanguage, {"Liberation Sans", "Arimo", "DejaVu Sans"}},
        {"SimHei", traditionalChineseIndex, {"Noto Sans CJK TC", "Noto Sans CJK HK", "AR PL UMing TW"}},
        {"SimHei", anyLanguage, {"Noto Sans CJK SC", "WenQuanYi Zen Hei", "Droid Sans Fallback"}},
        {"BatangChe", anyLanguage, {"Noto Serif CJK KR", "Noto Sans CJK KR", "UnBatang"}},
        {"MS UI Gothic", anyLanguage, {"Noto Sans CJK JP", "IPAGothic", "Droid Sans Fallback"}},
    };

    // The folders fontconfig and JUCE read fonts from.
    const char* const fontFolders[] = {"/usr/share/fonts", "/usr/local/share/fonts", "~/.local/share/fonts",
                                       "~/.fonts"};

    // Every file in the link folder is loaded as a font, so it must be ours
    // alone: a folder in /tmp that someone else made or can write is refused.
    bool isPrivateFolder (const juce::File& folder)
    {
        struct stat st
        {
        };
        return lstat (folder.getFullPathName().toRawUTF8(), &st) == 0 && S_ISDIR (st.st_mode) &&
               st.st_uid == getuid() && (st.st_mode & 022) == 0;
    }

    juce::File linkFolder()
    {
        auto cache = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});

        if (cache.trim().isEmpty())
            cache = "~/.cache";

        auto folder = juce::File (cache).getChildFile ("KLVUpdateProgram").getChildFile ("font-collections");

        if (folder.createDirectory() && isPrivateFolder (folder))
            return folder;

        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("KLVUpdateProgram-font-collections-" + juce::String ((int) getuid()));

        if (!folder.isDirectory())
            mkdir (folder.getFullPathName().toRawUTF8(), 0700);
        return isPrivateFolder (folder) ? folder : juce::File();
    }

    // JUCE reads only .ttf, .otf, .pfb and .pcf files, but loads every face of
    // a file it reads. Debian ships its CJK fonts as collections (.ttc), one
    // family per language in each: a link to each collection named *.otf lets
    // JUCE find those families.
    void makeCollectionsVisible()
    {
        juce::Array<juce::File> collections;

        for (auto* path : fontFolders)
        {
            const juce::File folder (path);

            if (folder.isDirectory())
                folder.findChildFiles (collections, juce::File::findFiles, true, "*.ttc;*.TTC");
        }

        if (collections.isEmpty())
            return;

        const auto folder = linkFolder();

        if (folder == juce::File())
            return;

        for (const auto& collection : collections)
        {
            // Named after the path, so collections of the same name in two
            // folders do not clash, and a later start finds its links again.
            const auto name = collection.getFileNameWithoutExtension() + "-" +
                              juce::String::toHexString (collection.getFullPathName().hashCode64()) + ".otf";
            const auto link = folder.getChildFile (name);

            if (link.isSymbolicLink() && link.getLinkedTarget() == collection)
                continue;

            // Another process may be making the same link; a failure then
            // leaves its link, which is just as good.
            collection.createSymbolicLink (link, link.isSymbolicLink());
        }

        juce::Typeface::scanFolderForFonts (folder);
        // A face asked for before the scan may be cached without its glyphs.
        juce::Typeface::clearTypefaceCache();
    }

    const juce::StringArray& installedFamilies()
    {
        static const juce::StringArray families = []
        {
            makeCollectionsVisible();
            return juce::Font::findAllTypefaceNames();
        }();

        return families;
    }
} // namespace

juce::String typefaceFor (const juce::String& fontName, int languageIndex)
{
    for (const auto& role : roles)
    {
        if (fontName != role.fontName ||
            (role.languageIndex != anyLanguage && role.languageIndex != languageIndex))
            continue;

        const auto& families = installedFamilies();

        for (auto* candidate : role.candidates)
            if (families.contains (candidate))
                return candidate;

        return role.candidates[0];
    }

    return fontName;
}
} // namespace platform
