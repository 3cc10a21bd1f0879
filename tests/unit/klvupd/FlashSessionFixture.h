#pragma once

// klvupd flash in process, against the simulated controller beside the test
// executable (the bridge the session loads is the one the test links, so
// SimControl drives what the session sees): the options as klvupd flash
// --yes FILE gives them, an update file of the test's own, and the session's
// standard output and standard error kept apart.

#include "support/KlvupdRun.h"
#include "support/TestUpdateFiles.h"
#include "tools/klvupd/FlashSession.h"
#include "tools/simulator/SimControl.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using klvsim::SimControl;

// As klvupd's main has them once the session watches for them: the stop
// signals are taken off every thread of the test process from its start, so
// a signal a test sends reaches the session's stop thread and nothing else.
inline const bool stopSignalsTakenOffEveryThread = []
{
    sigset_t signals;
    sigemptyset (&signals);
    for (const int s : {SIGINT, SIGTERM, SIGHUP})
        sigaddset (&signals, s);
    return pthread_sigmask (SIG_BLOCK, &signals, nullptr) == 0;
}();

struct SessionOutput
{
    int status = -1;
    std::string out, err;
};

class FlashSessionFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SimControl::reset();
        ASSERT_TRUE (folder.createDirectory());
        writeUpdateFile (testfiles::referenceSpec());
    }

    void TearDown() override
    {
        SimControl::reset();
        folder.deleteRecursively();
    }

    juce::File updateFile() const { return folder.getChildFile ("KLV-R4_UP.upd"); }

    void writeUpdateFile (const testfiles::Recipe& recipe)
    {
        const auto bytes = testfiles::build (recipe);
        ASSERT_TRUE (updateFile().replaceWithData (bytes.data(), bytes.size()));
    }

    // A file of version 1.02 that takes many reports: one marked section of
    // the given size.
    void writeLargeUpdateFile (size_t bytes)
    {
        testfiles::Recipe recipe;
        recipe.sections[0].data = testfiles::pattern (bytes, 3);
        recipe.sections[0].mark = 'Y';
        writeUpdateFile (recipe);
    }

    FlashSession::Options options() const
    {
        FlashSession::Options o;
        o.file = updateFile();
        o.yes = true;
        o.bridgePath = BridgeLibrary::pathBesideTool ("libhidbridge_sim.so");
        return o;
    }

    // One whole session; what it wrote to each stream once it has ended.
    // meanwhile runs beside it, given the two streams' descriptors.
    static SessionOutput run (FlashSession::Options o,
                              const std::function<void (int outFd, int errFd)>& meanwhile = {})
    {
        const int outFd = klvupdtest::scratchFile(), errFd = klvupdtest::scratchFile();
        o.outputDescriptor = outFd;
        o.errorDescriptor = errFd;
        std::thread beside;
        if (meanwhile)
            beside = std::thread (meanwhile, outFd, errFd);
        SessionOutput result;
        result.status = FlashSession (o).run();
        if (beside.joinable())
            beside.join();
        result.out = readBack (outFd);
        result.err = readBack (errFd);
        return result;
    }

    // A session that takes a few seconds: every answer a little late, and a
    // file of many reports.
    void slowDown()
    {
        SimControl::setDelayMs (4);
        writeLargeUpdateFile (24000);
    }

    // Sends the signals to the process one after the other once the update
    // is under way: each after the one before was taken, which the text
    // the session writes to fd for it shows (an empty text: none is awaited).
    static void sendWhileWriting (const std::vector<std::pair<int, std::string>>& signalsAndAnswers, int fd)
    {
        ASSERT_TRUE (stopSignalsTakenOffEveryThread);
        ASSERT_TRUE (waitFor ([] { return SimControl::outputReportCount() >= 20; }));
        for (const auto& [signal, answer] : signalsAndAnswers)
        {
            kill (getpid(), signal);
            if (!answer.empty())
            {
                ASSERT_TRUE (waitFor ([&] { return has (readBack (fd, false), answer); })) << answer;
            }
        }
    }

    // Polls for what a running session does; false when it never came.
    static bool waitFor (const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        return true;
    }

    // What fd holds so far, from its start; closes it when done.
    static std::string readBack (int fd, bool close = true)
    {
        std::string text;
        char buffer[4096];
        ssize_t n;
        for (off_t at = 0; (n = pread (fd, buffer, sizeof (buffer), at)) > 0; at += n)
            text.append (buffer, (size_t) n);
        if (close)
            ::close (fd);
        return text;
    }

    static bool has (const std::string& text, const std::string& part)
    {
        return text.find (part) != std::string::npos;
    }

    juce::File folder = juce::File::createTempFile ("klvupd-session");
};
