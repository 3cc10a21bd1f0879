/*
 * Opens a disk file for reading at chosen offsets and sorts what can go wrong into a status and a
 * problem text. The constructor checks the path's attributes, then opens the file and measures it.
 * The status becomes open only when all of that has worked, and both read and the destructor go by
 * it. kindOf answers from the attributes alone, without opening anything.
 */
#include <windows.h>

#include "platform/RegularFile.h"

#include <algorithm>

namespace platform
{
namespace
{
    std::string lastErrorText (DWORD error)
    {
        wchar_t* text = nullptr;
        // The system allocates the buffer, so it goes back through LocalFree. Inserts such as %1
        // are left as they stand because no arguments are passed for them. trim drops the line
        // break that system messages end with; without a message, error 5 reads "system error 5".
        const auto n = ::FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                             FORMAT_MESSAGE_IGNORE_INSERTS,
                                         nullptr, error, 0, reinterpret_cast<wchar_t*> (&text), 0, nullptr);
        std::string result =
            n > 0 ? juce::String (text, n).trim().toStdString() : "system error " + std::to_string (error);
        if (text != nullptr)
            ::LocalFree (text);
        return result;
    }

    bool isMissing (DWORD error)
    {
        // A malformed name counts as missing too, since no file can exist under it.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
    }

    HANDLE toHandle (intptr_t h)
    {
        return reinterpret_cast<HANDLE> (h);
    }

    // Why the system refused, from its error code; always false.
    bool refused (DWORD error, RegularFile::Status& status, std::string& problem)
    {
        status = isMissing (error) ? RegularFile::Status::missing : RegularFile::Status::cannotOpen;
        problem = lastErrorText (error);
        return false;
    }

    // Sorts what GetFileAttributesW gave (called just before, for its
    // error); true when it may be a file of bytes.
    bool sortAttributes (DWORD attributes, RegularFile::Status& status, std::string& problem)
    {
        // The error code must be fetched before any other system call can replace it.
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return refused (::GetLastError(), status, problem);

        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        {
            status = RegularFile::Status::folder;
            problem = "a folder, not a file";
            return false;
        }

        if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0)
        {
            status = RegularFile::Status::notRegular;
            problem = "a device, not a regular file";
            return false;
        }

        return true;
    }
} // namespace

RegularFile::RegularFile (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty())
    {
        status = Status::missing;
        problem = "no path";
        return;
    }

    if (!sortAttributes (::GetFileAttributesW (path.toWideCharPointer()), status, problem))
        return;

    // Others may go on reading, writing or deleting it: the reads notice.
    const HANDLE h = ::CreateFileW (path.toWideCharPointer(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);

    if (h == INVALID_HANDLE_VALUE)
    {
        refused (::GetLastError(), status, problem);
        return;
    }

    LARGE_INTEGER length{};

    // Pipes and consoles can be opened by name as well; only a disk file has a fixed size and can
    // be read at any offset. The handle is closed here because the destructor closes it only in
    // the open state.
    if (::GetFileType (h) != FILE_TYPE_DISK || !::GetFileSizeEx (h, &length) || length.QuadPart < 0)
    {
        status = Status::notRegular;
        problem = "not a regular file";
        ::CloseHandle (h);
        return;
    }

    handle = reinterpret_cast<intptr_t> (h);
    size = (uint64_t) length.QuadPart;
    status = Status::open;
}

RegularFile::~RegularFile()
{
    if (status == Status::open)
        ::CloseHandle (toHandle (handle));
}

// Fills the buffer from offset and returns the bytes got: fewer than count when the file ends
// first, 0 at or past its end, -1 on failure.
int64_t RegularFile::read (uint64_t offset, void* buffer, size_t count)
{
    if (status != Status::open)
        return -1;

    auto* out = static_cast<char*> (buffer);
    size_t got = 0;

    while (got < count)
    {
        const uint64_t at = offset + got;
        // The position travels with each call, split into two halves: 0x100000010 gives Offset
        // 0x10 and OffsetHigh 1.
        OVERLAPPED position{};
        position.Offset = (DWORD) at;
        position.OffsetHigh = (DWORD) (at >> 32);

        DWORD n = 0;
        // ReadFile counts in 32 bits, so a larger request goes in steps of at most 1 GiB: 2.5 GiB
        // takes three.
        const auto ask = (DWORD) std::min<size_t> (count - got, 1u << 30);

        if (!::ReadFile (toHandle (handle), out + got, ask, &n, &position))
        {
            const auto error = ::GetLastError();
            // With a position given, starting at or past the end is reported as this error, not as
            // zero bytes.
            if (error == ERROR_HANDLE_EOF)
                break;
            problem = lastErrorText (error);
            return -1;
        }

        if (n == 0)
            break;

        got += n;
    }

    return (int64_t) got;
}

RegularFile::Kind RegularFile::kindOf (const juce::File& file)
{
    const DWORD attributes = ::GetFileAttributesW (file.getFullPathName().toWideCharPointer());

    // An error other than a missing path, such as denied access, gives other.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return isMissing (::GetLastError()) ? Kind::missing : Kind::other;

    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return Kind::folder;

    return (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? Kind::other : Kind::regular;
}
} // namespace platform
