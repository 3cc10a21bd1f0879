#pragma once

#include "platform/Locale.h"
#include "resources/TextEntry.h"

#include <juce_core/juce_core.h>

// The program's texts: the twelve language and font names and the twenty
// message texts of the current language, read from the tables embedded in
// the program, and the choice of the start-up language from the system's
// locales. A process-wide singleton, used on the message thread only.
class TxtLoader
{
public:
    static constexpr int numLanguages = 12;
    static constexpr int numTexts = (int) TextEntry::failedReason + 1;

    // Windows language identifier of each language index.
    static const LANGID languageIds[numLanguages];

    // Creates the instance if there is none, then chooses the start-up
    // language and loads its texts.
    static void createInstance();
    // Returns the instance, creating it first if there is none.
    static TxtLoader* getInstance();
    static void deleteInstance();

    virtual ~TxtLoader() = default;

    // Each returns the empty text for an index out of range (negative too).
    const juce::String& getCurrentFontName() const;
    const juce::String& getFontName (int languageIndex) const;
    const juce::String& getLanguageName (int languageIndex) const;
    const juce::String& getText (int entry) const;
    const juce::String& getText (TextEntry entry) const { return getText ((int) entry); }

    // Loads the texts of another language; does nothing for the current one
    // or an index out of 0 to 11.
    void setLanguage (int languageIndex);

    // Sets languageAvailable from the installed locales and returns the
    // start-up language index for the user's default language.
    int chooseStartupLanguage();

    // Where chooseStartupLanguage gets its answers: the system's calls, or
    // others put in place by a test. A null member means the system's call.
    struct LocaleCalls
    {
        BOOL (WINAPI* enumSystemLocales) (LOCALE_ENUMPROCA, DWORD) = nullptr;
        LANGID (WINAPI* getUserDefaultLangID)() = nullptr;
    };
    static void setLocaleCalls (LocaleCalls calls);

    // Read by the update controller to fill its language box.
    int getCurrentLanguage() const noexcept { return currentLanguage; }
    // False for an index out of range.
    bool isLanguageAvailable (int languageIndex) const noexcept
    {
        return (unsigned) languageIndex < (unsigned) numLanguages && languageAvailable[languageIndex];
    }

private:
    int currentLanguage = -1;
    bool languageAvailable[numLanguages] = {true};

    TxtLoader();

    static BOOL CALLBACK addInstalledLocale (LPSTR localeString);

    const juce::String emptyText;
    juce::String fontNames[numLanguages];
    juce::String languageNames[numLanguages];
    juce::String texts[numTexts];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TxtLoader)
};
