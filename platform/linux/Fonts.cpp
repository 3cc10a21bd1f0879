#include "platform/Fonts.h"
#include "platform/FontRoles.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <set>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
    // Each font name of the language table and the installed families that
    // can stand in for it, best first. Liberation Sans has Arial's metrics;
    // SimHei and MS UI Gothic are sans (hei, gothic) faces, Batang a serif
    // (myeongjo) face; the Noto CJK families come from fonts-noto-cjk.
    const std::vector<FontRole> roles = {
        {"Arial", anyLanguage, {"Liberation Sans", "Arimo", "DejaVu Sans"}},
        {"SimHei", traditionalChineseLanguage, {"Noto Sans CJK TC", "Noto Sans CJK HK", "AR PL UMing TW"}},
        {"SimHei", anyLanguage, {"Noto Sans CJK SC", "WenQuanYi Zen Hei", "Droid Sans Fallback"}},
        {"BatangChe", anyLanguage, {"Noto Serif CJK KR", "Noto Sans CJK KR", "UnBatang"}},
        {"MS UI Gothic", anyLanguage, {"Noto Sans CJK JP", "IPAGothic", "Droid Sans Fallback"}},
    };

    const char* const fontPathVariable = "JUCE_FONT_PATH";

    // The <dir> entries of fontconfig's main file, read as JUCE reads them;
    // empty when there is none.
    juce::StringArray configuredFolders()
    {
        juce::StringArray folders;
        std::unique_ptr<juce::XmlElement> config;

        for (auto* path : {"/etc/fonts/fonts.conf", "/usr/share/fonts/fonts.conf",
                           "/usr/local/etc/fonts/fonts.conf", "/usr/share/defaults/fonts/fonts.conf"})
            if ((config = juce::parseXML (juce::File (path))) != nullptr)
                break;

        if (config == nullptr)
            return folders;

        for (auto* dir : config->getChildWithTagNameIterator ("dir"))
        {
            auto path = dir->getAllSubText().trim();

            if (path.isNotEmpty() && dir->getStringAttribute ("prefix") == "xdg")
            {
                auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
                path = juce::File (dataHome.trimStart().isEmpty() ? "~/.local/share" : dataHome)
                           .getChildFile (path)
                           .getFullPathName();
            }

            if (path.isNotEmpty())
                folders.addIfNotAlreadyThere (path);
        }

        return folders;
    }

    // The folders JUCE reads fonts from: those in JUCE_FONT_PATH when it is
    // set, as JUCE does, otherwise fontconfig's.
    juce::StringArray fontFolders()
    {
        juce::StringArray folders;
        folders.addTokens (juce::SystemStats::getEnvironmentVariable (fontPathVariable, {}), ";,", "");
        folders.removeEmptyStrings (true);

        if (folders.isEmpty())
            folders = configuredFolders();

        if (folders.isEmpty())
            folders.addArray (
                {"/usr/share/fonts", "/usr/local/share/fonts", "~/.local/share/fonts", "~/.fonts"});

        return folders;
    }

    // Every file in the link folder is loaded as a font, so it must be ours
    // alone: a folder that someone else owns or can write is refused, and so
    // is one in a parent that someone else could empty and fill again (a
    // sticky folder such as /tmp lets nobody else rename what is ours).
    bool isPrivateFolder (const juce::File& folder)
    {
        struct stat own
        {
        };
        struct stat parent
        {
        };

        if (lstat (folder.getFullPathName().toRawUTF8(), &own) != 0 || !S_ISDIR (own.st_mode) ||
            own.st_uid != getuid() || (own.st_mode & 022) != 0)
            return false;

        if (lstat (folder.getParentDirectory().getFullPathName().toRawUTF8(), &parent) != 0 ||
            !S_ISDIR (parent.st_mode))
            return false;

        return (parent.st_mode & S_ISVTX) != 0 ||
               ((parent.st_uid == getuid() || parent.st_uid == 0) && (parent.st_mode & 022) == 0);
    }

    // Makes each missing folder on the way owner-only; true when the folder
    // exists afterwards and is private.
    bool makePrivateFolder (const juce::File& folder)
    {
        if (!folder.exists())
        {
            if (!folder.getParentDirectory().isDirectory() &&
                !makePrivateFolder (folder.getParentDirectory()))
                return false;

            mkdir (folder.getFullPathName().toRawUTF8(), 0700);
        }

        return isPrivateFolder (folder);
    }

    // A folder made afresh under a name nobody can foresee, for when the
    // usual places are taken or cannot be written; removed at exit.
    struct FreshFolder
    {
        ~FreshFolder()
        {
            if (folder != juce::File())
                folder.deleteRecursively (false);
        }

        juce::File folder;
    };

    juce::File freshFolder()
    {
        static FreshFolder fresh;

        if (fresh.folder == juce::File())
        {
            auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                               .getChildFile ("KLVUpdateProgram-fonts-XXXXXX")
                               .getFullPathName()
                               .toStdString();

            if (mkdtemp (pattern.data()) != nullptr)
                fresh.folder = juce::File (pattern);
        }

        return isPrivateFolder (fresh.folder) ? fresh.folder : juce::File();
    }

    juce::File linkFolder()
    {
        auto cache = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});

        if (cache.trim().isEmpty())
            cache = "~/.cache";

        auto folder = juce::File (cache).getChildFile ("KLVUpdateProgram").getChildFile ("font-collections");

        if (makePrivateFolder (folder))
            return folder;

        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("KLVUpdateProgram-font-collections-" + juce::String ((int) getuid()));

        if (makePrivateFolder (folder))
            return folder;

        return freshFolder();
    }

    // JUCE reads only .ttf, .otf, .pfb and .pcf files, but loads every face of
    // a file it reads. Debian ships its CJK fonts as collections (.ttc), one
    // family per language in each: a link to each collection named *.otf lets
    // JUCE find those families.
    void makeCollectionsVisible()
    {
        juce::Array<juce::File> collections;

        for (const auto& path : fontFolders())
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

    //==============================================================================
    // JUCE reads every font file in its folders before it draws its first
    // text, most of them of no use to the program: at start it is given only
    // the folders that hold the first screen's faces, and reads the rest when
    // another face is wanted: when the language list opens, or another
    // language is chosen.
    bool allFacesRead = true;
    std::set<const FontRole*> firstRoles; // whose faces JUCE knows while !allFacesRead

    void readRemainingFaces()
    {
        if (allFacesRead)
            return;

        allFacesRead = true;
        firstRoles.clear();

        // The first folders are read again: JUCE keeps both copies of their
        // faces, the same files, and finds the same face in each.
        for (const auto& folder : fontFolders())
            if (juce::File (folder).isDirectory())
                juce::Typeface::scanFolderForFonts (juce::File (folder));
    }

    // Adds the folders of a family's files that JUCE reads (.ttf, .otf,
    // .pfb, .pcf), as fontconfig lists them, and returns how many files there
    // are; -1 when one lies outside JUCE's folders, where JUCE may or may not
    // find it.
    int addFoldersOf (FcConfig* config, const char* family, const juce::StringArray& folders,
                      std::set<juce::String>& found)
    {
        auto* pattern = FcPatternBuild (nullptr, FC_FAMILY, FcTypeString, (const FcChar8*) family, nullptr);
        auto* objects = FcObjectSetBuild (FC_FILE, nullptr);
        auto* fonts =
            pattern != nullptr && objects != nullptr ? FcFontList (config, pattern, objects) : nullptr;
        int files = fonts != nullptr ? 0 : -1;

        for (int i = 0; files >= 0 && i < fonts->nfont; ++i)
        {
            FcChar8* path = nullptr;

            if (FcPatternGetString (fonts->fonts[i], FC_FILE, 0, &path) != FcResultMatch)
                continue;

            const juce::File file (juce::String::fromUTF8 ((const char*) path));

            if (!file.hasFileExtension ("ttf;pfb;pcf;otf"))
                continue; // collections: JUCE never reads them by itself

            const bool inFolders =
                std::any_of (folders.begin(), folders.end(),
                             [&file] (const juce::String& f) { return file.isAChildOf (juce::File (f)); });
            files = inFolders ? files + 1 : -1;
            found.insert (file.getParentDirectory().getFullPathName());
        }

        if (fonts != nullptr)
            FcFontSetDestroy (fonts);
        if (objects != nullptr)
            FcObjectSetDestroy (objects);
        if (pattern != nullptr)
            FcPatternDestroy (pattern);
        return files;
    }

    // Adds the folders of the first family named that is there as a file
    // JUCE reads: the one JUCE or typefaceFor takes. False when there is
    // none, or one may lie elsewhere.
    template <typename Families>
    bool addFoldersOfFirst (FcConfig* config, const Families& families, const juce::StringArray& folders,
                            std::set<juce::String>& found)
    {
        for (const char* family : families)
            if (const int files = addFoldersOf (config, family, folders, found); files != 0)
                return files > 0;

        return false;
    }

    // JUCE's own sans-serif face is the first of these it has, by exact name
    // (juce_linux_Fonts.cpp); only when it has none does it look further.
    const char* const juceSansSerifChoices[] = {"Verdana",         "Bitstream Vera Sans", "Luxi Sans",
                                                "Liberation Sans", "DejaVu Sans",         "Sans"};

    // The Latin face's and the language's: heightScaleFor compares the two.
    std::set<const FontRole*> wantedRoles (const juce::String& fontName, int languageIndex)
    {
        std::set<const FontRole*> wanted{roleFor (roles, "Arial", anyLanguage)};

        if (const auto* role = roleFor (roles, fontName, languageIndex))
            wanted.insert (role);

        return wanted;
    }

    // The folders that hold every family the first screen may be drawn in,
    // or none when one of them may lie outside JUCE's folders or is no plain
    // file (the collections and the stand-ins are looked for among all faces).
    juce::StringArray firstFolders (const std::set<const FontRole*>& wanted, const juce::StringArray& folders)
    {
        std::set<juce::String> found;
        auto* config = FcInitLoadConfigAndFonts();

        if (config == nullptr)
            return {};

        bool complete = addFoldersOfFirst (config, juceSansSerifChoices, folders, found);

        for (const auto* role : wanted)
            complete = addFoldersOfFirst (config, role->faces, folders, found) && complete;

        FcConfigDestroy (config);
        juce::StringArray result;

        for (const auto& folder : found)
        {
            complete = complete && !folder.containsAnyOf (";,"); // JUCE_FONT_PATH's separators
            result.add (folder);
        }

        return complete ? result : juce::StringArray();
    }

    // The families JUCE finds by itself. Cheap next to the collections,
    // whose faces (some twenty per CJK collection) JUCE reads one by one.
    juce::StringArray plainFamilies()
    {
        if (!allFacesRead)
            return juce::Font::findAllTypefaceNames(); // the first faces' only

        static const juce::StringArray families = juce::Font::findAllTypefaceNames();
        return families;
    }

    // Every installed family, the collections' included: looked for only when
    // a family is not among the plain ones, so a program in a language whose
    // fonts are plain files never waits for the collections.
    const juce::StringArray& installedFamilies()
    {
        static const juce::StringArray families = []
        {
            readRemainingFaces();
            makeCollectionsVisible();
            return juce::Font::findAllTypefaceNames();
        }();

        return families;
    }

    // With none of a role's families installed: JUCE's own sans-serif face
    // when it draws the role's languages, otherwise the first installed
    // family that does, otherwise JUCE's sans-serif face, which at least
    // draws the digits and Latin letters.
    juce::String standInFor (const FontRole& role)
    {
        const auto sample = languageSample (role.fontName, role.languageIndex);
        juce::String sans;

        if (auto typeface = juce::Font (juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::plain)
                                .getTypefacePtr())
            sans = typeface->getName();

        if (sans.isNotEmpty() && familyDraws (sans, sample))
            return sans;

        for (const auto& family : installedFamilies())
            if (familyDraws (family, sample))
                return family;

        return sans.isNotEmpty() ? sans : juce::String (role.faces[0]);
    }
} // namespace

void readFirstFaces (const juce::String& fontName, int languageIndex)
{
    // JUCE reads what it is told.
    if (juce::SystemStats::getEnvironmentVariable (fontPathVariable, {}).isNotEmpty())
        return;

    // Without fontconfig's main file JUCE reads /usr/X11R6/lib/X11/fonts.
    const auto juceFolders = configuredFolders();
    if (juceFolders.isEmpty())
        return;

    const auto wanted = wantedRoles (fontName, languageIndex);
    const auto folders = firstFolders (wanted, juceFolders);

    if (folders.isEmpty())
        return; // JUCE reads every folder when it is first asked for a face

    // JUCE's list of faces, made now with none (it reads the folders named
    // here, and /dev/null is none), gets the first folders' faces.
    setenv (fontPathVariable, "/dev/null", 1);
    juce::Font::findAllTypefaceNames();
    unsetenv (fontPathVariable);

    for (const auto& folder : folders)
        if (juce::File (folder).isDirectory())
            juce::Typeface::scanFolderForFonts (juce::File (folder));

    allFacesRead = false;
    firstRoles = wanted;
}

juce::String typefaceFor (const juce::String& fontName, int languageIndex)
{
    const auto* role = roleFor (roles, fontName, languageIndex);
    if (role == nullptr)
        return fontName;

    if (firstRoles.count (role) == 0)
        readRemainingFaces();

    const auto plain = plainFamilies();
    for (auto* candidate : role->faces)
        if (plain.contains (candidate))
            return candidate;

    for (auto* candidate : role->faces)
        if (installedFamilies().contains (candidate))
            return candidate;

    return faceFoundOnce (*role, standInFor);
}
} // namespace platform
