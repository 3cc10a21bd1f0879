#pragma once

// The basic Windows types and macros that the program's Windows-shaped
// interfaces use, declared once for every platform that lacks <windows.h>.
#if !defined(_WIN32)
# include <cstdint>

typedef int BOOL;
typedef unsigned int UINT;
typedef std::uint32_t DWORD;

# ifndef TRUE
#  define TRUE 1
# endif
# ifndef FALSE
#  define FALSE 0
# endif
# ifndef WINAPI
#  define WINAPI
# endif
# ifndef CALLBACK
#  define CALLBACK
# endif
#endif
