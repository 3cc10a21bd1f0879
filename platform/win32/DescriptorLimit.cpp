#include "platform/DescriptorLimit.h"

namespace platform
{
// Windows has no per-process limit of that kind.
void raiseDescriptorLimit() {}

bool canOpenFiles (int)
{
    return true;
}
} // namespace platform
