// The real device bridge (libhidbridge.so, as the program for real
// controllers links it) over the emulated HID bus in hidapi's place: what a
// user with a KLV-R4 gets from it.
#include "../device/MessagePump.h"
#include "platform/Window.h"
#include "platform/hidbridge/hidbridge.h"
#include "platform/hidbridge/hidbridge_devices.h"
#include "tools/simulator/SimController.h"
#include "tests/hidemu/EmuControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

using klvemu::EmuControl;

namespace
{
constexpr UINT inputMessage = WM_USER + 3, arrivalMessage = WM_USER + 2, removalMessage = WM_USER + 1;
constexpr int controllerType = 13;

struct Message
{
    UINT message;
    WPARAM wParam;
};
std::vector<Message> messages; // the message thread's

LRESULT record (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == inputMessage || message == arrivalMessage || message == removalMessage)
        messages.push_back ({message, wParam});
    return DefWindowProcA (window, message, wParam, lParam);
}

// Reports of the update, built as the controller expects them.
std::vector<unsigned char> updateStart (int version, const std::vector<std::vector<unsigned char>>& sections)
{
    std::vector<unsigned char> r (64, 0);
    r[0] = 0xF0;
    r[2] = (unsigned char) ((version * 16) >> 8);
    r[3] = (unsigned char) (version * 16);
    size_t total = 0;
    for (size_t i = 0; i < 8; ++i)
    {
        const bool sent = i < sections.size();
        const size_t length = sent ? sections[i].size() : 0;
        const auto crc = sent ? klvsim::SimController::crc16 (sections[i].data(), length) : 0;
        total += length;
        auto* entry = &r[7 + 6 * i];
        entry[0] = (unsigned char) ((i + 1) | (sent ? 0x80 : 0));
        entry[1] = (unsigned char) length;
        entry[2] = (unsigned char) (length >> 8);
        entry[3] = (unsigned char) (length >> 16);
        entry[4] = (unsigned char) crc;
        entry[5] = (unsigned char) (crc >> 8);
    }
    r[4] = (unsigned char) total;
    r[5] = (unsigned char) (total >> 8);
    r[6] = (unsigned char) (total >> 16);
    return r;
}

std::vector<std::vector<unsigned char>> sectionReports (int number, const std::vector<unsigned char>& data)
{
    std::vector<std::vector<unsigned char>> reports;
    reports.push_back ({0xF1, (unsigned char) number});
    reports.back().resize (64, 0);
    for (size_t at = 0; at < data.size(); at += 62)
    {
        std::vector<unsigned char> r (64, 0xFF);
        r[0] = 0xF3;
        r[1] = (unsigned char) number;
        std::copy (data.begin() + (long) at, data.begin() + (long) std::min (data.size(), at + 62), r.begin() + 2);
        reports.push_back (r);
    }
    return reports;
}

std::vector<unsigned char> firmware (size_t size)
{
    std::vector<unsigned char> data (size);
    for (size_t i = 0; i < size; ++i)
        data[i] = (unsigned char) (i * 7 + 3);
    return data;
}

size_t countLines (const std::string& prefix)
{
    const auto lines = EmuControl::traceLines();
    return (size_t) std::count_if (lines.begin(), lines.end(),
                                   [&] (const std::string& l) { return l.rfind (prefix, 0) == 0; });
}

size_t countLines (const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find (part); at != std::string::npos; at = text.find (part, at + 1))
        ++n;
    return n;
}
} // namespace

class RealBridge : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EmuControl::reset();
        messages.clear();

        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = record;
        windowClass.lpszClassName = "BRIDGE_TEST";
        RegisterClassA (&windowClass);
        window = CreateWindowExA (0, "BRIDGE_TEST", "BRIDGE_TEST", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                  nullptr);
        ASSERT_NE (window, nullptr);
        HID_Initialize (GetModuleHandleA (nullptr));
        HID_SetCallback (window, (int) inputMessage, (int) arrivalMessage, (int) removalMessage);
    }

    void TearDown() override
    {
        HID_Stop();
        HID_SetCallback (nullptr, 0, 0, 0);
        HID_Finalize();
        DestroyWindow (window);
        UnregisterClassA ("BRIDGE_TEST", nullptr);
        pumpPending();
        // No handle is ever used by two threads at once, in any case below.
        EXPECT_EQ (EmuControl::concurrentUses(), 0);
        EXPECT_EQ (EmuControl::openHandles(), 0) << "the bridge left handles open";
    }

    static std::vector<int> listed()
    {
        int numbers[HIDBRIDGE_MAX_DEVICES];
        const int n = HID_EnumHIDno (numbers);
        return std::vector<int> (numbers, numbers + n);
    }

    static std::vector<int> controllers()
    {
        std::vector<int> found;
        for (const int n : listed())
            if (HID_GetDeviceType (n) == controllerType)
                found.push_back (n);
        return found;
    }

    static bool received (UINT message, WPARAM wParam)
    {
        return std::any_of (messages.begin(), messages.end(),
                            [&] (const Message& m) { return m.message == message && m.wParam == wParam; });
    }

    static bool receivedArrival()
    {
        return std::any_of (messages.begin(), messages.end(),
                            [] (const Message& m) { return m.message == arrivalMessage; });
    }

    // Writes the reports one by one, as the transfer does, and collects the
    // answers the input messages announce.
    static std::vector<std::vector<unsigned char>> exchange (int device,
                                                             const std::vector<std::vector<unsigned char>>& reports)
    {
        std::vector<std::vector<unsigned char>> answers;
        for (const auto& r : reports)
        {
            const auto inputs = [device]
            {
                return std::count_if (messages.begin(), messages.end(), [device] (const Message& m)
                                      { return m.message == inputMessage && m.wParam == (WPARAM) device; });
            };
            const auto before = inputs();
            if (HID_Write (device, r.data(), (int) r.size()) == 0)
                break;
            if (!pumpUntil ([&] { return inputs() > before; }, 5000))
                break;

            unsigned char answer[256] = {};
            int length = sizeof (answer);
            HID_Input (device, answer, &length);
            answers.emplace_back (answer, answer + length);
        }
        return answers;
    }

    // One short update of a single section, which the controller must accept
    // whole.
    static bool updates (int device)
    {
        const auto data = firmware (200);
        auto reports = sectionReports (1, data);
        reports.insert (reports.begin(), updateStart (102, {data}));
        const auto answers = exchange (device, reports);
        return answers.size() == reports.size() && answers.front()[0] == 0xF8 && answers.back()[0] == 0xFE;
    }

    HWND window = nullptr;
};

TEST (RealBridgeLibrary, IsTheOneBesideTheProgramForRealControllers)
{
    Dl_info info{};
    ASSERT_NE (dladdr (reinterpret_cast<void*> (&HID_Write), &info), 0);
    EXPECT_EQ (std::string (info.dli_fname), KLV_TEST_BIN_DIR "/libhidbridge.so");
    EXPECT_EQ (dlsym (RTLD_DEFAULT, "_ZN6klvsim10SimControl5resetEv"), nullptr) << "the simulated bridge is loaded";
}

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
    ASSERT_TRUE (pumpUntil ([&] { return received (removalMessage, (WPARAM) before[0]) && receivedArrival(); }));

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
    ASSERT_TRUE (pumpUntil ([&] { return received (removalMessage, (WPARAM) before[0]) && receivedArrival(); }));

    const auto after = controllers();
    ASSERT_EQ (after.size(), 1u);
    EXPECT_NE (after[0], before[0]);
    EXPECT_TRUE (updates (after[0]));
    EXPECT_EQ (std::count_if (messages.begin(), messages.end(),
                              [] (const Message& m) { return m.message == removalMessage; }),
               1);
}

TEST_F (RealBridge, NeitherAnInterruptedReadNorAFailedEnumerationLosesTheController)
{
    HID_Start();
    const auto found = controllers();
    ASSERT_EQ (found.size(), 1u);
    const auto path = EmuControl::attached().front();

    EmuControl::interruptNextRead (path);
    ASSERT_TRUE (pumpUntil ([] { return countLines ("INTERRUPTED") == 1; }));
    EmuControl::failEnumerations (2);
    ASSERT_TRUE (pumpUntil ([] { return countLines ("ENUMFAIL") == 2; }));
    pumpPending();

    EXPECT_FALSE (received (removalMessage, (WPARAM) found[0]));
    EXPECT_EQ (controllers(), found);
    EXPECT_TRUE (updates (found[0]));
    EXPECT_EQ (EmuControl::opens (path), 2) << "opened once, never again";
}

TEST_F (RealBridge, AControllerThatCannotBeOpenedIsNotConnectedAndSaysWhyOnce)
{
    struct Case
    {
        const char* name;
        const char* said;
    };
    for (const Case c : {Case{"permission denied", "permission denied"}, Case{"locked", "in use by another program"}})
    {
        SCOPED_TRACE (c.name);
        EmuControl::reset();
        messages.clear();
        const auto path = EmuControl::attached().front();

        // Another process's claim: flock belongs to the open file, so a
        // descriptor of this test's own stands for another updater.
        int other = -1;
        if (std::string (c.name) == "locked")
        {
            other = ::open (path.c_str(), O_RDONLY);
            ASSERT_EQ (::flock (other, LOCK_EX | LOCK_NB), 0);
        }
        else
        {
            EmuControl::setDenied (path, true);
        }

        ::testing::internal::CaptureStderr();
        HID_Start();
        EXPECT_TRUE (controllers().empty());
        // A few polls more: still not connected, and said once only.
        pumpUntil ([] { return false; }, 1200);
        EXPECT_TRUE (controllers().empty());
        EXPECT_FALSE (receivedArrival());
        const auto said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ (countLines (said, "\n"), 1u) << said;
        EXPECT_EQ (countLines (said, "KLV-R4"), 1u) << said;
        EXPECT_NE (said.find (c.said), std::string::npos) << said;
        EXPECT_NE (said.find (path), std::string::npos) << said;
        if (other < 0)
            EXPECT_NE (said.find ("70-klv-r4.rules"), std::string::npos) << said;

        // Once the other process lets go, or the access rule is in, the
        // controller arrives without being plugged in again.
        if (other >= 0)
            ::close (other);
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
        if (std::string (info.product) == "KLV-R4")
            usable += info.usable;
    EXPECT_EQ (usable, 2);
}
