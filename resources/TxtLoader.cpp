/*
 * Keeps the one TxtLoader instance, fills its strings from the embedded tables and picks the
 * language to start in. Every table goes through readSection: the constructor reads the names of
 * all languages once, and setLanguage replaces the message texts at each change. On creation,
 * chooseStartupLanguage resets the availability flags, has the system call addInstalledLocale for
 * the installed locales, and then matches the user's language against languageIds. One index runs
 * through the message tables, languageIds, names and flags, so a language must take the same place
 * in all of them. Nothing here is locked, so calls must come from one thread.
 */
#include "resources/TxtLoader.h"

#include "resources/TextTable.h"

#include "KLVData.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
TxtLoader* instance = nullptr;
TxtLoader::LocaleCalls localeCalls;

struct TableBytes
{
    const char* data;
    int size;
};

// The message table of each language index. Built on each call, not as a
// static array, because the binary-data pointers are themselves globals
// whose initialisation order is not ours.
TableBytes messageTable (int languageIndex)
{
    // In the order of languageIds: index 8 is strings_08_zhs here and 0x0804 there. The index is
    // not checked, so the caller must pass 0 to 11.
    const TableBytes tables[TxtLoader::numLanguages] = {
        {KLVData::strings_00_en_txt, KLVData::strings_00_en_txtSize},
        {KLVData::strings_01_fr_txt, KLVData::strings_01_fr_txtSize},
        {KLVData::strings_02_de_txt, KLVData::strings_02_de_txtSize},
        {KLVData::strings_03_es_txt, KLVData::strings_03_es_txtSize},
        {KLVData::strings_04_it_txt, KLVData::strings_04_it_txtSize},
        {KLVData::strings_05_nl_txt, KLVData::strings_05_nl_txtSize},
        {KLVData::strings_06_ru_txt, KLVData::strings_06_ru_txtSize},
        {KLVData::strings_07_pt_txt, KLVData::strings_07_pt_txtSize},
        {KLVData::strings_08_zhs_txt, KLVData::strings_08_zhs_txtSize},
        {KLVData::strings_09_zht_txt, KLVData::strings_09_zht_txtSize},
        {KLVData::strings_10_ko_txt, KLVData::strings_10_ko_txtSize},
        {KLVData::strings_11_ja_txt, KLVData::strings_11_ja_txtSize},
    };
    return tables[languageIndex];
}

// Reads one section of a table into `list`; entries the table does not hold
// keep their text.
template <size_t capacity>
void readSection (TableBytes table, int kind, juce::String (&list)[capacity])
{
    std::string utf8[capacity];
    // The capacity is deduced from the array itself, so readTable is given the limit of the very
    // list that is filled.
    const int count = TextTable::readTable (table.data, (size_t) table.size, kind, utf8, (int) capacity);

    for (int i = 0; i < count; ++i)
        list[i] = juce::String::fromUTF8 (utf8[i].data(), (int) utf8[i].size());
}

bool inRange (int index, int count)
{
    // A negative index turns into a huge unsigned number, -1 into 4294967295, so one comparison
    // rejects both ends.
    return (unsigned int) index < (unsigned int) count;
}
} // namespace

const LANGID TxtLoader::languageIds[numLanguages] = {
    0x0409, 0x040C, 0x0407, 0x040A, 0x0410, 0x0413, 0x0419, 0x0816, 0x0804, 0x0404, 0x0412, 0x0411,
};

TxtLoader::TxtLoader()
{
    const TableBytes languages{KLVData::languages_txt, KLVData::languages_txtSize};
    readSection (languages, TextTable::fontNames, fontNames);
    readSection (languages, TextTable::languageNames, languageNames);
}

void TxtLoader::createInstance()
{
    if (instance != nullptr)
        return;

    // Stored before the language is chosen: the locale scan's callback
    // reaches the flags through getInstance.
    instance = new TxtLoader();
    instance->setLanguage (instance->chooseStartupLanguage());
}

TxtLoader* TxtLoader::getInstance()
{
    if (instance == nullptr)
        createInstance();
    return instance;
}

void TxtLoader::deleteInstance()
{
    delete instance;
    // Cleared so that the next getInstance builds a new instance. References handed out by the
    // getters end with the old one, while localeCalls stays set.
    instance = nullptr;
}

const juce::String& TxtLoader::getCurrentFontName() const
{
    return getFontName (currentLanguage);
}

const juce::String& TxtLoader::getFontName (int languageIndex) const
{
    return inRange (languageIndex, numLanguages) ? fontNames[languageIndex] : emptyText;
}

const juce::String& TxtLoader::getLanguageName (int languageIndex) const
{
    return inRange (languageIndex, numLanguages) ? languageNames[languageIndex] : emptyText;
}

// For a valid entry the reference is to the stored string, which setLanguage overwrites in place:
// a caller that needs the old text must copy it.
const juce::String& TxtLoader::getText (int entry) const
{
    return inRange (entry, numTexts) ? texts[entry] : emptyText;
}

void TxtLoader::setLanguage (int languageIndex)
{
    // currentLanguage starts at -1, so the first call loads its table even for index 0.
    if (languageIndex == currentLanguage || !inRange (languageIndex, numLanguages))
        return;

    currentLanguage = languageIndex;
    readSection (messageTable (languageIndex), TextTable::messages, texts);
}

void TxtLoader::setLocaleCalls (LocaleCalls calls)
{
    // Has a say in the start-up language only if set before the instance is created.
    localeCalls = calls;
}

BOOL CALLBACK TxtLoader::addInstalledLocale (LPSTR localeString)
{
    if (localeString == nullptr)
        return FALSE;

    // The last two hexadecimal digits of the locale identifier are the low
    // byte of its language: every region of a language counts.
    const auto length = std::strlen (localeString);
    // TRUE goes on with the next locale, while the FALSE above ends the enumeration.
    if (length < 2)
        return TRUE;

    auto& flags = getInstance()->languageAvailable;
    for (int i = 1; i < numLanguages; ++i)
    {
        char lowByte[3];
        // Two digits, zero-padded, plus the terminator: index 1, 0x040C, gives "0c", which matches
        // the end of "0000040C". Indexes 8 and 9 both give "04", so one Chinese locale marks both.
        std::snprintf (lowByte, sizeof (lowByte), "%02x", languageIds[i] & 0xFF);
        if (juce::CharacterFunctions::compareIgnoreCase (
                juce::CharPointer_ASCII (lowByte), juce::CharPointer_ASCII (localeString + length - 2)) == 0)
            flags[i] = true;
    }
    return TRUE;
}

int TxtLoader::chooseStartupLanguage()
{
    const auto enumSystemLocales =
        localeCalls.enumSystemLocales != nullptr ? localeCalls.enumSystemLocales : &::EnumSystemLocalesA;
    const auto getUserDefaultLangID = localeCalls.getUserDefaultLangID != nullptr
                                          ? localeCalls.getUserDefaultLangID
                                          : &::GetUserDefaultLangID;

    // The scan only ever sets flags, so they are cleared first. Index 0 stays true whatever is
    // installed, as it is the fallback of every other choice.
    languageAvailable[0] = true;
    for (int i = 1; i < numLanguages; ++i)
        languageAvailable[i] = false;

    enumSystemLocales (&TxtLoader::addInstalledLocale, LCID_INSTALLED);

    const LANGID userLanguage = getUserDefaultLangID();
    const auto availableOrEnglish = [this] (int index) { return languageAvailable[index] ? index : 0; };

    // Indexes 8 and 9 share this low byte, so the loop below would stop at 8 for both. The whole
    // identifier decides instead: 0x0C04 gives 9.
    if ((userLanguage & 0xFF) == 0x04)
    {
        switch (userLanguage)
        {
            case 0x0804:
                return availableOrEnglish (8);
            case 0x0404:
            case 0x0C04:
            case 0x1404:
            case 0x1004:
            case 0x7C04:
                return availableOrEnglish (9);
            default:
                return 0;
        }
    }

    // A region without an entry of its own still matches: 0x080A has the low byte of 0x040A and
    // gives index 3, or 0 if no such locale is installed.
    for (int i = 0; i < numLanguages; ++i)
        if ((languageIds[i] & 0xFF) == (userLanguage & 0xFF))
            return availableOrEnglish (i);

    return 0;
}
