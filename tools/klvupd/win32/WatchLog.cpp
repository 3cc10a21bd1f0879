#include "tools/klvupd/WatchLog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

WatchLog::~WatchLog()
{
    if (descriptor >= 0)
        ::_close (descriptor);
}

bool WatchLog::open (const std::string& path, std::string& why)
{
    // The path is UTF-8: opened by its wide name, whatever the code page.
    const auto name = juce::String::fromUTF8 (path.c_str());
    descriptor = ::_wopen (name.toWideCharPointer(),
                           _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (descriptor < 0)
    {
        why = std::strerror (errno);
        return false;
    }

    // A log is a file: a pipe or a console could hold up every unit's end.
    struct _stat64 info
    {
    };
    if (::_fstat64 (descriptor, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG)
    {
        why = "not a regular file";
        ::_close (descriptor);
        descriptor = -1;
        return false;
    }
    return true;
}

bool WatchLog::append (const std::string& line, std::string& why)
{
    // _O_APPEND puts the whole line at the end in one write.
    const int written = ::_write (descriptor, line.data(), (unsigned) line.size());
    if (written < 0 || (size_t) written != line.size())
    {
        why = written < 0 ? std::strerror (errno) : "the disk took only part of the line";
        return false;
    }
    // FlushFileBuffers underneath: on the disk before the next unit's.
    if (::_commit (descriptor) != 0)
    {
        why = std::strerror (errno);
        return false;
    }
    return true;
}
