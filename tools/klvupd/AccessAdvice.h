#pragma once

#include "tools/klvupd/BridgeLibrary.h"

#include <string>

// What klvupd says when no KLV-R4 can be used but the bridge sees one that it
// cannot open: the cause (no access, in use by another program) and what to
// do, pointing at the access rule where it lies on this machine (installed by
// the package, or beside klvupd in a folder bundle or the build tree). Empty
// when the bridge sees no such controller or cannot tell.
namespace AccessAdvice
{
std::string forBlockedController (const BridgeLibrary& bridge, const std::string& toolFolder);

// True when that controller is blocked because the system refused the bridge
// a thread to read it: an update that cannot go on, not a missing controller.
bool threadRefused (const BridgeLibrary& bridge);
} // namespace AccessAdvice
