#pragma once

#include <functional>
#include <string>
#include <thread>
#include <vector>

// The few calls where klvupd meets the operating system, one implementation
// file per platform (linux/System.cpp, win32/System.cpp). Everything else in
// klvupd is the same everywhere: text is UTF-8 throughout.
namespace System
{
// The arguments after the program's name, in UTF-8, exactly as given. On
// Windows they are read as UTF-16 from the command line, whatever the code
// page, so every file name survives.
std::vector<std::string> arguments (int argc, char** argv);

// Once, first thing in main: standard output and error take UTF-8 (on
// Windows a console shows it as such, and a file or pipe gets the bytes
// as they are, with "\n" line ends).
void prepareOutput();

// True when the stream (0, 1 or 2) is a terminal (a console on Windows).
bool isTerminal (int fileDescriptor);

// Writes all of text to the stream; false when the reader has gone or the
// stream failed.
bool writeAll (int fileDescriptor, const std::string& text);

// The shared library at path (UTF-8), or null with why; and one of its calls.
void* openLibrary (const std::string& path, std::string& why);
void* findCall (void* library, const char* name);

// Starts run on thread with no signals taken there (they are for the one
// thread that waits for them); false when the system refuses a thread.
bool startQuietThread (std::thread& thread, std::function<void()> run);

// The same device, whichever of its names was given.
bool sameDevice (const std::string& a, const std::string& b);

// What to do about a controller this user may not open, told where the
// system's own access rule for it lies (toolFolder: klvupd's own).
std::string deniedAdvice (const std::string& toolFolder);
} // namespace System
