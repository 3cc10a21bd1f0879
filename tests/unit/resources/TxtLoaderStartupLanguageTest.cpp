/*
 * Checks which language TxtLoader starts in, given the user's language id and the installed locale
 * strings, and which languages it then offers. A FakeLocales object supplies both inputs and
 * records the flags and the answers of the scan. The inputs must be set before createInstance,
 * because the choice is made in there. The loader is a single shared instance, so each test
 * deletes it at the end. The last test runs without the fake on systems other than Windows.
 */
#include "FakeLocales.h"
#include "resources/TxtLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace
{
struct StartupCase
{
    const char* name;
    LANGID userLanguage;
    // May contain a null pointer, which ends the scan at that place.
    std::vector<const char*> installed;
    int expectedLanguage;
    std::set<int> expectedAvailable;
};

void PrintTo (const StartupCase& c, std::ostream* os)
{
    *os << c.name;
}

class StartupLanguage : public ::testing::TestWithParam<StartupCase>
{
protected:
    // createInstance keeps an instance that already exists, so without this the next case would
    // see the language chosen for the previous one.
    void TearDown() override { TxtLoader::deleteInstance(); }
};

TEST_P (StartupLanguage, FollowsTheUserLanguageAndTheInstalledLocales)
{
    const auto& c = GetParam();
    FakeLocales fake;
    fake.installed = c.installed;
    fake.userLanguage = c.userLanguage;

    TxtLoader::createInstance();
    const auto* loader = TxtLoader::getInstance();

    EXPECT_EQ (fake.flagsSeen, LCID_INSTALLED);
    EXPECT_EQ (loader->getCurrentLanguage(), c.expectedLanguage);

    // Collecting the indices into a set lets one comparison catch missing languages as well as
    // extra ones.
    std::set<int> available;
    for (int i = 0; i < TxtLoader::numLanguages; ++i)
        if (loader->isLanguageAvailable (i))
            available.insert (i);
    EXPECT_EQ (available, c.expectedAvailable);
}

// In the order of the language indices: the string at position i makes language i available.
const char* const allLocales[] = {"00000409", "0000040C", "00000407", "0000040A", "00000410", "00000413",
                                  "00000419", "00000816", "00000804", "00000404", "00000412", "00000411"};

// A locale counts by its primary language: 0x0807 opens German to a user with 0x0C07. Any Chinese
// locale opens both 8 and 9, and the user's full id then decides: 0x0804 gives 8, the neutral
// 0x0004 falls back to 0, and the other Chinese ids here give 9. In ShortStrings "0c" is enough
// for French, while "" and "7" open nothing.
const StartupCase startupCases[] = {
    {"SimplifiedChinese", 0x0804, {"00000409", "00000804"}, 8, {0, 8, 9}},
    {"TraditionalChineseTaiwan", 0x0404, {"00000404"}, 9, {0, 8, 9}},
    {"TraditionalChineseHongKong", 0x0C04, {"00000C04"}, 9, {0, 8, 9}},
    {"ChineseSingapore", 0x1004, {"00000804"}, 9, {0, 8, 9}},
    {"ChineseMacao", 0x1404, {"00001404"}, 9, {0, 8, 9}},
    {"ChineseTraditionalNeutral", 0x7C04, {"00000404"}, 9, {0, 8, 9}},
    {"ChineseNeutral", 0x0004, {"00000804"}, 0, {0, 8, 9}},
    {"SimplifiedChineseWithoutLocale", 0x0804, {"00000409", "00000407"}, 0, {0, 2}},
    {"TraditionalChineseWithoutLocale", 0x0404, {"00000411"}, 0, {0, 11}},
    {"BrazilianPortuguese", 0x0416, {"00000416"}, 7, {0, 7}},
    {"BelgianFrenchLowerCaseLocale", 0x080C, {"0000080c"}, 1, {0, 1}},
    {"SwedishIsNotOffered", 0x041D, {"0000041D", "00000409"}, 0, {0}},
    {"GermanWithoutLocale", 0x0407, {"00000409", "0000040C"}, 0, {0, 1}},
    {"AustrianGermanWithAnyGermanLocale", 0x0C07, {"00000807"}, 2, {0, 2}},
    {"Russian", 0x0419, {"00000419"}, 6, {0, 6}},
    {"Korean", 0x0412, {"00000412"}, 10, {0, 10}},
    {"JapaneseWithEverything",
     0x0411,
     {std::begin (allLocales), std::end (allLocales)},
     11,
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    {"NoLocalesAtAll", 0x040C, {}, 0, {0}},
    {"NullStringEndsTheScan", 0x040C, {nullptr, "0000040C"}, 0, {0}},
    {"ShortStrings", 0x040C, {"", "7", "0c"}, 1, {0, 1}},
};

INSTANTIATE_TEST_SUITE_P (TxtLoader, StartupLanguage, ::testing::ValuesIn (startupCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (StartupLanguageScan, CallbackContinuesForEveryStringAndStopsAtNull)
{
    FakeLocales fake;
    fake.installed = {"00000409", "00000411", nullptr, "0000040C"};
    fake.userLanguage = 0x040C;

    TxtLoader::createInstance();
    // Four strings are set but three answers come back: the null gets FALSE, and "0000040C" behind
    // it is not reached, so the French user gets English.
    EXPECT_EQ (fake.answers, (std::vector<BOOL>{TRUE, TRUE, FALSE}));
    EXPECT_FALSE (TxtLoader::getInstance()->isLanguageAvailable (1));
    EXPECT_EQ (TxtLoader::getInstance()->getCurrentLanguage(), 0);
    TxtLoader::deleteInstance();
}

// A second scan starts from English alone, whatever the first one found.
TEST (StartupLanguageScan, ChoosingAgainClearsTheFlags)
{
    FakeLocales fake;
    fake.installed = {"00000411", "00000407"};
    fake.userLanguage = 0x0411;
    TxtLoader::createInstance();
    auto* loader = TxtLoader::getInstance();
    // Proves that the first scan set German, so that the later false result shows a cleared flag.
    ASSERT_TRUE (loader->isLanguageAvailable (2));

    fake.installed = {"00000419"};
    fake.userLanguage = 0x0419;
    // Runs the scan again on the existing instance, which createInstance would not do.
    EXPECT_EQ (loader->chooseStartupLanguage(), 6);
    EXPECT_FALSE (loader->isLanguageAvailable (2));
    EXPECT_FALSE (loader->isLanguageAvailable (11));
    EXPECT_TRUE (loader->isLanguageAvailable (0));
    TxtLoader::deleteInstance();
}
} // namespace

#if !defined(_WIN32)
// The production path: the system's locale calls, with every glibc locale
// installed (locales-all) and the user's language taken from LC_ALL.
TEST (StartupLanguageSystem, JapaneseUserWithAllLocalesInstalled)
{
    const char* saved = std::getenv ("LC_ALL");
    // Copied because setenv may invalidate the pointer from getenv. Afterwards the pointer serves
    // just to tell an unset variable from an empty one.
    const std::string savedValue = saved != nullptr ? saved : "";
    setenv ("LC_ALL", "ja_JP.UTF-8", 1);

    TxtLoader::createInstance();
    const auto* loader = TxtLoader::getInstance();
    EXPECT_EQ (loader->getCurrentLanguage(), 11);
    for (int i = 0; i < TxtLoader::numLanguages; ++i)
        EXPECT_TRUE (loader->isLanguageAvailable (i)) << "language " << i;
    EXPECT_EQ (loader->getText (6), juce::String::fromUTF8 ("キャンセル"));
    TxtLoader::deleteInstance();

    saved != nullptr ? setenv ("LC_ALL", savedValue.c_str(), 1) : unsetenv ("LC_ALL");
}
#endif
