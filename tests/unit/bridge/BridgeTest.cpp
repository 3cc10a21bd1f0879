// The real device bridge (libhidbridge.so, as the program for real
// controllers links it; on Windows a copy of hidbridge.dll built from the
// same sources) over the emulated HID bus in hidapi's place: what a user
// with a KLV-R4 gets from it.
#include "RealBridgeFixture.h"
#include "platform/hidbridge/hidapi/NodeLock.h"
#include "platform/hidbridge/hidbridge_devices.h"

#include <memory>

// Sends a whole update opening through the bridge, then checks it from three sides: the answers
// the program gets, the lines the emulated bus logs, and the section data the emulated controller
// has put together.
TEST_F (RealBridge, AWholeSectionGoesOutAsReportsWithIdZeroAndEveryAnswerComesBackInOrder)
{
    HID_Start();
    const auto found = controllers();
    ASSERT_EQ (found.size(), 1u);
    int version[2] = {};
    HID_GetFirmwareVersion (controllerType, version, 1);
    EXPECT_EQ (version[0], 100);

    const auto data = firmware (620);
    auto reports = sectionReports (1, data);
    // The update start has to go out ahead of the section's own reports, so answers[0] belongs to
    // it and the section's answers begin at index 1.
    reports.insert (reports.begin(), updateStart (102, {data}));
    const auto answers = exchange (found[0], reports);

    ASSERT_EQ (answers.size(), reports.size());
    EXPECT_EQ (answers[0][0], 0xF8);
    EXPECT_EQ (answers[1][0], 0xF9);
    // From the third answer on, the second byte is the progress: i = 2 expects 10, i = 3 expects
    // 20, and so on in tens. Only the last answer carries 0xFE instead of 0xF9, so a lost, doubled
    // or swapped answer breaks the sequence.
    for (size_t i = 2; i < answers.size(); ++i)
    {
        EXPECT_EQ (answers[i].size(), 64u);
        EXPECT_EQ (answers[i][0], i + 1 < answers.size() ? 0xF9 : 0xFE) << i;
        EXPECT_EQ (answers[i][1], (i - 1) * 10) << "percentages out of order at " << i;
    }
    EXPECT_EQ (countLines ("OUT "), reports.size());
    EXPECT_EQ (countLines ("BADWRITE"), 0u) << "every write: 65 bytes, report id 0 first";
    EXPECT_EQ (countLines ("IN "), reports.size());

    const auto path = EmuControl::attached().front();
    // Sections are numbered from 1 in sectionReports but indexed from 0 here, so section 1 is
    // sections[0].
    const auto sections = EmuControl::received (path);
    EXPECT_TRUE (sections[0].complete && sections[0].matched);
    EXPECT_EQ (sections[0].data, data);

    // One input message for each answer, for this device only.
    const auto inputs = std::count_if (messages.begin(), messages.end(),
                                       [] (const Message& m) { return m.message == inputMessage; });
    EXPECT_EQ ((size_t) inputs, reports.size());
}

TEST_F (RealBridge, UnpluggingTheControllerPostsItsRemovalAndStopsWrites)
{
    HID_Start();
    const auto found = controllers();
    ASSERT_EQ (found.size(), 1u);

    ASSERT_TRUE (EmuControl::unplug (EmuControl::attached().front()));
    // The removal message carries the device number, so the wait ends only for the controller that
    // was unplugged. The checks after it rely on the bridge having noticed the loss.
    ASSERT_TRUE (pumpUntil ([&] { return received (removalMessage, (WPARAM) found[0]); }));

    EXPECT_TRUE (controllers().empty());
    // Only the first byte is given; the other 63 are zero. The old number must now be turned down,
    // with 0 as the result.
    const unsigned char report[64] = {0xF2};
    EXPECT_EQ (HID_Write (found[0], report, 64), 0);
    int version[2] = {};
    EXPECT_EQ (HID_GetFirmwareVersion (controllerType, version, 1), 0);
}

// A controller that resets comes back under the same node before the next
// enumeration: it must be a new device, opened afresh, not the dead handle.
TEST_F (RealBridge, AControllerBackUnderTheSameNodeIsRemovedThenAnnouncedAndWorks)
{
    HID_Start();
    const auto before = controllers();
    ASSERT_EQ (before.size(), 1u);
    const auto path = EmuControl::attached().front();

    ASSERT_TRUE (EmuControl::replug (path));
    ASSERT_TRUE (
        pumpUntil ([&] { return received (removalMessage, (WPARAM) before[0]) && receivedArrival(); }));

    const auto removal = std::find_if (messages.begin(), messages.end(),
                                       [] (const Message& m) { return m.message == removalMessage; });
    const auto arrival = std::find_if (messages.begin(), messages.end(),
                                       [] (const Message& m) { return m.message == arrivalMessage; });
    // The wait above ended only once both messages were in, so neither search can return end() and
    // comparing the positions compares the order of receipt.
    EXPECT_LT (removal, arrival) << "removal first, then arrival";

    const auto after = controllers();
    ASSERT_EQ (after.size(), 1u);
    // The node path is the same before and after, so the changed number is what tells the program
    // that this is a new device.
    EXPECT_NE (after[0], before[0]);
    EXPECT_EQ (EmuControl::attached().front(), path);
    EXPECT_TRUE (updates (after[0]));
}

TEST_F (RealBridge, AFailedWriteCountsAsRemovalAndTheDeviceIsOpenedAgain)
{
    HID_Start();
    const auto before = controllers();
    ASSERT_EQ (before.size(), 1u);

    // The failure is tied to the handles open at this moment. The handle that the bridge opens
    // afterwards can write, which updates() needs further down.
    EmuControl::failWritesOnOpenHandles (EmuControl::attached().front());
    const unsigned char report[64] = {0xF2};
    EXPECT_EQ (HID_Write (before[0], report, 64), 0);
    ASSERT_TRUE (
        pumpUntil ([&] { return received (removalMessage, (WPARAM) before[0]) && receivedArrival(); }));

    const auto after = controllers();
    ASSERT_EQ (after.size(), 1u);
    EXPECT_NE (after[0], before[0]);
    EXPECT_TRUE (updates (after[0]));
    // The failed write and the later polls both have a chance to notice the loss, yet the program
    // must hear of it once.
    EXPECT_EQ (std::count_if (messages.begin(), messages.end(),
                              [] (const Message& m) { return m.message == removalMessage; }),
               1);
}

TEST_F (RealBridge, AFailedEnumerationDoesNotLoseTheController)
{
    HID_Start();
    const auto found = controllers();
    ASSERT_EQ (found.size(), 1u);
    const auto path = EmuControl::attached().front();

    EmuControl::failEnumerations (2);
    ASSERT_TRUE (pumpUntil ([] { return countLines ("ENUMFAIL") == 2; }));
    // A removal posted because of the failed enumerations could still be queued. Handling it first
    // gives the check for no removal its meaning.
    pumpPending();

    EXPECT_FALSE (received (removalMessage, (WPARAM) found[0]));
    EXPECT_EQ (controllers(), found);
    EXPECT_TRUE (updates (found[0]));
    EXPECT_EQ (EmuControl::opens (path), 2) << "opened once, never again";
}

// Both cases take the same path: the obstacle is in place before HID_Start, the device list gives
// the reason, and lifting the obstacle brings the arrival.
TEST_F (RealBridge, AControllerThatCannotBeOpenedIsNotConnectedAndListedWithWhy)
{
    struct Case
    {
        const char* name;
        const char* said;
    };
    for (const Case c :
         {Case{"permission denied", "permission denied"}, Case{"locked", "in use by another program"}})
    {
        SCOPED_TRACE (c.name);
        EmuControl::reset();
        // The first case ends with an arrival message; left in place, it would fail the second
        // case's check that none has come.
        messages.clear();
        const auto path = EmuControl::attached().front();

        // Another updater's claim: a claim of this test's own, taken apart
        // from the bridge as another process takes it.
        std::unique_ptr<hidbridge::NodeLock> other;
        // Made a std::string so that the text is compared; two plain char pointers would be
        // compared by address.
        if (std::string (c.name) == "locked")
        {
            ASSERT_EQ (hidbridge::NodeLock::acquire (path, other), hidbridge::NodeLock::Result::claimed);
        }
        else
        {
            EmuControl::setDenied (path, true);
        }

        // The program and klvupd say why, from the device list; the library
        // itself prints nothing.
        ::testing::internal::CaptureStderr();
        HID_Start();
        EXPECT_TRUE (controllers().empty());
        // A few polls more: still not connected.
        pumpUntil ([] { return false; }, 1200);
        EXPECT_TRUE (controllers().empty());
        // The condition of the wait above never holds, so the loop ran for its full 1200 ms and an
        // arrival posted meanwhile would have been recorded.
        EXPECT_FALSE (receivedArrival());
        // This also ends the capture, which must happen before the next round, since GoogleTest
        // allows one stderr capture at a time.
        EXPECT_EQ (::testing::internal::GetCapturedStderr(), "");

        HidbridgeDeviceInfo listed[4]{};
        ASSERT_EQ (HIDBRIDGE_ListDevices (listed, 4), 1);
        EXPECT_EQ (listed[0].usable, 0);
        // A device that could not be opened is still listed, but with -1 in place of a device
        // number.
        EXPECT_EQ (listed[0].number, -1);
        EXPECT_STREQ (listed[0].problem, c.said);
        EXPECT_EQ (std::string (listed[0].path), path);

        // Once the other process lets go, or the access rule is in, the
        // controller arrives without being plugged in again.
        if (other != nullptr)
            other.reset();
        else
            EmuControl::setDenied (path, false);
        ASSERT_TRUE (pumpUntil ([] { return receivedArrival(); }));
        const auto found = controllers();
        ASSERT_EQ (found.size(), 1u);
        EXPECT_TRUE (updates (found[0]));
        // Stopped in each round so that the next one resets the bus and starts the bridge afresh
        // with its own obstacle.
        HID_Stop();
    }
}

TEST_F (RealBridge, AnotherHidDeviceIsListedButNeverOpenedAndTwoControllersAreNumberedApart)
{
    const auto first = EmuControl::attached().front();
    const auto foreign = EmuControl::plugForeignDevice();
    const auto second = EmuControl::plugController (101);
    HID_Start();

    const auto all = listed();
    ASSERT_EQ (all.size(), 3u);
    const auto found = controllers();
    ASSERT_EQ (found.size(), 2u);
    EXPECT_NE (found[0], found[1]);
    for (const int n : all)
        if (HID_GetDeviceType (n) != controllerType)
        {
            EXPECT_NE (HID_GetDeviceType (n), 0) << "no model looks for it";
            const unsigned char report[64] = {0xF2};
            EXPECT_EQ (HID_Write (n, report, 64), 0);
        }
    // Checked after the write attempt, so it also shows that writing to the foreign device's
    // number does not open it.
    EXPECT_EQ (EmuControl::opens (foreign), 0);

    // Each number reaches its own controller.
    EXPECT_TRUE (updates (found[1]));
    // Only found[1] was updated. If the numbers were crossed, the data would turn up at the first
    // controller instead of the second.
    EXPECT_TRUE (EmuControl::received (first)[0].data.empty());
    EXPECT_TRUE (EmuControl::received (second)[0].matched);

    // All eight entries start zeroed and the loop below visits all eight, so the five that stay
    // unfilled match no product name and add nothing to the sum.
    HidbridgeDeviceInfo infos[8] = {};
    ASSERT_EQ (HIDBRIDGE_ListDevices (infos, 8), 3);
    int usable = 0;
    for (const auto& info : infos)
        if (std::string (info.product) == "KLV-R4")
            usable += info.usable;
    EXPECT_EQ (usable, 2);
}
