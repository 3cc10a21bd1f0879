#include "tools/klvupd/System.h"

#include "platform/ThreadStart.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace System
{
std::vector<std::string> arguments (int argc, char** argv)
{
    // The bytes as the shell passed them; a locale that is not UTF-8 is the
    // user's business, as it is for every other tool on the terminal.
    std::vector<std::string> list;
    for (int i = 1; i < argc; ++i)
        list.emplace_back (argv[i]);
    return list;
}

void prepareOutput() {}

bool isTerminal (int fileDescriptor)
{
    return ::isatty (fileDescriptor) != 0;
}

bool writeAll (int fileDescriptor, const std::string& text)
{
    for (size_t done = 0; done < text.size();)
    {
        const auto n = ::write (fileDescriptor, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false; // EPIPE, EIO (a hung-up terminal), a full disk...
        done += (size_t) n;
    }
    return true;
}

void* openLibrary (const std::string& path, std::string& why)
{
    void* library = ::dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        const char* error = ::dlerror();
        why = error != nullptr ? error : "cannot load it";
    }
    return library;
}

void* findCall (void* library, const char* name)
{
    return ::dlsym (library, name);
}

bool startQuietThread (std::thread& thread, std::function<void()> run)
{
    sigset_t all, previous;
    sigfillset (&all);
    pthread_sigmask (SIG_SETMASK, &all, &previous);
    const bool started = platform::startThread (thread, std::move (run));
    pthread_sigmask (SIG_SETMASK, &previous, nullptr);
    return started;
}

bool sameDevice (const std::string& a, const std::string& b)
{
    // The same node, whichever of its names (a link such as /dev/klv-r4 too).
    if (a == b)
        return true;
    char realA[PATH_MAX], realB[PATH_MAX];
    return ::realpath (a.c_str(), realA) != nullptr && ::realpath (b.c_str(), realB) != nullptr &&
           std::string (realA) == realB;
}

namespace
{
    constexpr const char* ruleName = "70-klv-r4.rules";
    // Where udev reads rules from, the package's place first.
    constexpr const char* installedRuleFolders[] = {"/usr/lib/udev/rules.d", "/lib/udev/rules.d",
                                                    "/etc/udev/rules.d"};

    bool exists (const std::string& path)
    {
        struct stat s
        {
        };
        return ::stat (path.c_str(), &s) == 0 && S_ISREG (s.st_mode);
    }
} // namespace

std::string deniedAdvice (const std::string& toolFolder)
{
    for (const auto* folder : installedRuleFolders)
        if (const auto rule = std::string (folder) + "/" + ruleName; exists (rule))
            return "The access rule " + rule +
                   " is installed; it gives the controller to the user logged in at this machine's "
                   "own screen and keyboard, not to a remote (ssh) login. Run klvupd there, or plug the "
                   "controller in again if it was attached before the rule was installed.";

    const auto beside = toolFolder + "/" + ruleName;
    const auto source = exists (beside) ? beside : std::string (ruleName);
    return "Install the access rule once: sudo cp " + source +
           " /etc/udev/rules.d/ && sudo udevadm control --reload-rules && sudo udevadm trigger, then "
           "plug the controller in again.";
}
} // namespace System
