#pragma once

#include <string>

namespace klvemu::os
{
// The few operating-system calls of the emulated HID bus, one implementation
// per system (EmuOsPosix.cpp, EmuOsWin32.cpp).

// What a failed hidapi call leaves for its caller to read: errno, or on
// Windows the thread's last error.
enum class Error
{
    notFound,
    accessDenied,
    ioFailed,
    interrupted // by a signal; Windows has none, so there an aborted read
};
void setError (Error error);

// hidapi's hidraw backend polls before a read with a time limit, and the
// poll of a removed device's node fails even while it holds reports. What
// Windows' HID class driver does with the reports of a removed device is
// not modelled: there they are read first.
#if defined(_WIN32)
constexpr bool pollSeesRemovalFirst = false;
#else
constexpr bool pollSeesRemovalFirst = true;
#endif

// Makes the folder if it is not there yet.
void makeFolder (const std::string& path);

// A new folder of the process's own for the nodes, removed with the nodes in
// it when the process ends.
std::string makeOwnFolder();

// A device's node file. A denied node cannot be opened, on POSIX by anyone
// (no permissions at all), as a hidraw node without the access rule; the
// bridge's lock on Windows is no file, so there it is a plain file.
void makeNode (const std::string& path, bool denied);
void setNodeDenied (const std::string& path, bool denied);
void removeFile (const std::string& path);
} // namespace klvemu::os
