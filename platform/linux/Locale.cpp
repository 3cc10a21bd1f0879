#include "platform/Locale.h"
#include "platform/linux/LocaleTable.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <locale.h>
#include <string>

// Linux stand-ins for the Windows locale calls, answering from glibc: the
// installed locales are the compiled ones (what `locale -a` lists), and the
// user's language is the POSIX locale setting for messages.

namespace
{
// True when glibc has this locale compiled, in UTF-8 or in its own codeset.
// Every compiled locale has the small identification category; loading only
// that keeps the scan of the whole table quick.
bool isInstalled (const char* name)
{
    for (const auto& candidate : {std::string (name) + ".UTF-8", std::string (name)})
    {
        if (locale_t loc = newlocale (LC_IDENTIFICATION_MASK, candidate.c_str(), (locale_t) 0))
        {
            freelocale (loc);
            return true;
        }
    }
    return false;
}

const char* firstSet (std::initializer_list<const char*> variables)
{
    for (const char* variable : variables)
        if (const char* value = std::getenv (variable); value != nullptr && *value != 0)
            return value;
    return "";
}
} // namespace

BOOL WINAPI EnumSystemLocalesA (LOCALE_ENUMPROCA callback, DWORD flags)
{
    if (callback == nullptr || flags != LCID_INSTALLED)
        return FALSE;

    for (auto* entry = platform::LocaleTable::begin(); entry != platform::LocaleTable::end(); ++entry)
    {
        if (!isInstalled (entry->name))
            continue;

        char text[16];
        std::snprintf (text, sizeof (text), "%08X", (unsigned) entry->lcid);
        if (!callback (text))
            break;
    }
    return TRUE;
}

// The locale category that decides the language of messages, as POSIX reads it.
LANGID WINAPI GetUserDefaultLangID()
{
    return platform::LocaleTable::langIdForName (firstSet ({"LC_ALL", "LC_MESSAGES", "LANG"}));
}
