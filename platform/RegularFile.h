#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

namespace platform
{
// A regular file opened for reading, and nothing else. A FIFO, a device, a
// socket or a folder in its place is refused at once, without waiting and
// without reading from it: the open itself never blocks (on Linux the path is
// looked at first, then opened with O_NONBLOCK and the opened descriptor
// looked at again, so a swap between the two is caught too).
//
// Reads are positioned, so one open file serves any order of reads; a file
// that shrinks or changes meanwhile only makes reads come back short. Closes
// itself when destroyed. Any thread; one object is not shared between threads.
class RegularFile
{
public:
    enum class Status
    {
        open,
        missing,    // nothing at that path (or a folder on the way is missing)
        folder,     // a folder
        notRegular, // a FIFO, a device, a socket: not a file of bytes at rest
        cannotOpen  // there, but the system refuses (permissions and the like)
    };

    explicit RegularFile (const juce::File&);
    ~RegularFile();

    Status getStatus() const noexcept { return status; }
    bool isOpen() const noexcept { return status == Status::open; }

    // Why it is not open, or why the last read failed, in words ("a FIFO
    // (named pipe), not a regular file", "Permission denied").
    const std::string& getProblem() const noexcept { return problem; }

    // The file's size in bytes when it was opened.
    uint64_t getSize() const noexcept { return size; }

    // Reads up to count bytes from offset, trying again until count bytes
    // have come or the file ends: the number read (short only at the file's
    // end), or -1 when the system reports an error.
    int64_t read (uint64_t offset, void* buffer, size_t count);

    // What lies at a path, without opening it: for refusing to write over
    // anything but a regular file.
    enum class Kind
    {
        missing,
        regular,
        folder,
        other // FIFO, device, socket, or not to be told
    };

    static Kind kindOf (const juce::File&);

private:
    Status status = Status::cannotOpen;
    std::string problem;
    uint64_t size = 0;
    intptr_t handle = -1; // a file descriptor, or a Windows HANDLE

    JUCE_DECLARE_NON_COPYABLE (RegularFile)
};
} // namespace platform
