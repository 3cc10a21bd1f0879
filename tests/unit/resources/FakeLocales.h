#pragma once

#include "resources/TxtLoader.h"

#include <string>
#include <vector>

// A stand-in for the system's locale calls: the installed locales and the
// user's language come from the test, and what the loader's callback
// answered is kept. Put in place for one test's life.
struct FakeLocales
{
    // Locale strings passed in turn; nullptr is passed as a null string.
    std::vector<const char*> installed;
    LANGID userLanguage = 0x0409;

    // Filled by the enumeration.
    std::vector<BOOL> answers;
    DWORD flagsSeen = 0;
    // Called before the first locale string, while the loader chooses.
    void (*onEnumerate)() = nullptr;

    FakeLocales()
    {
        current() = this;
        TxtLoader::setLocaleCalls ({&enumerate, &userDefault});
    }
    ~FakeLocales()
    {
        TxtLoader::setLocaleCalls ({});
        current() = nullptr;
    }

    static FakeLocales*& current()
    {
        static FakeLocales* fake = nullptr;
        return fake;
    }

    static BOOL WINAPI enumerate (LOCALE_ENUMPROCA callback, DWORD flags)
    {
        auto& fake = *current();
        fake.flagsSeen = flags;
        if (fake.onEnumerate != nullptr)
            fake.onEnumerate();

        for (const char* locale : fake.installed)
        {
            std::string copy = locale != nullptr ? locale : "";
            const BOOL more = callback (locale != nullptr ? copy.data() : nullptr);
            fake.answers.push_back (more);
            if (!more)
                break;
        }
        return TRUE;
    }

    static LANGID WINAPI userDefault() { return current()->userLanguage; }
};
