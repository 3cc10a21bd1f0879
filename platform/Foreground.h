#pragma once

// Permission for another process to bring a window to the foreground.
// A real call on Windows; nothing to grant elsewhere.
#if defined(_WIN32)
# include <windows.h>
#else
# define ASFW_ANY ((unsigned long) -1)
inline int AllowSetForegroundWindow (unsigned long)
{
    return 1;
}
#endif
