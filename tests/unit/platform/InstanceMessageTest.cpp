// A later start's message to the running instance, over a socket pair.
#if !defined(_WIN32)

# include "platform/linux/InstanceMessage.h"

# include <gtest/gtest.h>

# include <sys/eventfd.h>
# include <sys/socket.h>
# include <unistd.h>

# include <atomic>
# include <chrono>
# include <thread>

namespace
{
using platform::InstanceMessage;
using Clock = std::chrono::steady_clock;

// Lets one process play both ends of the connection, with an eventfd as the wake-up signal. The
// descriptors start at -1 so that TearDown, which gtest runs even after a failed SetUp, closes
// just those that were opened.
struct InstanceMessageTest : ::testing::Test
{
    int sender = -1, receiver = -1, wake = -1;

    void SetUp() override
    {
        int fds[2];
        // With non-blocking ends, a call that cannot proceed returns at once. The sending loops in
        // the tests below depend on this to get back to their check of done.
        ASSERT_EQ (socketpair (AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
        sender = fds[0];
        receiver = fds[1];
        wake = eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
        ASSERT_GE (wake, 0);
    }

    void TearDown() override
    {
        for (int fd : {sender, receiver, wake})
            if (fd >= 0)
                close (fd);
    }

    void wakeUp() const
    {
        // An eventfd takes its value as an 8-byte integer. A non-zero count keeps the descriptor
        // readable until someone reads it.
        const uint64_t one = 1;
        ASSERT_EQ (write (wake, &one, sizeof (one)), (ssize_t) sizeof (one));
    }

    static long msSince (Clock::time_point start)
    {
        return (long) std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - start).count();
    }
};

TEST_F (InstanceMessageTest, AWholeMessageArrivesAndIsAnswered)
{
    const juce::String commandLine = juce::String::fromUTF8 ("--x \"K\xc3\xb6ln\" \xe6\x97\xa5\xe6\x9c\xac");
    bool answered = false;
    // Sending includes waiting for the answer, so it needs its own thread while this one receives.
    // The plain bool is read only after join, which orders the two accesses.
    std::thread client (
        [&]
        { answered = InstanceMessage::send (sender, InstanceMessage::encode ("App", commandLine), 2000); });

    juce::MemoryBlock bytes;
    EXPECT_EQ (InstanceMessage::receive (receiver, wake, 2000, bytes), InstanceMessage::Received::message);
    client.join();
    EXPECT_TRUE (answered);

    juce::String decoded;
    ASSERT_TRUE (InstanceMessage::decode (bytes, "App", decoded));
    EXPECT_EQ (decoded, commandLine);
    // The same bytes decode under the name they were encoded with and are rejected under another.
    EXPECT_FALSE (InstanceMessage::decode (bytes, "Other", decoded));
}

TEST_F (InstanceMessageTest, AnOverlongCommandLineIsCutAtACharacter)
{
    juce::String commandLine;
    for (int i = 0; i < 30000; ++i)
        commandLine << juce::String::fromUTF8 ("\xc3\xa9"); // two bytes each: 60000 bytes
    // Doubles the text to 120000 bytes; the test needs it to be longer than maxBytes, or nothing
    // would be cut.
    commandLine << commandLine;

    const auto message = InstanceMessage::encode ("App", commandLine);
    EXPECT_LE (message.size(), InstanceMessage::maxBytes);
    // A two-byte character that no longer fits is dropped whole, which can leave one byte unused.
    EXPECT_GE (message.size(), InstanceMessage::maxBytes - 1);

    juce::String decoded;
    ASSERT_TRUE (
        InstanceMessage::decode (juce::MemoryBlock (message.data(), message.size()), "App", decoded));
    EXPECT_TRUE (commandLine.startsWith (decoded));
    // Four bytes of the limit are not available to the text, and the rest holds two bytes per
    // character. A limit of 100 would give (100 - 4) / 2 = 48 characters; the division also drops
    // an odd last byte.
    EXPECT_EQ (decoded.length(), ((int) InstanceMessage::maxBytes - 4) / 2);
}

TEST_F (InstanceMessageTest, AMessageOverTheLimitIsRefused)
{
    const std::string tooLong (InstanceMessage::maxBytes + 1, 'x');
    std::atomic<bool> done{false};
    std::thread client (
        [&]
        {
            // A partial write advances by what was accepted. When the socket buffer is full the
            // call fails, and the thread sleeps briefly and tries again.
            for (size_t sent = 0; sent < tooLong.size() && !done;)
            {
                const auto n = ::send (sender, tooLong.data() + sent, tooLong.size() - sent, MSG_NOSIGNAL);
                if (n > 0)
                    sent += (size_t) n;
                else
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            shutdown (sender, SHUT_WR);
        });

    juce::MemoryBlock bytes;
    EXPECT_EQ (InstanceMessage::receive (receiver, wake, 5000, bytes), InstanceMessage::Received::refused);
    // Must come before join: once receive has returned nobody drains the socket, and the client
    // could otherwise retry forever.
    done = true;
    client.join();
}

// A client that trickles one byte at a time never finishes a message: the
// deadline is for the whole message, not for each read.
TEST_F (InstanceMessageTest, ATricklingClientIsCutOffAtTheDeadline)
{
    std::atomic<bool> done{false};
    std::thread client (
        [&]
        {
            while (!done)
            {
                ::send (sender, "A", 1, MSG_NOSIGNAL);
                // The gap is far shorter than the 300 ms limit, so a timeout that restarted with
                // each byte would never expire.
                std::this_thread::sleep_for (std::chrono::milliseconds (50));
            }
        });

    const auto start = Clock::now();
    juce::MemoryBlock bytes;
    EXPECT_EQ (InstanceMessage::receive (receiver, wake, 300, bytes), InstanceMessage::Received::refused);
    EXPECT_LT (msSince (start), 2000); // far longer than the trickle would last
    EXPECT_GT (bytes.getSize(), 0u);
    done = true;
    client.join();
}

TEST_F (InstanceMessageTest, TheWakeUpEndsAWaitAtOnce)
{
    std::thread waker (
        [this]
        {
            // Gives receive time to start waiting. A wake-up that came earlier would still count,
            // since the eventfd stays readable.
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
            wakeUp();
        });

    const auto start = Clock::now();
    juce::MemoryBlock bytes;
    EXPECT_EQ (InstanceMessage::receive (receiver, wake, 60 * 1000, bytes), InstanceMessage::Received::woken);
    // Well under the 60 s limit given to receive, so a pass means the wake-up ended the wait and
    // not the deadline.
    EXPECT_LT (msSince (start), 10 * 1000);
    waker.join();
}

TEST_F (InstanceMessageTest, ASenderGivesUpWhenNobodyAnswers)
{
    const auto start = Clock::now();
    // The receiving end stays open but unread, so the connection itself is intact and it is the
    // missing answer that makes this fail after 200 ms.
    EXPECT_FALSE (InstanceMessage::send (sender, InstanceMessage::encode ("App", "x"), 200));
    EXPECT_LT (msSince (start), 10 * 1000);
}
} // namespace

#endif
