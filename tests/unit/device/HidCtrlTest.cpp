/*
 * Runs the device link against the simulated bridge. A test shapes the attached devices through
 * SimControl, opens the link, causes an event and then compares the link's state, firmware version
 * and cached report with the calls its handler recorded. Device events reach the link as messages,
 * so the tests call settle() or pumpUntil() before they check; without that they would still see
 * the old state. Device 0 is a controller with firmware 100 that is attached from the start, and
 * tests that need another set of devices unplug it before they open.
 */
#include "support/DeviceLinkFixture.h"

#include <algorithm>
#include <functional>

namespace
{
// The simulated controller answers this report, so a write of it can add an "input" call to the
// handler's list.
std::vector<unsigned char> finishReport()
{
    std::vector<unsigned char> report (64, 0);
    report[0] = 0xF2;
    return report;
}
} // namespace

TEST_F (DeviceLinkTest, OpenFindsTheControllerAndReadsItsFirmwareVersion)
{
    // The default controller has version 100; replacing it with one of version 102 shows that the
    // number is read from the device found.
    SimControl::unplug (0);
    SimControl::plugController (102);

    ASSERT_TRUE (openLink());
    EXPECT_EQ (link.getConnectionState(), HidCtrl::connected);
    EXPECT_EQ (link.getFirmwareVersion(), 102);
    EXPECT_EQ (link.getLastReportLength(), 0); // nothing pending at the start
    settle();
    EXPECT_TRUE (handler.calls.empty()); // open tells nobody
}

TEST_F (DeviceLinkTest, OpenWithoutControllerWaitsForOne)
{
    // With a foreign device attached the enumeration is not empty, so the link has to pass that
    // device over. Open still succeeds, because a missing controller is a state to wait in and not
    // an error.
    SimControl::unplug (0);
    SimControl::plugForeignDevice();

    ASSERT_TRUE (openLink());
    EXPECT_EQ (link.getConnectionState(), HidCtrl::disconnected);
    EXPECT_EQ (link.getFirmwareVersion(), 0);
}

// Each row reaches a state, then one event happens.
struct StateRow
{
    const char* name;
    int controllers; // attached before open; the second has firmware 101
    bool writeFirst; // to reach state 2
    enum Event
    {
        plugController,
        write,
        unplugOpen
    } event;
    // 0 is no controller, 1 is connected but not yet written to, 2 is connected after a write.
    int expectedState;
    // Holds no "input" entries, since the test strips those before it compares.
    std::vector<std::string> expectedCalls;
    int expectedFirmware;
};

TEST_F (DeviceLinkTest, ConnectionStateTable)
{
    // The removal rows show what a write changes. With two controllers, a removal in state 1 moves
    // the link to the second one, version 101. In state 2 the link drops to 0 with version 0,
    // although the second one is still attached.
    const std::vector<StateRow> rows = {
        {"0, a controller arrives", 0, false, StateRow::plugController, 1, {"arrived"}, 103},
        {"1, write", 1, false, StateRow::write, 2, {}, 100},
        {"2, write", 1, true, StateRow::write, 2, {}, 100},
        {"0, write: nothing written", 0, false, StateRow::write, 0, {}, 0},
        {"1, removal, another found", 2, false, StateRow::unplugOpen, 1, {"arrived"}, 101},
        {"1, removal, none left", 1, false, StateRow::unplugOpen, 0, {"removed"}, 0},
        {"2, removal, another attached", 2, true, StateRow::unplugOpen, 0, {"removed"}, 0},
    };

    const std::vector<unsigned char> report = finishReport();

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // The rows share one link, so it is closed before the simulator under it is reset.
        link.close();
        SimControl::reset();
        SimControl::unplug (0);
        // Device 0 is gone, so the new controllers are devices 1 and 2, with versions 100 and 101.
        for (int i = 0; i < row.controllers; ++i)
            SimControl::plugController (100 + i);

        handler.calls.clear();
        ASSERT_TRUE (openLink());
        if (row.writeFirst)
        {
            ASSERT_TRUE (link.write (report.data(), 64));
        }
        // Lets the answer to the first write arrive before the calls are cleared, so that what is
        // recorded afterwards belongs to the row's event.
        settle();
        handler.calls.clear();
        const int reportsBefore = SimControl::outputReportCount();

        switch (row.event)
        {
            case StateRow::plugController:
                SimControl::plugController (103);
                break;
            case StateRow::write:
                // Without a controller the write must return false and leave the report count as
                // it was; otherwise exactly one more report goes out.
                EXPECT_EQ (link.write (report.data(), 64), row.expectedState != 0);
                EXPECT_EQ (SimControl::outputReportCount(), reportsBefore + (row.expectedState != 0 ? 1 : 0));
                break;
            case StateRow::unplugOpen:
                SimControl::unplug (1); // the first controller: device 0 was unplugged above
                break;
        }
        settle();

        // Answers to the writes may arrive; only the device events matter here.
        handler.calls.erase (std::remove (handler.calls.begin(), handler.calls.end(), "input"),
                             handler.calls.end());
        EXPECT_EQ (link.getConnectionState(), row.expectedState);
        EXPECT_EQ (handler.calls, row.expectedCalls);
        EXPECT_EQ (link.getFirmwareVersion(), row.expectedFirmware);
    }
}

TEST_F (DeviceLinkTest, TheFirstMatchingControllerIsUsedAndTheSecondTakesOver)
{
    SimControl::unplug (0);
    SimControl::plugForeignDevice();
    const int first = SimControl::plugController (100);
    const int second = SimControl::plugController (101);
    ASSERT_TRUE (openLink());

    // Only the open device's input reports are heard.
    SimControl::injectInputReports (second, {0x22});
    // The second controller's report is injected first, so if the link heard it, 0x11 would not be
    // the only answer.
    SimControl::injectInputReports (first, {0x11});
    settle();
    EXPECT_EQ (handler.answers, (std::vector<std::array<int, 2>>{{0x11, 0}}));

    // Removed while connected but unused: the second takes over, its
    // firmware version and one pending input report are read again.
    SimControl::unplug (first);
    settle();
    EXPECT_EQ (handler.calls.back(), "arrived");
    EXPECT_EQ (link.getConnectionState(), HidCtrl::connected);
    EXPECT_EQ (link.getFirmwareVersion(), 101);
    EXPECT_EQ (link.getLastReportLength(), 1); // the 0x22 report, still pending
    EXPECT_EQ (link.getLastReport()[0], 0x22);

    // Shows that the link now listens to the second controller, beyond having read its version and
    // pending report.
    SimControl::injectInputReports (second, {0x55});
    settle();
    EXPECT_EQ (handler.answers.back(), (std::array<int, 2>{0x55, 0}));
}

TEST_F (DeviceLinkTest, RemovalOfAnotherDeviceIsIgnored)
{
    const int other = SimControl::plugForeignDevice();
    ASSERT_TRUE (openLink());

    // The link must match a removal against the device it has open; acting on every removal would
    // drop a controller that still works.
    SimControl::unplug (other);
    settle();
    EXPECT_TRUE (handler.calls.empty());
    EXPECT_EQ (link.getConnectionState(), HidCtrl::connected);
    EXPECT_EQ (link.getFirmwareVersion(), 100);
}

TEST_F (DeviceLinkTest, ArrivalWhileOpenDoesNotEnumerateAgain)
{
    ASSERT_TRUE (openLink());
    // Taken after open, so only an enumeration caused by the arrivals below can raise it.
    const int enumerations = SimControl::enumerationCount();

    SimControl::plugController (104);
    SimControl::plugForeignDevice();
    settle();
    EXPECT_EQ (SimControl::enumerationCount(), enumerations);
    EXPECT_TRUE (handler.calls.empty());
    EXPECT_EQ (link.getFirmwareVersion(), 100);
}

TEST_F (DeviceLinkTest, RemovalClearsTheCachedReport)
{
    ASSERT_TRUE (openLink());
    // Every byte is non-zero, so one that the removal fails to clear shows up in the check at the
    // end.
    SimControl::injectInputReports (0, std::vector<unsigned char> (64, 0x5A));
    settle();
    ASSERT_EQ (link.getLastReportLength(), 64);

    SimControl::unplug (0);
    settle();
    EXPECT_EQ (handler.calls.back(), "removed");
    EXPECT_EQ (link.getFirmwareVersion(), 0);
    EXPECT_EQ (link.getLastReportLength(), 0);
    EXPECT_TRUE (std::all_of (link.getLastReport(), link.getLastReport() + HidCtrl::reportCapacity,
                              [] (auto b) { return b == 0; }));
}

TEST_F (DeviceLinkTest, AShorterReportKeepsTheEarlierReportsLaterBytes)
{
    ASSERT_TRUE (openLink());
    SimControl::injectInputReports (0, std::vector<unsigned char> (64, 0xAA));
    SimControl::injectInputReports (0, {0x11, 0x22});
    settle();

    // Both reports are handled within one settle(), so the checks below see the cache as the
    // second report left it.
    ASSERT_EQ (handler.calls, (std::vector<std::string>{"input", "input"}));
    EXPECT_EQ (link.getLastReportLength(), 2);
    EXPECT_EQ (link.getLastReport()[0], 0x11);
    EXPECT_EQ (link.getLastReport()[1], 0x22);
    // The second report overwrites bytes 0 and 1 only. Bytes from getLastReportLength() onwards
    // are therefore leftovers, not part of the latest report.
    for (int i = 2; i < 64; ++i)
        EXPECT_EQ (link.getLastReport()[i], 0xAA) << i;
    for (int i = 64; i < HidCtrl::reportCapacity; ++i)
        EXPECT_EQ (link.getLastReport()[i], 0) << i;
}

TEST_F (DeviceLinkTest, ModelIndexZeroFindsNoController)
{
    // The default controller is attached, yet index 0 matches no device type: open succeeds
    // without finding it, and the later arrival is ignored too.
    ASSERT_TRUE (openLink (0));
    EXPECT_EQ (link.getConnectionState(), HidCtrl::disconnected);
    EXPECT_EQ (link.getFirmwareVersion(), 0);

    SimControl::plugController (100);
    settle();
    EXPECT_TRUE (handler.calls.empty());
}

TEST_F (DeviceLinkTest, OnlyOneHidUtilAtATime)
{
    ASSERT_TRUE (openLink());

    RecordingHandler other;
    HidUtil second;
    EXPECT_FALSE (second.initialise (&other, 1));

    // The first still hears its controller.
    SimControl::unplug (0);
    settle();
    EXPECT_EQ (handler.calls, (std::vector<std::string>{"removed"}));
    EXPECT_TRUE (other.calls.empty());

    // HidCtrl::open is bound by the same limit as HidUtil::initialise.
    HidCtrl again;
    EXPECT_FALSE (again.open (&other, 1));

    link.close();
    // Closing the first link frees the place, and the object that was refused before can now open,
    // so a failed open does not spoil it for a retry.
    EXPECT_TRUE (again.open (&other, 1));
}

TEST_F (DeviceLinkTest, CountsBeyondTheBuffersAreClamped)
{
    // Set before open, so that the enumeration done there already meets the overstated counts.
    SimControl::setOverstatedCounts (true);
    ASSERT_TRUE (openLink());
    EXPECT_EQ (link.getConnectionState(), HidCtrl::connected);

    SimControl::injectInputReports (0, std::vector<unsigned char> (64, 0x33));
    settle();
    EXPECT_EQ (link.getLastReportLength(), HidCtrl::reportCapacity);
    EXPECT_EQ (link.getLastReport()[63], 0x33);
}

TEST_F (DeviceLinkTest, AFloodOfInputReportsIsBoundedAndLetsTheMessageThreadWork)
{
    ASSERT_TRUE (openLink());
    constexpr int flood = 50000;

    // The message thread does not run while the device floods it.
    SimControl::injectInputReports (0, std::vector<unsigned char> (64, 0x01), flood);
    // Posts pile up while this thread does not pump, until some are refused. The refused count is
    // final only once the simulator is idle. Were 40000 refused, exactly 10000 calls would have to
    // arrive.
    SimControl::waitUntilIdle();
    const int accepted = flood - SimControl::refusedPosts();
    EXPECT_GT (SimControl::refusedPosts(), 0);

    // -1 means the callback has not run yet, as 0 would be a valid number of calls.
    auto seenByOtherWork = std::make_shared<int> (-1);
    juce::MessageManager::callAsync ([this, seenByOtherWork]
                                     { *seenByOtherWork = (int) handler.calls.size(); });

    ASSERT_TRUE (pumpUntil ([&] { return (int) handler.calls.size() == accepted && *seenByOtherWork >= 0; }));
    EXPECT_LT (*seenByOtherWork, accepted); // other work ran between the device's messages
    // A further round shows that no report is delivered twice or turns up late.
    settle();
    EXPECT_EQ ((int) handler.calls.size(), accepted);
}

TEST_F (DeviceLinkTest, UnpluggedMidTransferStopsWriting)
{
    SimControl::setUnplugAfter (2);
    ASSERT_TRUE (openLink());
    const auto report = finishReport();

    EXPECT_TRUE (link.write (report.data(), 64)); // 1: answered (out of order)
    EXPECT_TRUE (link.write (report.data(), 64)); // 2: the controller leaves
    settle();
    EXPECT_EQ (link.getConnectionState(), HidCtrl::disconnected);
    EXPECT_EQ (handler.calls.back(), "removed");
    EXPECT_FALSE (link.write (report.data(), 64));
    // The third write was refused before it reached the device, so the count stays at 2.
    EXPECT_EQ (SimControl::outputReportCount(), 2);
}
