// klvupd flash as one session in process: what a user reads on each stream
// and the exit status, for each way a run can end.
#include "FlashSessionFixture.h"

#include <algorithm>
#include <functional>

// Runs whole klvupd flash sessions against the simulated controller and compares the exit status
// and the text of both streams with tables of cases. The simulator is state the cases share, so
// each one resets it, prepares the update file and the controller, and only then runs the session.
// The first test covers runs that end by themselves, the second runs that signals reach during the
// update.
class FlashSessionTest : public FlashSessionFixture
{
};

namespace
{
using Lines = std::vector<std::string>;

// out and err hold pieces that must occur somewhere in their stream, in whatever order; notOut
// holds pieces that standard output must not contain. An empty list checks nothing, so {} for err
// does not demand a silent stream.
struct Expected
{
    int status;
    Lines out, err;
    Lines notOut;
};

void expectSaid (const SessionOutput& run, const Expected& e)
{
    EXPECT_EQ (run.status, e.status) << run.out << run.err;
    for (const auto& s : e.out)
        EXPECT_NE (run.out.find (s), std::string::npos) << "'" << s << "' not on standard output:\n"
                                                        << run.out;
    for (const auto& s : e.err)
        EXPECT_NE (run.err.find (s), std::string::npos) << "'" << s << "' not on standard error:\n"
                                                        << run.err;
    for (const auto& s : e.notOut)
        EXPECT_EQ (run.out.find (s), std::string::npos) << "'" << s << "' on standard output:\n" << run.out;
}
} // namespace

TEST_F (FlashSessionTest, EachWayARunEndsIsToldWithItsExitStatus)
{
    // An empty file or controller function changes nothing. The file's version decides two cases:
    // "100" equals the controller's 1.00 and "099" is below it, so both end with status 0 and
    // nothing sent, while a refused start ends with 1 although a report went out.
    const struct
    {
        const char* name;
        std::function<void (testfiles::Recipe&)> file;
        std::function<void()> controller;
        Expected expected;
        bool sent; // any report reached the controller
    } cases[] = {
        {"an update",
         {},
         {},
         {0,
          {"Update file: version 1.02\n  1  KLV-R4  firmware 1.00\n",
           "controller 1: updating from 1.00 to 1.02\n", "controller 1: completed ("},
          {},
          {"failed"}},
         true},
        {"the same version",
         [] (auto& r) { r.version = "100"; },
         {},
         {0,
          {"Controller 1 is already up to date: its firmware 1.00 is the same as the file's 1.00.\n"
           "It was left as it is; give --allow-reinstall to write the file's firmware anyway.\n"},
          {},
          {"updating"}},
         false},
        {"a newer controller",
         [] (auto& r) { r.version = "099"; },
         {},
         {0, {"its firmware 1.00 is newer than the file's 0.99.", "give --allow-older"}, {}, {"updating"}},
         false},
        {"no controller",
         {},
         [] { SimControl::unplug (SimControl::attachedDevices().at (0)); },
         {3, {}, {"klvupd flash: Your KLV-R4 is not connected. Plug it in, or give --wait SECONDS.\n"}},
         false},
        {"a damaged update file",
         [] (auto& r) { r.sections[0].storedChecksum = 0x1234; },
         {},
         {2, {}, {"klvupd flash: There is an error in the update file."}},
         false},
        {"a refused start",
         {},
         [] { SimControl::setCodeAt (1, 0xFB); },
         {1, {"controller 1: failed", "OUTCOME\n1           1.00     -        "}, {}, {"completed"}},
         true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Brings back an unplugged controller and a report count of zero; the reports of the first
        // case would otherwise fail the second, which expects none.
        SimControl::reset();
        auto recipe = testfiles::referenceSpec();
        if (c.file)
            c.file (recipe);
        writeUpdateFile (recipe);
        // Comes after the reset, which would undo it. Calling an empty std::function throws, hence
        // the test.
        if (c.controller)
            c.controller();

        expectSaid (run (options()), c.expected);
        EXPECT_EQ (SimControl::outputReportCount() > 0, c.sent);
    }
}

// Ctrl-C while firmware is written only warns; a second one within a few
// seconds stops, and SIGTERM stops at once. A stop says which controller was
// left mid-update and what to do, and nothing more reaches it.
TEST_F (FlashSessionTest, AStopMidUpdateSaysWhatWasLeftAndSendsNothingMore)
{
    const char* const warning =
        "Press Ctrl-C again within 5 seconds to stop anyway; otherwise the update goes on.";
    const struct
    {
        const char* name;
        // Each signal comes with the text to await before the next one goes out. Two SIGINTs need
        // that wait: a standard signal that is already pending is not queued again, so both could
        // arrive as one.
        std::vector<std::pair<int, std::string>> signals;
        // A stop by signal ends with 128 plus the signal's number: 143 for SIGTERM (15), 130 for
        // SIGINT (2).
        Expected expected;
        bool complete;
    } cases[] = {
        {"SIGTERM",
         {{SIGTERM, ""}},
         {143,
          {"\nInterrupted: nothing more was sent to the controllers.\n",
           "Controller 1 was left mid-update (last sent: ",
           "Its firmware is incomplete: unplug it, plug it in again and run the update again",
           "     interrupted\n"},
          {},
          {"completed", warning}},
         false},
        {"Ctrl-C twice",
         {{SIGINT, warning}, {SIGINT, ""}},
         {130,
          {"Stopping now would leave controller 1 mid-update: its firmware would be incomplete", warning,
           "Controller 1 was left mid-update (last sent: ", "     interrupted\n"},
          {},
          {"completed"}},
         false},
        {"Ctrl-C once",
         {{SIGINT, warning}},
         {0, {warning, "controller 1: completed ("}, {}, {"Interrupted", "mid-update ("}},
         true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SimControl::reset();
        // 24000 bytes with late answers keep the session writing when the first signal goes out,
        // after 20 reports.
        slowDown();

        const int controller = SimControl::attachedDevices().at (0);

        const auto result = run (options(), [&] (int outFd, int) { sendWhileWriting (c.signals, outFd); });
        expectSaid (result, c.expected);

        // A stopped controller holds part of the section and was never asked
        // to finish (0xF2); a completed one has restarted as a new device.
        if (c.complete)
            continue;
        const auto received = SimControl::received (controller);
        ASSERT_FALSE (received.empty());
        EXPECT_FALSE (received[0].complete);
        EXPECT_GT (received[0].receivedLength, 0);
        const auto trace = SimControl::traceLines();
        // rfind from position 0 matches only at the start of a line, so an f2 further along does
        // not count.
        EXPECT_TRUE (std::none_of (trace.begin(), trace.end(),
                                   [] (const std::string& line) { return line.rfind ("OUT f2", 0) == 0; }));
    }
}
