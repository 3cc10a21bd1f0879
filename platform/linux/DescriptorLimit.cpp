/*
 * Raises the soft limit on open descriptors to the hard one, and probes whether a given number
 * more can be opened.
 */
#include "platform/DescriptorLimit.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

namespace platform
{
void raiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit (RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit (RLIMIT_NOFILE, &limit);
}

bool canOpenFiles (int count)
{
    std::vector<int> opened;
    for (int i = 0; i < count; ++i)
    {
        const int fd = open ("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            break;
        opened.push_back (fd);
    }
    // Closed only now: the descriptors must all be open at once for the count to mean anything.
    for (const int fd : opened)
        close (fd);
    return (int) opened.size() == count;
}
} // namespace platform
