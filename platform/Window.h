#pragma once

// The few window-system calls the device link needs for its hidden
// notification window. On Windows they are the real user32/gdi32 calls.
//
// Elsewhere this header declares them with the same names and shapes, and
// platform/linux/Window.cpp implements them on JUCE's message loop: a window
// is a record with a window procedure and a queue of posted messages. A
// message posted from any thread is delivered on the message thread to the
// window procedure, in the order posted, and never after the window is
// destroyed. Like Windows, a window's queue is bounded: PostMessageA fails
// when it is full.
#if defined(_WIN32)
# include <windows.h>
#else
# include <cstdint>

# include "platform/Win32Types.h"

typedef void* HWND;
typedef void* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef void* HICON;
typedef void* HCURSOR;
typedef void* HBRUSH;
typedef void* HMENU;
typedef void* HGDIOBJ;
typedef void* LPVOID;
typedef const char* LPCSTR;
typedef unsigned short ATOM;
typedef std::uintptr_t WPARAM;
typedef std::intptr_t LPARAM;
typedef std::intptr_t LRESULT;

typedef LRESULT (*WNDPROC) (HWND, UINT, WPARAM, LPARAM);

struct WNDCLASSA
{
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

# define WM_USER 0x0400
# define WS_OVERLAPPEDWINDOW 0x00CF0000L
# define WS_DISABLED 0x08000000L
# define SW_HIDE 0
# define HWND_MESSAGE ((HWND) (std::intptr_t) -3) // a parent that makes a message-only window
# define BLACK_BRUSH 4
# define IDC_ARROW ((LPCSTR) (std::uintptr_t) 32512)
# define LoadCursor LoadCursorA

// C linkage and exported from the executable, so that a device bridge
// loaded as a shared library can post to the program's window, as it
// would through user32 on Windows.
extern "C"
{
    HMODULE GetModuleHandleA (LPCSTR moduleName);
    HCURSOR LoadCursorA (HINSTANCE instance, LPCSTR cursorName);
    HGDIOBJ GetStockObject (int object);
    ATOM RegisterClassA (const WNDCLASSA* windowClass);
    BOOL UnregisterClassA (LPCSTR className, HINSTANCE instance);
    HWND CreateWindowExA (DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                          int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
    BOOL ShowWindow (HWND window, int command);
    BOOL DestroyWindow (HWND window);
    LRESULT DefWindowProcA (HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    BOOL PostMessageA (HWND window, UINT message, WPARAM wParam, LPARAM lParam);
}
#endif
