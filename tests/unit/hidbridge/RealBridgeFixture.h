/*
 * Gives the bridge a window whose procedure records its messages in a shared list, and offers
 * helpers that build update reports, send them and judge the answers. SetUp() resets the emulated
 * bus and hands the window to the bridge but does not start it, so a test can arrange its devices
 * before it calls HID_Start(). The list grows only while the thread pumps messages, so a test
 * pumps before it looks there. TearDown() stops the bridge before the window goes and then checks
 * how the bridge used its handles.
 */
#pragma once

// The real device bridge over the emulated HID bus in hidapi's place, with a
// window that records the bridge's messages: what the bridge's tests share.
#include "platform/Window.h"
#include "platform/hidbridge/BridgeMessages.h"
#include "platform/hidbridge/DeviceTypes.h"
#include "platform/hidbridge/hidbridge.h"
#include "platform/hidbridge/hidbridge_devices.h"
#include "support/MessagePump.h"
#include "tests/hidemu/EmuControl.h"
#include "tools/simulator/SimController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using klvemu::EmuControl;

namespace bridgetest
{
constexpr UINT inputMessage = BridgeMessages::inputReady, arrivalMessage = BridgeMessages::deviceArrived,
               removalMessage = BridgeMessages::deviceGone;
// The type the program looks for: the bridge must give it to each controller.
constexpr int controllerType = hidbridge::klvR4DeviceType;

struct Message
{
    UINT message;
    // The device number for input and removal messages; receivedArrival() does not look at it.
    WPARAM wParam;
};
// Filled by record() and read by the tests on the same thread, so it needs no lock. SetUp()
// empties it, or a test would see its predecessor's messages.
inline std::vector<Message> messages; // the message thread's

inline LRESULT record (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == inputMessage || message == arrivalMessage || message == removalMessage)
        messages.push_back ({message, wParam});
    // Recorded messages are passed on as well as the rest. Window creation depends on this, since
    // the default procedure accepts WM_NCCREATE.
    return DefWindowProcA (window, message, wParam, lParam);
}

// Reports of the update, built as the controller expects them.
inline std::vector<unsigned char> updateStart (int version,
                                               const std::vector<std::vector<unsigned char>>& sections)
{
    std::vector<unsigned char> r (64, 0);
    r[0] = 0xF0;
    // The version goes out times 16, high byte first: 102 gives 1632, or 0x0660, so the bytes are
    // 0x06 and 0x60. The lengths and checksums below go low byte first.
    r[2] = (unsigned char) ((version * 16) >> 8);
    r[3] = (unsigned char) (version * 16);
    size_t total = 0;
    // All eight entries are written, sent or not. At six bytes each from byte 7, the last one ends
    // at byte 54, inside the report.
    for (size_t i = 0; i < 8; ++i)
    {
        const bool sent = i < sections.size();
        const size_t length = sent ? sections[i].size() : 0;
        const auto crc = sent ? klvsim::SimController::crc16 (sections[i].data(), length) : 0;
        total += length;
        auto* entry = &r[7 + 6 * i];
        // The top bit marks a section that is sent: a first section that is present gives 0x81, a
        // missing second one 0x02 with zero length and checksum.
        entry[0] = (unsigned char) ((i + 1) | (sent ? 0x80 : 0));
        entry[1] = (unsigned char) length;
        entry[2] = (unsigned char) (length >> 8);
        entry[3] = (unsigned char) (length >> 16);
        entry[4] = (unsigned char) crc;
        entry[5] = (unsigned char) (crc >> 8);
    }
    // Written after the loop, when the sum is complete. Three bytes hold totals below 16 MiB.
    r[4] = (unsigned char) total;
    r[5] = (unsigned char) (total >> 8);
    r[6] = (unsigned char) (total >> 16);
    return r;
}

inline std::vector<std::vector<unsigned char>> sectionReports (int number,
                                                               const std::vector<unsigned char>& data)
{
    std::vector<std::vector<unsigned char>> reports;
    reports.push_back ({0xF1, (unsigned char) number});
    reports.back().resize (64, 0);
    // Each report carries 62 bytes after its two leading ones: 620 bytes make 10 reports, 200 make
    // 4 with 14 bytes in the last. Empty data leaves just the opening report.
    for (size_t at = 0; at < data.size(); at += 62)
    {
        // The unused tail of a short last report stays 0xFF.
        std::vector<unsigned char> r (64, 0xFF);
        r[0] = 0xF3;
        r[1] = (unsigned char) number;
        std::copy (data.begin() + (long) at, data.begin() + (long) std::min (data.size(), at + 62),
                   r.begin() + 2);
        reports.push_back (r);
    }
    return reports;
}

inline std::vector<unsigned char> firmware (size_t size)
{
    std::vector<unsigned char> data (size);
    // The factor 7 is odd, so the pattern repeats only after 256 bytes, and a lost or swapped
    // report changes the data.
    for (size_t i = 0; i < size; ++i)
        data[i] = (unsigned char) (i * 7 + 3);
    return data;
}

inline size_t countLines (const std::string& prefix)
{
    const auto lines = EmuControl::traceLines();
    // Searching backwards from position 0 can match only at the start of the line.
    return (size_t) std::count_if (lines.begin(), lines.end(),
                                   [&] (const std::string& l) { return l.rfind (prefix, 0) == 0; });
}

inline size_t countLines (const std::string& text, const std::string& part)
{
    size_t n = 0;
    // Moves on by one character, so overlapping matches count too: "aa" occurs twice in "aaa".
    for (size_t at = text.find (part); at != std::string::npos; at = text.find (part, at + 1))
        ++n;
    return n;
}
} // namespace bridgetest

using namespace bridgetest;

class RealBridge : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EmuControl::reset();
        messages.clear();

        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = record;
        windowClass.hInstance = GetModuleHandleA (nullptr);
        windowClass.lpszClassName = "BRIDGE_TEST";
        RegisterClassA (&windowClass);
        // Message-only: it needs no display (the Windows tests run under
        // Wine off screen).
        window = CreateWindowExA (0, "BRIDGE_TEST", "BRIDGE_TEST", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                                  GetModuleHandleA (nullptr), nullptr);
        // A failure here skips the test body, but TearDown() still runs.
        ASSERT_NE (window, nullptr);
        HID_Initialize (GetModuleHandleA (nullptr));
        HID_SetCallback (window, (int) inputMessage, (int) arrivalMessage, (int) removalMessage);
    }

    void TearDown() override
    {
        // The bridge is stopped and made to forget the window first, so that it does not post to a
        // destroyed one.
        HID_Stop();
        HID_SetCallback (nullptr, 0, 0, 0);
        HID_Finalize();
        DestroyWindow (window);
        // Works only once the class has no window left, and frees the name for the next SetUp().
        UnregisterClassA ("BRIDGE_TEST", GetModuleHandleA (nullptr));
        pumpPending();
        // No handle is ever used by two threads at once, in any case below.
        EXPECT_EQ (EmuControl::concurrentUses(), 0);
        EXPECT_EQ (EmuControl::openHandles(), 0) << "the bridge left handles open";
    }

    static std::vector<int> listed()
    {
        std::vector<int> numbers (HIDBRIDGE_MAX_DEVICES);
        // A negative count is taken as no devices.
        numbers.resize ((size_t) std::max (0, HID_EnumHIDno (numbers.data())));
        return numbers;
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
        // Searches everything since the list was last cleared, so an earlier event satisfies it
        // too.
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
    static std::vector<std::vector<unsigned char>>
        exchange (int device, const std::vector<std::vector<unsigned char>>& reports)
    {
        std::vector<std::vector<unsigned char>> answers;
        for (const auto& r : reports)
        {
            const auto inputs = [device]
            {
                return std::count_if (messages.begin(), messages.end(),
                                      [device] (const Message& m)
                                      { return m.message == inputMessage && m.wParam == (WPARAM) device; });
            };
            // Taken before the write, so that messages recorded for earlier reports are not
            // mistaken for this answer.
            const auto before = inputs();
            // A refused write or a timeout ends the exchange early, so callers must compare the
            // number of answers with the number of reports.
            if (HID_Write (device, r.data(), (int) r.size()) == 0)
                break;
            if (!pumpUntil ([&] { return inputs() > before; }, 5000))
                break;

            unsigned char answer[256] = {};
            // Goes in as the room in the buffer and comes back as the length of the answer.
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
        // 200 bytes make six reports, so six answers are needed. The sizes are compared first,
        // which keeps front() and back() away from an empty list.
        return answers.size() == reports.size() && answers.front()[0] == 0xF8 && answers.back()[0] == 0xFE;
    }

    HWND window = nullptr;
};
