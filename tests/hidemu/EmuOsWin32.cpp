/*
 * Implements the emulated bus's system calls with the thread's last error and the file system,
 * where a node is a plain file and denying it changes nothing on disk.
 */
#include "tests/hidemu/EmuOs.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace klvemu::os
{
void setError (Error error)
{
    switch (error)
    {
        case Error::notFound:
            SetLastError (ERROR_FILE_NOT_FOUND);
            break;
        case Error::accessDenied:
            SetLastError (ERROR_ACCESS_DENIED);
            break;
        case Error::ioFailed:
            SetLastError (ERROR_DEVICE_NOT_CONNECTED);
            break;
        case Error::interrupted:
            SetLastError (ERROR_OPERATION_ABORTED);
            break;
    }
}

void makeFolder (const std::string& path)
{
    std::error_code ignored;
    std::filesystem::create_directories (path, ignored);
}

std::string makeOwnFolder()
{
    std::error_code error;
    const auto temp = std::filesystem::temp_directory_path (error);
    if (error)
        return ".";

    for (unsigned attempt = 0; attempt < 100; ++attempt)
    {
        // Process 1234 at tick 5000 tries klv-hidemu-1234-5000. If that folder exists,
        // create_directory returns false and the next attempt takes another number.
        const auto folder = temp / ("klv-hidemu-" + std::to_string (GetCurrentProcessId()) + "-" +
                                    std::to_string (GetTickCount() + attempt));
        if (!std::filesystem::create_directory (folder, error) || error)
            continue;

        static std::filesystem::path made;
        made = folder;
        std::atexit (
            []
            {
                std::error_code ignored;
                std::filesystem::remove_all (made, ignored);
            });
        // Forward slashes, to go with the "/hidraw0" that the bus appends.
        return folder.generic_string();
    }
    return temp.generic_string();
}

void makeNode (const std::string& path, bool)
{
    // The temporary stream creates or empties the file and closes it at the end of the statement,
    // so no handle is left open to hinder its removal.
    std::ofstream (path, std::ios::trunc);
}

void setNodeDenied (const std::string&, bool) {}

void removeFile (const std::string& path)
{
    DeleteFileA (path.c_str());
}
} // namespace klvemu::os
