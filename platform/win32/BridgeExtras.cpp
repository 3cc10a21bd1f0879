#include "platform/BridgeExtras.h"

#include <initializer_list>

#include <windows.h>

namespace platform
{
void* bridgeFunction (const char* name)
{
    // The program for real controllers has hidbridge.dll, the demo the
    // simulated one.
    for (auto* library : {"hidbridge.dll", "hidbridge_sim.dll"})
        if (auto module = GetModuleHandleA (library))
            return reinterpret_cast<void*> (GetProcAddress (module, name));
    return nullptr;
}
} // namespace platform
