#pragma once

// Runs the real klvupd (or any program) as a shell would, for the tests:
// standard output and standard error kept, merged or dropped, variables
// added to the environment, and a time limit after which the run is killed.
// POSIX only, as klvupd's device commands are.

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace klvupdtest
{
// The klvupd of the build's bin folder, beside the bridge for real controllers.
inline juce::File binary()
{
    return juce::File (KLV_TEST_BIN_DIR).getChildFile ("klvupd");
}

inline std::string path()
{
    return binary().getFullPathName().toStdString();
}

struct Run
{
    bool inTime = false;   // ended within the limit (else it was killed)
    bool bySignal = false; // told apart from an exit, which juce::ChildProcess cannot
    int exitCode = -1;     // the exit code, or the signal's number
    juce::String out;      // standard output, with standard error when merged
    std::string errors;    // standard error when kept apart
};

struct Options
{
    enum class Errors
    {
        merged, // into out, as 2>&1
        apart,  // into errors
        dropped
    };
    Errors errors = Errors::merged;
    bool keepOutput = true;               // false: standard output goes to /dev/null
    std::vector<std::string> environment; // "NAME=value", over this process's own
    int limitMs = 30000;
};

// An unlinked temporary file: nothing is left behind, whatever happens.
inline int scratchFile()
{
    char name[] = "/tmp/klvupd-test-XXXXXX";
    const int fd = mkstemp (name);
    if (fd >= 0)
        unlink (name);
    return fd;
}

namespace detail
{
    inline std::string readBack (int fd)
    {
        std::string text;
        if (fd < 0)
            return text;
        char buffer[4096];
        ssize_t n;
        lseek (fd, 0, SEEK_SET);
        while ((n = read (fd, buffer, sizeof (buffer))) > 0)
            text.append (buffer, (size_t) n);
        close (fd);
        return text;
    }

    inline std::vector<std::string> environmentWith (const std::vector<std::string>& added)
    {
        std::vector<std::string> all;
        for (char** e = environ; *e != nullptr; ++e)
        {
            const std::string entry (*e);
            const auto name = entry.substr (0, entry.find ('=') + 1);
            bool replaced = false;
            for (const auto& a : added)
                replaced = replaced || a.compare (0, name.size(), name) == 0;
            if (!replaced)
                all.push_back (entry);
        }
        all.insert (all.end(), added.begin(), added.end());
        return all;
    }

    inline std::vector<char*> pointers (const std::vector<std::string>& strings)
    {
        std::vector<char*> p;
        for (const auto& s : strings)
            p.push_back (const_cast<char*> (s.c_str()));
        p.push_back (nullptr);
        return p;
    }

    // Waits for pid up to limitMs; kills it after that. False when killed.
    inline bool waitFor (pid_t pid, int limitMs, int& status)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (limitMs);
        while (waitpid (pid, &status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() > end)
            {
                kill (pid, SIGKILL);
                waitpid (pid, &status, 0);
                return false;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        return true;
    }
} // namespace detail

// Runs argv (argv[0] is the program's path).
inline Run run (const std::vector<std::string>& argv, const Options& options = {})
{
    using Errors = Options::Errors;
    Run result;
    const int outFd = options.keepOutput ? scratchFile() : -1;
    const int errFd = options.errors == Errors::apart ? scratchFile() : -1;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2 (&actions, outFd, 1);
    else
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    if (options.errors == Errors::merged)
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    else if (errFd >= 0)
        posix_spawn_file_actions_adddup2 (&actions, errFd, 2);
    else
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

    const auto environment = detail::environmentWith (options.environment);
    auto args = detail::pointers (argv);
    auto env = detail::pointers (environment);
    // The program starts with no signal blocked, as from a shell, whatever
    // the test process has taken off its own threads.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t none;
    sigemptyset (&none);
    posix_spawnattr_setsigmask (&attributes, &none);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int spawned = posix_spawn (&pid, args[0], &actions, &attributes, args.data(), env.data());
    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);

    int status = 0;
    if (spawned == 0 && detail::waitFor (pid, options.limitMs, status))
    {
        result.inTime = true;
        result.bySignal = WIFSIGNALED (status);
        result.exitCode = result.bySignal ? WTERMSIG (status) : WEXITSTATUS (status);
    }
    result.out = juce::String::fromUTF8 (detail::readBack (outFd).c_str());
    result.errors = detail::readBack (errFd);
    return result;
}

// klvupd of the build's bin folder with these arguments.
inline Run runKlvupd (const juce::StringArray& arguments, const Options& options = {})
{
    std::vector<std::string> argv{path()};
    for (const auto& a : arguments)
        argv.push_back (a.toStdString());
    return run (argv, options);
}
} // namespace klvupdtest
