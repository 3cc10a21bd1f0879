#pragma once

// Calls that this project's device bridges add to the HID library's own, found
// at run time in the bridge the program was started with; the maker's library
// lacks them, and the program then does without.
namespace platform
{
// The bridge's exported function of that name, or null.
void* bridgeFunction (const char* name);
} // namespace platform
