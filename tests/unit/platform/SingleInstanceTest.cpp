// The per-user single-instance rule of the Linux program, within one test
// process: each SingleInstance object stands for one start of the program.
#if !defined(_WIN32)

# include "platform/SingleInstance.h"

# include <gtest/gtest.h>

# include <sys/socket.h>
# include <sys/stat.h>
# include <sys/un.h>
# include <unistd.h>

# include <atomic>
# include <chrono>
# include <functional>
# include <thread>

namespace
{
using platform::SingleInstance;
using Clock = std::chrono::steady_clock;

// Collects the command lines given to an instance's handler. The handler keeps a pointer to this
// object, so a Heard must outlive its SingleInstance; the tests declare it first for that reason.
struct Heard
{
    juce::CriticalSection lock;
    juce::StringArray commandLines;
    // Resets itself after each successful wait, so one signal releases one wait and a later
    // command line has to signal again.
    juce::WaitableEvent event;

    SingleInstance::Handler handler()
    {
        return [this] (const juce::String& commandLine)
        {
            {
                // The line is stored before the signal, so a woken test finds it, and the lock is
                // released before the signal, so that test does not run into it in get().
                const juce::ScopedLock sl (lock);
                commandLines.add (commandLine);
            }
            event.signal();
        };
    }

    juce::StringArray get()
    {
        const juce::ScopedLock sl (lock);
        return commandLines;
    }
};

struct SingleInstanceTest : ::testing::Test
{
    // The process id keeps test runs at the same time apart, as the fallback folders in /tmp are
    // told apart by this name and the uid.
    juce::String appName = "KLVInstanceTest" + juce::String (getpid());
    juce::File runtime;

    void SetUp() override
    {
        char pattern[] = "/tmp/klv-runtime-XXXXXX";
        ASSERT_NE (mkdtemp (pattern), nullptr);
        runtime = juce::File (pattern);
        // mkdtemp creates the folder with mode 0700, which makes it acceptable as a private
        // runtime folder. setenv copies the string, so the local array may go away.
        setenv ("XDG_RUNTIME_DIR", pattern, 1);
    }

    void TearDown() override { runtime.deleteRecursively(); }

    juce::File socketFile() const { return runtime.getChildFile (appName + ".sock"); }

    // A client of this user's socket that sends one byte every interval until told to stop.
    int connectClient() const
    {
        const int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        strcpy (address.sun_path, socketFile().getFullPathName().toRawUTF8());
        // This succeeds only while an instance is listening, so claim() must have returned first
        // on another object before.
        EXPECT_EQ (connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
        // The descriptor belongs to the caller, who does the sending and has to close it.
        return fd;
    }

    // Starts a first instance; a later start then hands its command line
    // over. whileBothRun looks at what the two left behind before they end.
    void expectAFirstStartAndAHandOver (const std::function<void()>& whileBothRun = [] {}) const
    {
        Heard heard;
        SingleInstance first (appName, heard.handler());
        ASSERT_EQ (first.claim ({}), SingleInstance::Start::first);
        // This start is expected to find the first one running and only hand over, so it gets no
        // handler.
        SingleInstance later (appName, nullptr);
        EXPECT_EQ (later.claim ("again"), SingleInstance::Start::another);
        // claim() returning does not mean that the handler has run yet, so the result is read only
        // after the event.
        EXPECT_TRUE (heard.event.wait (2000));
        EXPECT_EQ (heard.get(), juce::StringArray ("again"));
        whileBothRun();
    }

    static long msSince (Clock::time_point start)
    {
        return (long) std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - start).count();
    }
};

TEST_F (SingleInstanceTest, ASecondStartHandsItsCommandLineToTheFirst)
{
    Heard heard;
    SingleInstance first (appName, heard.handler());
    ASSERT_EQ (first.claim ({}), SingleInstance::Start::first);

    struct stat st
    {
    };
    ASSERT_EQ (lstat (socketFile().getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_TRUE (S_ISSOCK (st.st_mode));

    // The empty command line has to reach the handler as well, since a plain second start is also
    // news to the first. Each later instance ends before the next one starts.
    for (const auto* commandLine : {"", "--one two"})
    {
        SingleInstance later (appName, nullptr);
        EXPECT_EQ (later.claim (commandLine), SingleInstance::Start::another);
        ASSERT_TRUE (heard.event.wait (2000)) << commandLine;
        EXPECT_EQ (heard.get().strings.getLast(), commandLine);
    }
}

TEST_F (SingleInstanceTest, TheRuleIsFreedWhenTheInstanceEnds)
{
    {
        SingleInstance first (appName, nullptr);
        ASSERT_EQ (first.claim ({}), SingleInstance::Start::first);
    }
    // The inner scope has ended the instance, which must take its socket file with it. The same
    // process can then become first again.
    EXPECT_FALSE (socketFile().exists());
    expectAFirstStartAndAHandOver();
}

// A killed instance leaves its socket file; its lock went with it.
TEST_F (SingleInstanceTest, ASocketLeftByAKilledInstanceIsReplaced)
{
    // bind creates the socket file and close does not remove it. No lock is held, so the next
    // start must replace the file instead of taking it for a running instance.
    const int stale = socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strcpy (address.sun_path, socketFile().getFullPathName().toRawUTF8());
    ASSERT_EQ (bind (stale, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
    close (stale);
    expectAFirstStartAndAHandOver();
}

// A client that trickles bytes holds neither the end of the instance nor a
// later start's hand-over beyond a message's deadline.
TEST_F (SingleInstanceTest, ATricklingClientHoldsUpNothing)
{
    Heard heard;
    // Held by pointer so that the test can end the instance at a chosen moment and time it.
    auto first = std::make_unique<SingleInstance> (appName, heard.handler());
    ASSERT_EQ (first->claim ({}), SingleInstance::Start::first);

    const int client = connectClient();
    std::atomic<bool> done{false};
    // The thread goes on sending after the instance has gone. MSG_NOSIGNAL turns the SIGPIPE that
    // would end the test process into a failed send, which is ignored.
    std::thread trickle (
        [&]
        {
            // At one byte every 100 ms, a four-digit process id gives 20 bytes and so about two
            // seconds for each pass.
            const auto name = (appName + "\n").toStdString();
            for (size_t i = 0; !done; i = (i + 1) % name.size())
            {
                ::send (client, name.data() + i, 1, MSG_NOSIGNAL);
                std::this_thread::sleep_for (std::chrono::milliseconds (100));
            }
        });

    {
        // The trickling client is still connected here, so the measured time includes whatever
        // delay it causes.
        const auto start = Clock::now();
        SingleInstance later (appName, nullptr);
        EXPECT_EQ (later.claim ("heard"), SingleInstance::Start::another);
        EXPECT_LT (msSince (start), 2000);
        ASSERT_TRUE (heard.event.wait (2000));
        EXPECT_EQ (heard.get(), juce::StringArray ("heard"));
    }

    // This client sends a single byte and then stays silent, so the instance has an unfinished
    // message when it is ended. The pause gives the listener time to take the connection.
    const int second = connectClient();
    ::send (second, "K", 1, MSG_NOSIGNAL);
    std::this_thread::sleep_for (std::chrono::milliseconds (100));

    const auto start = Clock::now();
    first = nullptr;
    EXPECT_LT (msSince (start), 1000); // the listener is woken, not waited out
    EXPECT_FALSE (socketFile().exists());

    // The flag must be set before the join, or the thread never ends. The descriptors are closed
    // after it, so the thread cannot send on a closed one.
    done = true;
    trickle.join();
    close (client);
    close (second);
    // Nothing sent by the two raw clients may have been taken for a command line.
    EXPECT_EQ (heard.get(), juce::StringArray ("heard"));
}

// With no private runtime folder and a fallback prepared by another user, the
// program starts on its own rather than not at all.
TEST_F (SingleInstanceTest, AFallbackTakenByAnotherUserLeavesTheProgramUnguarded)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to make a folder for another user";

    // Opens the runtime folder to others, so it no longer counts as private and the fallback is
    // tried.
    chmod (runtime.getFullPathName().toRawUTF8(), 0755);
    // The suffix is the uid, which is 0 because only root gets past the skip above.
    const auto fallback = "/tmp/" + appName + "-0";
    ASSERT_EQ (mkdir (fallback.toRawUTF8(), 0777), 0);
    ASSERT_EQ (chmod (fallback.toRawUTF8(), 0777), 0);
    ASSERT_EQ (chown (fallback.toRawUTF8(), 65534, 65534), 0);

    SingleInstance first (appName, nullptr);
    // Without a folder for the lock neither start can see the other, so the second also gets
    // unguarded and not another.
    EXPECT_EQ (first.claim ({}), SingleInstance::Start::unguarded);
    SingleInstance second (appName, nullptr);
    EXPECT_EQ (second.claim ({}), SingleInstance::Start::unguarded);
    // Neither rejected folder may have received a lock or a socket.
    EXPECT_EQ (juce::File (fallback).getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (runtime.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    // This folder lies outside runtime, so TearDown does not remove it.
    rmdir (fallback.toRawUTF8());
}

TEST_F (SingleInstanceTest, WithoutARuntimeFolderTheRuleLivesInAPrivateFolderInTmp)
{
    // SetUp sets the variable again for each test, so this does not carry over to the next one in
    // this fixture.
    unsetenv ("XDG_RUNTIME_DIR");
    const juce::File fallback ("/tmp/" + appName + "-" + juce::String ((int) getuid()));

    // The folder is examined while both instances still exist, before their end can change what is
    // there.
    expectAFirstStartAndAHandOver (
        [&fallback]
        {
            struct stat st
            {
            };
            ASSERT_EQ (lstat (fallback.getFullPathName().toRawUTF8(), &st), 0);
            EXPECT_EQ (st.st_mode & 0777, 0700u);
        });
    fallback.deleteRecursively();
}

TEST (SingleInstanceOnLinux, JuceLockIsNotTheRule)
{
    EXPECT_FALSE (SingleInstance::frameworkLockIsTheRule());
}
} // namespace

#endif
