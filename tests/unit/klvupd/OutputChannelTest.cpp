// One output stream of klvupd flash: every text in order, the latest
// progress for a slow reader, and a reader that stalls or goes away never
// holds up the writer's caller.
#include "tools/klvupd/OutputChannel.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A pipe that holds little, so that a reader that does not read soon holds
// the writer up.
struct Pipe
{
    Pipe()
    {
        if (pipe (fds) == 0)
            capacity = fcntl (fds[1], F_SETPIPE_SZ, 4096);
    }
    ~Pipe()
    {
        for (const int fd : fds)
            if (fd >= 0)
                close (fd);
    }

    int unread() const
    {
        int n = 0;
        ioctl (fds[0], FIONREAD, &n);
        return n;
    }

    // Exactly count bytes, waiting for them.
    std::string read (size_t count) const
    {
        std::string text;
        char buffer[4096];
        ssize_t n;
        while (text.size() < count &&
               (n = ::read (fds[0], buffer, std::min (sizeof (buffer), count - text.size()))) > 0)
            text.append (buffer, (size_t) n);
        return text;
    }

    void closeReader()
    {
        close (fds[0]);
        fds[0] = -1;
    }

    int fds[2] = {-1, -1};
    int capacity = -1;
};

// Until the pipe is full: the channel's writer is then held in its write.
bool fillAndWait (OutputChannel& channel, Pipe& pipe, const std::string& filler)
{
    channel.write (filler);
    for (int i = 0; i < 2000 && pipe.unread() < pipe.capacity; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    return pipe.unread() == pipe.capacity;
}

const auto never = [] { return false; };

// klvupd flash runs with SIGPIPE ignored: a closed reader is a failed write.
struct PipeSignalIgnored
{
    PipeSignalIgnored() : previous (signal (SIGPIPE, SIG_IGN)) {}
    ~PipeSignalIgnored() { signal (SIGPIPE, previous); }
    void (*previous) (int);
};
} // namespace

TEST (OutputChannel, ASlowReaderGetsEveryEventAndTheLatestProgress)
{
    using Texts = std::vector<std::pair<std::string, int>>; // text, key (-1: none)
    const struct
    {
        const char* name;
        Texts queued; // while the reader does not read
        std::string read;
    } cases[] = {
        {"progress steps give way to the latest",
         {{"10 %\n", 1}, {"20 %\n", 1}, {"30 %\n", 1}, {"done\n", -1}},
         "30 %\ndone\n"},
        {"each controller's own progress",
         {{"1: 10 %\n", 1}, {"2: 10 %\n", 2}, {"1: 20 %\n", 1}},
         "1: 20 %\n2: 10 %\n"},
        {"never across an event",
         {{"10 %\n", 1}, {"started 2\n", -1}, {"20 %\n", 1}, {"30 %\n", 1}},
         "10 %\nstarted 2\n30 %\n"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Pipe pipe;
        ASSERT_GT (pipe.capacity, 0);
        const std::string filler ((size_t) pipe.capacity * 2, 'x');
        OutputChannel channel (pipe.fds[1]);
        ASSERT_TRUE (channel.hasWriter());
        ASSERT_TRUE (fillAndWait (channel, pipe, filler));
        for (const auto& [text, key] : c.queued)
            channel.write (text, key);

        // The reader comes back: everything queued goes out, then nothing more.
        std::string read;
        std::thread reader ([&] { read = pipe.read (filler.size() + c.read.size()); });
        EXPECT_TRUE (channel.drain (never));
        reader.join();
        EXPECT_EQ (read.substr (0, filler.size()), filler);
        EXPECT_EQ (read.substr (filler.size()), c.read);
        EXPECT_EQ (pipe.unread(), 0);
        EXPECT_FALSE (channel.isGone());
    }
}

TEST (OutputChannel, AReaderThatDoesNotReadHoldsUpNobody)
{
    Pipe pipe;
    ASSERT_GT (pipe.capacity, 0);
    const std::string filler ((size_t) pipe.capacity * 2, 'x');
    {
        OutputChannel channel (pipe.fds[1]);
        ASSERT_TRUE (fillAndWait (channel, pipe, filler));
        channel.write ("completed\n");

        // A wait gives up at its deadline, or when its caller says so.
        EXPECT_FALSE (
            channel.drain (never, std::chrono::steady_clock::now() + std::chrono::milliseconds (50)));
        bool asked = false;
        EXPECT_FALSE (channel.drain (
            [&]
            {
                asked = true;
                return true;
            }));
        EXPECT_TRUE (asked);
        EXPECT_FALSE (channel.isGone());
    } // and the channel goes without waiting for the reader

    // A reader that comes back later still gets every text, in order.
    EXPECT_EQ (pipe.read (filler.size() + 10), filler + "completed\n");
}

TEST (OutputChannel, AReaderThatWentAwayEndsOnlyThisStream)
{
    PipeSignalIgnored ignored;
    for (const bool whileHeld : {false, true})
    {
        SCOPED_TRACE (whileHeld ? "gone while the writer was held" : "gone before the first text");
        Pipe pipe;
        ASSERT_GT (pipe.capacity, 0);
        OutputChannel channel (pipe.fds[1]);
        if (whileHeld)
        {
            ASSERT_TRUE (fillAndWait (channel, pipe, std::string ((size_t) pipe.capacity * 2, 'x')));
        }
        pipe.closeReader();
        channel.write ("completed\n");

        EXPECT_TRUE (channel.drain (never)); // nothing is left that could reach it
        EXPECT_TRUE (channel.isGone());
        channel.write ("more\n", 1); // dropped at once
        EXPECT_TRUE (channel.drain (never));
    }
}
