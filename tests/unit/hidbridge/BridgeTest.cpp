// The real device bridge (libhidbridge.so, as the program for real
// controllers links it; on Windows a copy of hidbridge.dll built from the
// same sources) over the emulated HID bus in hidapi's place: what a user
// with a KLV-R4 gets from it.
#include "RealBridgeFixture.h"
#include "platform/hidbridge/DeviceAccess.h"
#include "platform/hidbridge/hidapi/NodeLock.h"
#include "platform/hidbridge/hidbridge_devices.h"

#include <memory>

namespace
{
using hidbridge::DeviceAccess;

// A node the system will not open: for want of permission on Linux; on
// Windows, which answers so for a device another program holds open, that.
#if defined(_WIN32)
constexpr auto refusedOpen = DeviceAccess::heldOpen;
#else
constexpr auto refusedOpen = DeviceAccess::denied;
#endif
} // namespace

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
    reports.insert (reports.begin(), updateStart (102, {data}));
    const auto answers = exchange (found[0], reports);

    ASSERT_EQ (answers.size(), reports.size());
    EXPECT_EQ (answers[0][0], 0xF8);
    EXPECT_EQ (answers[1][0], 0xF9);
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
    ASSERT_TRUE (pumpUntil ([&] { return received (removalMessage, (WPARAM) found[0]); }));

    EXPECT_TRUE (controllers().empty());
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
    EXPECT_LT (removal, arrival) << "removal first, then arrival";

    const auto after = controllers();
    ASSERT_EQ (after.size(), 1u);
    EXPECT_NE (after[0], before[0]);
    EXPECT_EQ (EmuControl::attached().front(), path);
    EXPECT_TRUE (updates (after[0]));
}

TEST_F (RealBridge, AFailedWriteCountsAsRemovalAndTheDeviceIsOpenedAgain)
{
    HID_Start();
    const auto before = controllers();
    ASSERT_EQ (before.size(), 1u);

    EmuControl::failWritesOnOpenHandles (EmuControl::attached().front());
    const unsigned char report[64] = {0xF2};
    EXPECT_EQ (HID_Write (before[0], report, 64), 0);
    ASSERT_TRUE (
        pumpUntil ([&] { return received (removalMessage, (WPARAM) before[0]) && receivedArrival(); }));

    const auto after = controllers();
    ASSERT_EQ (after.size(), 1u);
    EXPECT_NE (after[0], before[0]);
    EXPECT_TRUE (updates (after[0]));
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
    pumpPending();

    EXPECT_FALSE (received (removalMessage, (WPARAM) found[0]));
    EXPECT_EQ (controllers(), found);
    EXPECT_TRUE (updates (found[0]));
    EXPECT_EQ (EmuControl::opens (path), 2) << "opened once, never again";
}

TEST_F (RealBridge, AControllerThatCannotBeOpenedIsNotConnectedAndListedWithWhy)
{
    struct Case
    {
        const char* name;
        DeviceAccess cause;
        const char* said;
    };
    for (const Case c : {Case{"permission denied", refusedOpen, "permission denied"},
                         Case{"locked", DeviceAccess::inUse, "in use by another program"}})
    {
        SCOPED_TRACE (c.name);
        EmuControl::reset();
        messages.clear();
        const auto path = EmuControl::attached().front();

        // Another updater's claim: a claim of this test's own, taken apart
        // from the bridge as another process takes it.
        std::unique_ptr<hidbridge::NodeLock> other;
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
        EXPECT_FALSE (receivedArrival());
        EXPECT_EQ (::testing::internal::GetCapturedStderr(), "");

        HidbridgeDeviceInfo listed[4]{};
        ASSERT_EQ (HIDBRIDGE_ListDevices (listed, 4), 1);
        EXPECT_EQ (listed[0].usable, 0);
        EXPECT_EQ (listed[0].number, -1);
        EXPECT_EQ (hidbridge::accessOf (listed[0]), c.cause);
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
    EXPECT_EQ (EmuControl::opens (foreign), 0);

    // Each number reaches its own controller.
    EXPECT_TRUE (updates (found[1]));
    EXPECT_TRUE (EmuControl::received (first)[0].data.empty());
    EXPECT_TRUE (EmuControl::received (second)[0].matched);

    HidbridgeDeviceInfo infos[8] = {};
    ASSERT_EQ (HIDBRIDGE_ListDevices (infos, 8), 3);
    int usable = 0;
    for (const auto& info : infos)
    {
        if (std::string (info.product) == "KLV-R4")
            usable += info.usable;
        EXPECT_EQ (hidbridge::accessOf (info), DeviceAccess::usable) << info.product;
        EXPECT_STREQ (info.problem, "");
    }
    EXPECT_EQ (usable, 2);
}

// A controller that reboots into its new firmware the moment it has answered
// 0xFC: its read handle fails right after the answer, so the bridge marks it
// failed, posts its removal and closes it, all before the program may have
// taken the answer. The answer is still handed out, once, after the removal.
TEST_F (RealBridge, TheDoneAnswerOfAControllerThatLeavesAtOnceIsHandedOutAfterItsRemoval)
{
    EmuControl::setBusyPolls (0);
    EmuControl::setLeaveAfterDoneMs (0);
    EmuControl::setRestartMs (1000);
    HID_Start();
    const auto found = controllers();
    ASSERT_EQ (found.size(), 1u);
    const int device = found[0];
    ASSERT_TRUE (updates (device));

    std::vector<unsigned char> finish (64, 0);
    finish[0] = 0xF2;
    const auto before = messages.size();
    ASSERT_NE (HID_Write (device, finish.data(), 64), 0);
    // Removed, and closed by the watcher (its two handles), before the
    // answer is asked for.
    ASSERT_TRUE (pumpUntil ([&] { return received (removalMessage, (WPARAM) device); }));
    ASSERT_TRUE (pumpUntil ([] { return countLines ("CLOSE ") == 2; }));
    pumpPending();
    const std::vector<Message> after (messages.begin() + (long) before, messages.end());
    ASSERT_GE (after.size(), 2u);
    EXPECT_EQ (after[0].message, inputMessage) << "the answer is announced before the removal";
    EXPECT_EQ (after[1].message, removalMessage);

    unsigned char answer[256] = {};
    int length = sizeof (answer);
    EXPECT_EQ (HID_Input (device, answer, &length), 1);
    ASSERT_EQ (length, 64);
    EXPECT_EQ (answer[0], 0xFC);
    EXPECT_EQ (answer[1], 100);

    // Handed out once; the device is offered no more.
    length = sizeof (answer);
    EXPECT_EQ (HID_Input (device, answer, &length), 0);
    EXPECT_EQ (length, 0);
    EXPECT_EQ (HID_GetDeviceType (device), -1);
    EXPECT_EQ (HID_Write (device, finish.data(), 64), 0);
    EXPECT_TRUE (controllers().empty());

    // Back under its node with the new firmware, as a new device.
    ASSERT_TRUE (pumpUntil ([] { return receivedArrival(); }));
    const auto back = controllers();
    ASSERT_EQ (back.size(), 1u);
    EXPECT_NE (back[0], device);
    int version[2] = {};
    HID_GetFirmwareVersion (controllerType, version, 1);
    EXPECT_EQ (version[0], 102);
}

// A controller that sends every answer twice: both copies are queued before
// the first is announced, so whoever takes the answer finds the copy there
// and can drop it before writing the next report. Even on a slow host, whose
// reads of the two copies are far apart.
TEST_F (RealBridge, BothCopiesOfARepeatedAnswerAreQueuedBeforeTheFirstIsAnnounced)
{
    EmuControl::setRepeatAnswers (true);
    EmuControl::setReadDelayMs (100);
    HID_Start();
    const auto found = controllers();
    ASSERT_EQ (found.size(), 1u);
    const int device = found[0];

    const auto data = firmware (100);
    const auto start = updateStart (102, {data});
    ASSERT_NE (HID_Write (device, start.data(), 64), 0);
    ASSERT_TRUE (pumpUntil ([] { return !messages.empty(); }));
    EXPECT_EQ (messages.front().message, inputMessage);
    for (int copy = 0; copy < 2; ++copy)
    {
        unsigned char answer[64] = {};
        int length = 64;
        EXPECT_EQ (HID_Input (device, answer, &length), 1) << "copy " << copy;
        EXPECT_EQ (answer[0], 0xF8) << "copy " << copy;
    }
    int length = 64;
    unsigned char nothing[64];
    EXPECT_EQ (HID_Input (device, nothing, &length), 0);

    // One input message per copy.
    pumpUntil ([] { return messages.size() >= 2; }, 2000);
    pumpPending();
    EXPECT_EQ (messages.size(), 2u);
    EXPECT_EQ (countLines ("IN f8"), 2u);
}
