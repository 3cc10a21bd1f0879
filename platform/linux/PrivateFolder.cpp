#include "platform/linux/PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
PrivateFolder::PrivateFolder (int descriptor, juce::String where) : fd (descriptor), path (std::move (where))
{
}

PrivateFolder::PrivateFolder (PrivateFolder&& other) noexcept : fd (other.fd), path (std::move (other.path))
{
    other.fd = -1;
}

PrivateFolder& PrivateFolder::operator= (PrivateFolder&& other) noexcept
{
    std::swap (fd, other.fd);
    std::swap (path, other.path);
    return *this;
}

PrivateFolder::~PrivateFolder()
{
    if (fd >= 0)
        close (fd);
}

bool PrivateFolder::isPrivate (int folderDescriptor)
{
    struct stat st
    {
    };
    return fstat (folderDescriptor, &st) == 0 && S_ISDIR (st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 077) == 0;
}

int PrivateFolder::openChecked (const juce::String& where)
{
    if (!juce::File::isAbsolutePath (where))
        return -1;

    // O_NOFOLLOW: a link in the folder's place is refused, not followed.
    const int descriptor = open (where.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return -1;

    if (!isPrivate (descriptor))
    {
        close (descriptor);
        return -1;
    }
    return descriptor;
}

PrivateFolder PrivateFolder::find (const char* runtimeFolder, const juce::String& fallbackBase,
                                   const juce::String& name)
{
    if (runtimeFolder != nullptr && *runtimeFolder != 0)
    {
        const auto where = juce::String::fromUTF8 (runtimeFolder);
        const int descriptor = openChecked (where);
        if (descriptor >= 0)
            return PrivateFolder (descriptor, where);
    }

    // The shared temporary folder is sticky, so a folder of ours in it can be
    // neither removed nor renamed by anyone else. If another user made it
    // first, it is never used.
    const auto where = fallbackBase + "/" + name + "-" + juce::String ((juce::int64) getuid());
    mkdir (where.toRawUTF8(), 0700);
    return PrivateFolder (openChecked (where), where);
}

juce::String PrivateFolder::entryPath (const juce::String& entry) const
{
    return "/proc/self/fd/" + juce::String (fd) + "/" + entry;
}
} // namespace platform
