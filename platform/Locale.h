#pragma once

// The two Windows national-language calls the program uses, under their
// Windows names: on Windows they come from <windows.h>, elsewhere this header
// declares them and platform/<os>/Locale.cpp provides them. Message thread.
//
//  - EnumSystemLocalesA (callback, LCID_INSTALLED) passes each installed
//    locale's identifier as eight hexadecimal digits ("00000407") to the
//    callback, until it returns FALSE.
//  - GetUserDefaultLangID() gives the user's language identifier (0x0407).

#if defined(_WIN32)
# ifndef NOMINMAX
#  define NOMINMAX
# endif
# ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
# endif
# include <windows.h>
#else
# include <cstdint>

# include "platform/Win32Types.h"

using LANGID = std::uint16_t;
using LCID = DWORD;
using LPSTR = char*;

using LOCALE_ENUMPROCA = BOOL (CALLBACK*) (LPSTR);

constexpr DWORD LCID_INSTALLED = 1;

BOOL WINAPI EnumSystemLocalesA (LOCALE_ENUMPROCA callback, DWORD flags);
LANGID WINAPI GetUserDefaultLangID();
#endif
