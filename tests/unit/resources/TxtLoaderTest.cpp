/*
 * Checks the embedded language and message tables and the texts that TxtLoader serves from them.
 * The TxtLoaderTables tests look at the raw resources in KLVData. The fixture's tests start from
 * an English loader and move it with setLanguage, after which getText and getCurrentFontName
 * answer for the new language. The creation tests follow the shared instance from its first use to
 * its deletion. Expected texts are written out here, so a changed table entry may need the same
 * change in this code.
 */
#include "resources/TxtLoader.h"
#include "FakeLocales.h"
#include "resources/TextTable.h"

#include "KLVData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const char* const allLocales[] = {"00000409", "0000040C", "00000407", "0000040A", "00000410", "00000413",
                                  "00000419", "00000816", "00000804", "00000404", "00000412", "00000411"};

// A loader that starts in English with every language offered.
class TxtLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The locales must be in place before createInstance, which scans them. The user language
        // is left at the fake's own value, and EnglishTexts asserts that this leads to language 0.
        fake.installed.assign (std::begin (allLocales), std::end (allLocales));
        TxtLoader::createInstance();
        loader = TxtLoader::getInstance();
    }

    // Runs before the members are destroyed, so the fake still exists while the loader is deleted.
    void TearDown() override { TxtLoader::deleteInstance(); }

    FakeLocales fake;
    TxtLoader* loader = nullptr;
};

// Counts overlapping matches too, because the search goes on one character after each hit. In
// "%d.%02d" it finds "%" twice.
int count (const juce::String& text, const char* what)
{
    int n = 0;
    for (int i = text.indexOf (what); i >= 0; i = text.indexOf (i + 1, what))
        ++n;
    return n;
}

TEST (TxtLoaderTables, LanguageTableIsEmbeddedWhole)
{
    // An exact byte count, so an edit that changes the length of the table has to change this
    // number.
    EXPECT_EQ (KLVData::languages_txtSize, 471);
}

// Every message table: BOM line, ":STR", empty line, "", empty line, entries
// 1 to 19 in quotes, empty line, ":EOF", CR LF after every line.
TEST (TxtLoaderTables, EveryMessageTableHasTheFixedLayout)
{
    // Compared with numLanguages at the end. Without that, the test would pass if no resource name
    // matched the prefix.
    int tables = 0;
    for (int r = 0; r < KLVData::namedResourceListSize; ++r)
    {
        const juce::String name (KLVData::namedResourceList[r]);
        if (!name.startsWith ("strings_"))
            continue;
        ++tables;

        int size = 0;
        const char* data = KLVData::getNamedResource (name.toRawUTF8(), size);
        const std::string bytes (data, (size_t) size);
        SCOPED_TRACE (name);

        std::vector<std::string> lines;
        // Splits at CR LF pairs alone, so a lone CR or LF stays inside its line and is found
        // below. Bytes after the last pair reach no line, hence the separate check of the total
        // size.
        for (size_t start = 0, end; (end = bytes.find ("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back (bytes.substr (start, end - start));

        // Five lines before the entries, 19 entries and two lines after them. The indexing below
        // relies on this count, so the test stops here if it is wrong.
        ASSERT_EQ (lines.size(), 26u);
        EXPECT_EQ (bytes.size(), bytes.rfind ("\r\n") + 2) << "ends with a line end";
        EXPECT_EQ (lines[0], "\xEF\xBB\xBF");
        EXPECT_EQ (lines[1], ":STR");
        EXPECT_EQ (lines[2], "");
        EXPECT_EQ (lines[3], "\"\"");
        EXPECT_EQ (lines[4], "");
        for (size_t i = 5; i < 24; ++i)
        {
            // Two quotes and at least one byte between them.
            EXPECT_GE (lines[i].size(), 3u) << "line " << i;
            EXPECT_EQ (lines[i].front(), '"') << "line " << i;
            EXPECT_EQ (lines[i].back(), '"') << "line " << i;
            // Without backslashes the texts contain no escapes, so the bytes between the quotes
            // are the text itself.
            EXPECT_EQ (lines[i].find_first_of ("\r\n\\"), std::string::npos) << "line " << i;
        }
        EXPECT_EQ (lines[24], "");
        EXPECT_EQ (lines[25], ":EOF");

        // One slot more than the 20 entries. With exactly 20, a table with too many entries would
        // be cut to 20 and pass.
        std::string entries[21];
        EXPECT_EQ (TextTable::readTable (data, (size_t) size, TextTable::messages, entries, 21), 20);
    }
    EXPECT_EQ (tables, TxtLoader::numLanguages);
}

TEST_F (TxtLoaderTest, ReadsFontAndLanguageNames)
{
    // The position in both arrays is the language index.
    const char* const fonts[] = {"Arial", "Arial", "Arial",  "Arial",  "Arial",     "Arial",
                                 "Arial", "Arial", "SimHei", "SimHei", "BatangChe", "MS UI Gothic"};
    const char* const names[] = {"English", "Français",  "Deutsch",  "Español",  "Italiano", "Nederlands",
                                 "Русский", "Português", "简体中文", "繁體中文", "한국어",   "日本語"};

    for (int i = 0; i < TxtLoader::numLanguages; ++i)
    {
        EXPECT_EQ (loader->getFontName (i), juce::String (fonts[i])) << i;
        // The names hold bytes above 127, which juce::String takes through fromUTF8 and not
        // through its plain char constructor.
        EXPECT_EQ (loader->getLanguageName (i), juce::String::fromUTF8 (names[i])) << i;
    }
}

TEST_F (TxtLoaderTest, EnglishTexts)
{
    ASSERT_EQ (loader->getCurrentLanguage(), 0);
    EXPECT_EQ (loader->getCurrentFontName(), "Arial");
    EXPECT_EQ (loader->getText (0), "");
    EXPECT_EQ (loader->getText (1), "KLV");
    EXPECT_EQ (loader->getText (3), "Updater Program");
    EXPECT_EQ (loader->getText (13), "Current Version: Ver. %d.%02d");
    EXPECT_EQ (loader->getText (19), "It was not possible to update the program.");
}

// Entry 0 empty, 1 and 2 the model names, the others present, and the
// placeholders that the controller fills (and nothing else with a '%').
TEST_F (TxtLoaderTest, EveryLanguageHasAllEntriesAndItsPlaceholders)
{
    for (int language = 0; language < TxtLoader::numLanguages; ++language)
    {
        loader->setLanguage (language);
        // Stops here if the switch did not happen, as the checks below would otherwise run on the
        // previous language's texts.
        ASSERT_EQ (loader->getCurrentLanguage(), language);
        EXPECT_EQ (loader->getCurrentFontName(), loader->getFontName (language));
        SCOPED_TRACE (loader->getLanguageName (language));

        EXPECT_TRUE (loader->getText (0).isEmpty());
        EXPECT_EQ (loader->getText (1), "KLV");
        EXPECT_EQ (loader->getText (2), "KLV-R4");
        for (int entry = 1; entry < TxtLoader::numTexts; ++entry)
            EXPECT_TRUE (loader->getText (entry).isNotEmpty()) << "entry " << entry;

        const bool portuguese = language == 7;
        for (int entry : {11, 12, 15, 17})
        {
            // In Portuguese neither entry contains "%s": entry 17 has no percent sign, and entry
            // 15 has a space between the percent sign and the "s".
            const int expected = portuguese && (entry == 15 || entry == 17) ? 0 : 1;
            EXPECT_EQ (count (loader->getText (entry), "%s"), expected) << "entry " << entry;
        }
        for (int entry : {13, 14})
        {
            EXPECT_EQ (count (loader->getText (entry), "%d.%02d"), 1) << "entry " << entry;
            // The version placeholder itself has two percent signs, so a count of 2 rules out any
            // other placeholder.
            EXPECT_EQ (count (loader->getText (entry), "%"), 2) << "entry " << entry;
        }
        for (int entry : {3, 4, 5, 6, 7, 8, 9, 10, 16, 18, 19})
            EXPECT_FALSE (loader->getText (entry).containsChar ('%')) << "entry " << entry;
    }
}

TEST_F (TxtLoaderTest, RowsThatSetLanguagesApart)
{
    const struct
    {
        int language, entry;
        const char* text;
    } rows[] = {
        {10, 5, "시작"},
        {10, 6, "취소"},
        {10, 7, "닫기"},
        {7, 15, "Atualizando o firmware do seu% s."},
        {7, 17, "A versão foi actualizada."},
        {5, 15, "De firmware van uw %swordt bijgewerkt."},
        {4, 13, "Versione attualmente installata: %d.%02d"},
        {4, 14, "Versione aggiornata: %d.%02d"},
        {9, 13, "目前版本： %d.%02d版"},
        {9, 14, "更新版本： %d.%02d版"},
        {11, 13, "現在のバージョン\u3000：\u3000Ver%d.%02d"},
        {11, 14, "更新バージョン\u3000：\u3000Ver%d.%02d"},
        {1, 4, "OK"},
        {2, 4, "OK"},
        {4, 4, "OK"},
        {7, 4, "OK"},
        {11, 4, "OK"},
        {10, 4, "OK"},
        {2, 5, "Start"},
        {4, 5, "Start"},
    };

    for (const auto& row : rows)
    {
        // Neighbouring rows often share a language, and setting the current language again does
        // not reload it.
        loader->setLanguage (row.language);
        EXPECT_EQ (loader->getText (row.entry), juce::String::fromUTF8 (row.text))
            << "language " << row.language << " entry " << row.entry;
    }

    // Entry 16 of language 6 ends in exactly one space, which must survive the reading.
    loader->setLanguage (6);
    EXPECT_TRUE (loader->getText (16).endsWithChar (' '));
    EXPECT_FALSE (loader->getText (16).endsWith ("  "));
}

TEST_F (TxtLoaderTest, KoreanKeepsTheOtherEntriesInEnglish)
{
    // Copies taken while the loader is still in English. getText returns a reference, and what it
    // refers to changes with the language.
    juce::StringArray english;
    for (int entry = 0; entry < TxtLoader::numTexts; ++entry)
        english.add (loader->getText (entry));

    loader->setLanguage (10);
    // Entries 5 to 7 are translated and must differ; the rest must equal the English ones.
    for (int entry = 0; entry < TxtLoader::numTexts; ++entry)
        if (entry < 5 || entry > 7)
            EXPECT_EQ (loader->getText (entry), english[entry]) << "entry " << entry;
        else
            EXPECT_NE (loader->getText (entry), english[entry]) << "entry " << entry;
}

TEST_F (TxtLoaderTest, IndicesOutOfRangeGiveTheEmptyText)
{
    // Index 20 is the first one past the entries. The addresses are compared below because all the
    // lookups share a single empty string for a bad index.
    const juce::String& empty = loader->getText (20);
    EXPECT_TRUE (empty.isEmpty());
    EXPECT_EQ (&loader->getText (-1), &empty);
    EXPECT_EQ (&loader->getText (1000), &empty);
    EXPECT_EQ (&loader->getFontName (12), &empty);
    EXPECT_EQ (&loader->getFontName (-1), &empty);
    EXPECT_EQ (&loader->getLanguageName (12), &empty);
    EXPECT_EQ (&loader->getLanguageName (-1), &empty);
    EXPECT_NE (&loader->getText (0), &empty) << "entry 0 is a text of its own";
}

// A reload assigns new strings; without one the texts keep their storage.
TEST_F (TxtLoaderTest, SettingTheCurrentLanguageDoesNotReload)
{
    loader->setLanguage (1);
    // The address of the characters tells a reload from a call that did nothing, which equal text
    // could not.
    const auto* before = loader->getText (3).getCharPointer().getAddress();

    loader->setLanguage (1);
    EXPECT_EQ (loader->getText (3).getCharPointer().getAddress(), before);

    // Passing through another language forces language 1 to be loaded afresh.
    loader->setLanguage (2);
    loader->setLanguage (1);
    EXPECT_EQ (loader->getCurrentLanguage(), 1);
    EXPECT_NE (loader->getText (3).getCharPointer().getAddress(), before);
}

TEST_F (TxtLoaderTest, LanguageOutOfRangeIsIgnored)
{
    loader->setLanguage (3);
    // Valid indices are 0 to 11, so 12 is the first one past the end.
    loader->setLanguage (12);
    loader->setLanguage (-1);
    EXPECT_EQ (loader->getCurrentLanguage(), 3);
    EXPECT_EQ (loader->getText (6), "Cancelar");
}

TEST_F (TxtLoaderTest, CreateInstanceKeepsTheExistingInstance)
{
    // English would be the choice of a new scan, so language 5 still being set shows that
    // createInstance left the loader alone.
    loader->setLanguage (5);
    TxtLoader::createInstance();
    EXPECT_EQ (TxtLoader::getInstance(), loader);
    EXPECT_EQ (loader->getCurrentLanguage(), 5);
}

// The locale scan reaches the loader through getInstance while it is being
// created: the instance is already stored, and no language is loaded yet.
TEST (TxtLoaderCreation, InstanceIsStoredBeforeTheLanguageIsChosen)
{
    // Static, so that the lambda can use them without a capture. The starting values 99 and "not
    // called" differ from the expected ones, so the test fails if the hook does not run.
    static TxtLoader* seen = nullptr;
    static int languageSeen = 99;
    static juce::String fontSeen = "not called";

    FakeLocales fake;
    fake.installed = {"00000411"};
    fake.userLanguage = 0x0411;
    fake.onEnumerate = []
    {
        seen = TxtLoader::getInstance();
        languageSeen = seen->getCurrentLanguage();
        fontSeen = seen->getCurrentFontName();
    };

    TxtLoader::createInstance();
    EXPECT_EQ (seen, TxtLoader::getInstance());
    // -1 stands for no language loaded, and as an index out of range it yields the empty font
    // name.
    EXPECT_EQ (languageSeen, -1);
    EXPECT_EQ (fontSeen, "");
    EXPECT_EQ (TxtLoader::getInstance()->getCurrentLanguage(), 11);
    EXPECT_EQ (TxtLoader::getInstance()->getCurrentFontName(), "MS UI Gothic");

    TxtLoader::deleteInstance();
    // Releases the string now rather than at the end of the program.
    fontSeen = {};
}

TEST (TxtLoaderCreation, GetInstanceCreatesAndDeleteInstanceClears)
{
    FakeLocales fake;
    // No createInstance call comes first: getInstance has to build the loader and choose its
    // language by itself.
    auto* first = TxtLoader::getInstance();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getCurrentLanguage(), 0);
    EXPECT_EQ (TxtLoader::getInstance(), first);

    TxtLoader::deleteInstance();
    TxtLoader::deleteInstance(); // nothing left: harmless
}
} // namespace
