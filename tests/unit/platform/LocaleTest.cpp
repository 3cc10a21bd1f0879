// The Linux stand-ins of the Windows locale calls; on Windows the real ones answer.
#if !defined(_WIN32)

# include "platform/Locale.h"
# include "platform/linux/LocaleTable.h"

# include <gtest/gtest.h>

# include <cstdlib>
# include <set>
# include <string>
# include <vector>

# include <locale.h>

namespace
{
using platform::LocaleTable;

// This lookup is strict: it needs both language and region, and gives 0 for a pair it does not
// know. An encoding after the dot or a modifier after the @ does not matter, so fr_BE@euro gives
// 0x080C, while de and de_XX give 0.
TEST (LinuxLocaleTable, LocaleNamesGiveWindowsIdentifiers)
{
    const struct
    {
        const char* name;
        // The low 10 bits hold the primary language and the bits above them the regional variant:
        // 0x0407 and 0x0C07 are both language 0x07, with variants 1 and 3.
        std::uint32_t lcid;
    } cases[] = {
        {"de_DE", 0x0407},
        {"de_AT.UTF-8", 0x0C07},
        {"pt_BR.utf8", 0x0416},
        {"pt_PT", 0x0816},
        {"zh_CN.UTF-8", 0x0804},
        {"zh_TW", 0x0404},
        {"zh_HK.UTF-8", 0x0C04},
        {"fr_BE@euro", 0x080C},
        {"ja_JP.eucJP", 0x0411},
        {"ko_KR.UTF-8", 0x0412},
        {"ru_RU.KOI8-R", 0x0419},
        {"sv_SE", 0x041D},
        {"en_US", 0x0409},
        {"xx_YY", 0},
        {"de", 0},
        {"de_XX", 0},
        {"C.UTF-8", 0},
        {"", 0},
    };

    for (const auto& c : cases)
        EXPECT_EQ (LocaleTable::lcidForName (c.name), c.lcid) << c.name;
}

// Unlike the strict lookup, this one falls back in steps. A known name gives its own identifier,
// an unknown region gives the language's default (de_IT.UTF-8 becomes 0x0407), and an unknown
// language gives US English, 0x0409.
TEST (LinuxLocaleTable, SettingsGiveTheUserLanguage)
{
    const struct
    {
        const char* setting;
        LANGID langId;
    } cases[] = {
        {"de_AT", 0x0C07},
        {"de_AT.UTF-8", 0x0C07},
        {"pt_BR.UTF-8", 0x0416},
        {"zh_TW.UTF-8", 0x0404},
        {"zh_HK", 0x0C04},
        {"zh_CN.GB18030", 0x0804},
        {"fr_BE@euro", 0x080C},
        {"sv_SE.UTF-8", 0x041D},
        {"C", 0x0409},
        {"POSIX", 0x0409},
        {"", 0x0409},
        {"C.UTF-8", 0x0409},
        {"de", 0x0407},
        {"de_IT.UTF-8", 0x0407},
        {"es", 0x0C0A},
        {"zh", 0x0804},
        {"xx_YY.UTF-8", 0x0409},
    };

    for (const auto& c : cases)
        EXPECT_EQ (LocaleTable::langIdForName (c.setting), c.langId) << c.setting;
}

TEST (LinuxLocaleTable, EachNameOnceAndItsOwnLanguage)
{
    std::set<std::string> names;
    std::set<std::uint32_t> lcids;
    for (auto* entry = LocaleTable::begin(); entry != LocaleTable::end(); ++entry)
    {
        // The second member of insert's result is false for a duplicate, so a repeated name or
        // identifier fails here and is reported by name.
        EXPECT_TRUE (names.insert (entry->name).second) << entry->name;
        EXPECT_TRUE (lcids.insert (entry->lcid).second) << entry->name;
        // The lookup with fallbacks must still find each entry exactly, and not settle for the
        // default region of its language.
        EXPECT_EQ (LocaleTable::langIdForName (entry->name), entry->lcid) << entry->name;
    }
}

// The user's language is read from LC_ALL, else LC_MESSAGES, else LANG; the
// variables are put back afterwards.
class UserDefaultLanguage : public ::testing::Test
{
protected:
    // The order matches the parameters of set, which pairs names and values by index.
    static constexpr const char* variables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

    void SetUp() override
    {
        for (const char* v : variables)
        {
            // The text is copied because a later setenv may invalidate the pointer. wasSet keeps
            // an unset variable apart from an empty one, so TearDown can restore either state.
            const char* value = std::getenv (v);
            saved.push_back ({v, value != nullptr, value != nullptr ? value : ""});
        }
    }

    void TearDown() override
    {
        for (const auto& s : saved)
            s.wasSet ? setenv (s.name, s.value.c_str(), 1) : unsetenv (s.name);
    }

    // nullptr unsets the variable.
    static void set (const char* lcAll, const char* lcMessages, const char* lang)
    {
        const char* values[] = {lcAll, lcMessages, lang};
        for (int i = 0; i < 3; ++i)
            values[i] != nullptr ? setenv (variables[i], values[i], 1) : unsetenv (variables[i]);
    }

    struct Saved
    {
        const char* name;
        bool wasSet;
        std::string value;
    };
    std::vector<Saved> saved;
};

TEST_F (UserDefaultLanguage, FollowsThePosixOrderOfVariables)
{
    const struct
    {
        const char *lcAll, *lcMessages, *lang;
        LANGID expected;
    } cases[] = {
        {"de_AT.UTF-8", "fr_BE.UTF-8", "ja_JP.UTF-8", 0x0C07},
        {nullptr, "fr_BE.UTF-8", "ja_JP.UTF-8", 0x080C},
        {"", "", "zh_TW.UTF-8", 0x0404},
        {nullptr, nullptr, "zh_HK.UTF-8", 0x0C04},
        {nullptr, nullptr, "pt_BR.UTF-8", 0x0416},
        {nullptr, nullptr, "sv_SE.UTF-8", 0x041D},
        {nullptr, nullptr, "C", 0x0409},
        {nullptr, nullptr, "POSIX", 0x0409},
        {"C.UTF-8", "ja_JP.UTF-8", nullptr, 0x0409},
        {nullptr, nullptr, nullptr, 0x0409},
    };

    for (const auto& c : cases)
    {
        set (c.lcAll, c.lcMessages, c.lang);
        // The environment is read at the time of the call, so each case takes effect without a
        // restart. A C locale also counts as a choice: LC_ALL set to C.UTF-8 gives 0x0409 although
        // LC_MESSAGES names Japanese.
        EXPECT_EQ (GetUserDefaultLangID(), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

// The callback receives only the locale string, with no context argument, so its results and its
// stopping point have to be static. They outlast a test, so each test clears seen and sets
// stopAfter before it enumerates.
struct Enumeration
{
    static inline std::vector<std::string> seen;
    static inline size_t stopAfter = 0;

    static BOOL CALLBACK collect (LPSTR locale)
    {
        seen.push_back (locale);
        // The size is at least 1 here, so a stopAfter of 0 never matches and the enumeration runs
        // to its end.
        return seen.size() == stopAfter ? FALSE : TRUE;
    }
};

bool glibcHas (const char* name)
{
    locale_t loc = newlocale (LC_ALL_MASK, name, (locale_t) 0);
    if (loc != (locale_t) 0)
        freelocale (loc);
    // Only compares the handle's value; the locale may already have been freed.
    return loc != (locale_t) 0;
}

// Needs the compiled locales of the locales-all package (scripts/install-deps.sh).
TEST (LinuxEnumSystemLocales, PassesInstalledLocalesAsHexIdentifiers)
{
    ASSERT_TRUE (glibcHas ("de_DE.UTF-8") && glibcHas ("ja_JP.UTF-8")) << "locales-all is not installed";

    Enumeration::seen.clear();
    Enumeration::stopAfter = 0;
    ASSERT_EQ (EnumSystemLocalesA (&Enumeration::collect, LCID_INSTALLED), TRUE);

    const std::set<std::string> unique (Enumeration::seen.begin(), Enumeration::seen.end());
    // The set drops duplicates, so equal sizes mean that no locale was passed twice.
    EXPECT_EQ (unique.size(), Enumeration::seen.size()) << "each locale once";
    EXPECT_TRUE (unique.count ("00000407"));
    EXPECT_TRUE (unique.count ("00000C07"));
    EXPECT_TRUE (unique.count ("00000411"));
    EXPECT_TRUE (unique.count ("00000804"));
    EXPECT_TRUE (unique.count ("00000416"));

    for (const auto& s : Enumeration::seen)
    {
        // Identifiers arrive as eight uppercase hex digits padded with zeros, so 0x0C07 is passed
        // as 00000C07.
        EXPECT_EQ (s.size(), 8u) << s;
        EXPECT_EQ (s.find_first_not_of ("0123456789ABCDEF"), std::string::npos) << s;
    }
}

TEST (LinuxEnumSystemLocales, StopsWhenTheCallbackSaysSoAndRefusesBadArguments)
{
    Enumeration::seen.clear();
    Enumeration::stopAfter = 1;
    // Being stopped by the callback still counts as success; only the number of collected entries
    // shows that it ended early.
    EXPECT_EQ (EnumSystemLocalesA (&Enumeration::collect, LCID_INSTALLED), TRUE);
    EXPECT_EQ (Enumeration::seen.size(), 1u);

    Enumeration::seen.clear();
    EXPECT_EQ (EnumSystemLocalesA (nullptr, LCID_INSTALLED), FALSE);
    EXPECT_EQ (EnumSystemLocalesA (&Enumeration::collect, 0), FALSE);
    // The list was cleared before the two refused calls, so an empty list shows that the zero
    // flags were rejected before the callback ran.
    EXPECT_TRUE (Enumeration::seen.empty());
}
} // namespace

#endif
