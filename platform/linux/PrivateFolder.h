#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
// A folder that only this user can enter, held open: what the program keeps
// in it is reached through the descriptor of the folder that was checked,
// never through a path that could be swapped for another meanwhile.
class PrivateFolder
{
public:
    // The runtime folder when it is an absolute path to a folder of this user
    // that nobody else may enter; otherwise <fallbackBase>/<name>-<uid>, made
    // with mode 0700 when absent. Neither is followed through a symbolic link.
    // Invalid when the fallback belongs to someone else, is a link or is open
    // to others: then the program keeps nothing there.
    static PrivateFolder find (const char* runtimeFolder, const juce::String& fallbackBase,
                               const juce::String& name);

    PrivateFolder() = default;
    PrivateFolder (PrivateFolder&&) noexcept;
    PrivateFolder& operator= (PrivateFolder&&) noexcept;
    ~PrivateFolder();

    bool isValid() const noexcept { return fd >= 0; }
    int descriptor() const noexcept { return fd; }

    // Where the folder was found, for messages.
    const juce::String& getPath() const noexcept { return path; }

    // A path to an entry that resolves through the open descriptor, for the
    // calls that take only paths (a socket's bind and connect).
    juce::String entryPath (const juce::String& entry) const;

    // True when the open folder belongs to this user and no one else may
    // enter, read or write it.
    static bool isPrivate (int folderDescriptor);

private:
    PrivateFolder (int descriptor, juce::String where);
    static int openChecked (const juce::String& where);

    int fd = -1;
    juce::String path;

    JUCE_DECLARE_NON_COPYABLE (PrivateFolder)
};
} // namespace platform
