#include "tools/klvupd/System.h"

#include "platform/ThreadStart.h"

#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

namespace
{
std::wstring wide (const std::string& text)
{
    const int n = MultiByteToWideChar (CP_UTF8, 0, text.data(), (int) text.size(), nullptr, 0);
    std::wstring out ((size_t) std::max (n, 0), L'\0');
    if (n > 0)
        MultiByteToWideChar (CP_UTF8, 0, text.data(), (int) text.size(), out.data(), n);
    return out;
}

// A lone surrogate (Windows allows them in names) becomes U+FFFD.
std::string utf8 (const wchar_t* text)
{
    const int n = WideCharToMultiByte (CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return {};
    std::string out ((size_t) n, '\0');
    WideCharToMultiByte (CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize ((size_t) n - 1);
    return out;
}

HANDLE handleOf (int fileDescriptor)
{
    return GetStdHandle (fileDescriptor == 0   ? STD_INPUT_HANDLE
                         : fileDescriptor == 2 ? STD_ERROR_HANDLE
                                               : STD_OUTPUT_HANDLE);
}

bool isConsole (HANDLE handle)
{
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode (handle, &mode) != 0;
}
} // namespace

namespace System
{
std::vector<std::string> arguments (int argc, char** argv)
{
    // argv is in the ANSI code page, which cannot hold most names: the
    // command line itself is UTF-16.
    int count = 0;
    wchar_t** wideArguments = CommandLineToArgvW (GetCommandLineW(), &count);
    std::vector<std::string> list;
    if (wideArguments == nullptr)
    {
        for (int i = 1; i < argc; ++i)
            list.emplace_back (argv[i]);
        return list;
    }
    for (int i = 1; i < count; ++i)
        list.push_back (utf8 (wideArguments[i]));
    LocalFree (wideArguments);
    return list;
}

void prepareOutput()
{
    // A console shows UTF-8 and the terminal sequences of the progress
    // lines; a file or a pipe gets the bytes as they are, "\n" and all, as
    // on Linux.
    SetConsoleOutputCP (CP_UTF8);
    SetConsoleCP (CP_UTF8);
    for (auto* stream : {stdout, stderr})
    {
        _setmode (_fileno (stream), _O_BINARY);
        const auto handle = handleOf (_fileno (stream));
        DWORD mode = 0;
        if (!isConsole (handle) || !GetConsoleMode (handle, &mode))
            continue;
        SetConsoleMode (handle, mode | ENABLE_PROCESSED_OUTPUT | 0x0004 /* virtual terminal processing */);
        // The C runtime may hand an unbuffered console one byte at a time,
        // which splits every character outside ASCII: the text goes out in
        // one piece at the end (klvupd's printed texts are short; flash
        // writes its own through writeAll).
        setvbuf (stream, nullptr, _IOFBF, 1 << 16);
    }
}

bool isTerminal (int fileDescriptor)
{
    return isConsole (handleOf (fileDescriptor));
}

bool writeAll (int fileDescriptor, const std::string& text)
{
    const auto handle = handleOf (fileDescriptor);
    if (isConsole (handle))
    {
        // The console takes UTF-16 whatever its code page.
        const auto w = wide (text);
        for (size_t done = 0; done < w.size();)
        {
            DWORD n = 0;
            if (!WriteConsoleW (handle, w.data() + done, (DWORD) (w.size() - done), &n, nullptr) || n == 0)
                return false;
            done += n;
        }
        return true;
    }

    for (size_t done = 0; done < text.size();)
    {
        DWORD n = 0;
        if (!WriteFile (handle, text.data() + done, (DWORD) (text.size() - done), &n, nullptr) || n == 0)
            return false; // a closed pipe, a full disk...
        done += n;
    }
    return true;
}

void* openLibrary (const std::string& path, std::string& why)
{
    // The bridge's own imports are looked for beside it first.
    const auto library = LoadLibraryExW (wide (path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr)
    {
        const auto error = GetLastError();
        wchar_t* message = nullptr;
        FormatMessageW (
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, error, MAKELANGID (LANG_ENGLISH, SUBLANG_ENGLISH_US), (LPWSTR) &message, 0, nullptr);
        why = message != nullptr ? utf8 (message) : std::string();
        if (message != nullptr)
            LocalFree (message);
        while (!why.empty() &&
               (why.back() == '\n' || why.back() == '\r' || why.back() == ' ' || why.back() == '.'))
            why.pop_back();
        why = "error " + std::to_string (error) + (why.empty() ? "" : ": " + why);
    }
    return (void*) library;
}

void* findCall (void* library, const char* name)
{
    return (void*) GetProcAddress ((HMODULE) library, name);
}

bool startQuietThread (std::thread& thread, std::function<void()> run)
{
    // No signals to keep off it: Ctrl-C comes on a thread of the system's own.
    return platform::startThread (thread, std::move (run));
}

bool sameDevice (const std::string& a, const std::string& b)
{
    // Windows' device paths are the same in any case.
    return CompareStringOrdinal (wide (a).c_str(), -1, wide (b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Windows has no access rule of ours: a refusal for want of permission is
// its own (the bridge tells a device held by another program apart).
std::string deniedAdvice (const std::string&)
{
    return "Windows does not let this user open it: sign in as a user who may, then plug the controller in "
           "again.";
}
} // namespace System
