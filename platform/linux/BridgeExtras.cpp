#include "platform/BridgeExtras.h"

#include <dlfcn.h>

namespace platform
{
void* bridgeFunction (const char* name)
{
    // The bridge is one of the program's own libraries (a NEEDED entry).
    return ::dlsym (RTLD_DEFAULT, name);
}
} // namespace platform
