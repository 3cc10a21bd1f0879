// On Windows, EnumSystemLocalesA and GetUserDefaultLangID are the system's
// own (kernel32), declared by <windows.h> through platform/Locale.h; there is
// nothing to define here.
#include "platform/Locale.h"
