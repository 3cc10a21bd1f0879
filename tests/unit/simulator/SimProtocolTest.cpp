/*
 * Talks to the simulated controller over the device link, report by report, and checks its answer
 * codes, the sections it recorded and the bus trace. Helpers build the 64-byte reports: one
 * announces the sections, one makes short commands, one cuts section data into 62-byte pieces. The
 * fixture opens the link, and exchange gives back an answer's code and value. A whole update runs
 * UpdateStart, then SectionStart and data for one section after another, then UpdateFinish until
 * 0xFC; one test walks that order and others break it at a single point. Settings and recordings
 * are reached through static SimControl calls.
 */
#include "platform/hidbridge/hidbridge.h"
#include "support/DeviceLinkFixture.h"
#include "tools/simulator/SimController.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <thread>

using klvsim::SimController;

namespace
{
using Report = std::vector<unsigned char>;

struct Section
{
    bool marked = false;
    std::vector<unsigned char> data;
    // A value of 0 or more is announced as it stands, even when it does not fit the data; the
    // mismatch test gets its wrong checksum this way.
    int checksum = -1; // -1: the data's own
};

// The step of 7 repeats after 256 bytes, so neighbouring 62-byte pieces differ and a piece that is
// lost or doubled shows up. Sums wrap at 256: seed 250 gives 250, 1, 8.
std::vector<unsigned char> bytes (int count, int seed)
{
    std::vector<unsigned char> b ((size_t) count);
    for (int i = 0; i < count; ++i)
        b[(size_t) i] = (unsigned char) (seed + i * 7);
    return b;
}

Report startReport (int version, const std::vector<Section>& sections)
{
    Report r (64, 0);
    r[0] = 0xF0;
    // The version is spread over two bytes, shifted up by four bits: 102 is 0x66 and becomes 0x06
    // 0x60.
    r[2] = (unsigned char) (version >> 4);
    r[3] = (unsigned char) (version << 4);
    int total = 0;
    // The total counts unmarked sections too; the sections 100, 62, 0 and 10 long give 172.
    for (const auto& s : sections)
        total += (int) s.data.size();
    r[4] = (unsigned char) total;
    r[5] = (unsigned char) (total >> 8);
    r[6] = (unsigned char) (total >> 16);

    for (size_t i = 0; i < 8; ++i)
    {
        // Entries past the given sections still carry their number, with length 0 and the checksum
        // of no data, which is 0.
        const auto s = i < sections.size() ? sections[i] : Section();
        const int crc = s.checksum >= 0 ? s.checksum : SimController::crc16 (s.data.data(), s.data.size());
        // Entries are six bytes each from byte 7 on, so the eighth starts at 49 and bytes 55 to 63
        // stay zero.
        auto* e = r.data() + 7 + 6 * i;
        e[0] = (unsigned char) ((i + 1) | (s.marked ? 0x80 : 0));
        e[1] = (unsigned char) s.data.size();
        e[2] = (unsigned char) (s.data.size() >> 8);
        e[3] = (unsigned char) (s.data.size() >> 16);
        e[4] = (unsigned char) crc;
        e[5] = (unsigned char) (crc >> 8);
    }
    return r;
}

Report command (int code, int number = 0)
{
    Report r (64, 0);
    r[0] = (unsigned char) code;
    r[1] = (unsigned char) number;
    return r;
}

// Piece j counts from 0 and must start inside the data: the subtraction is unsigned and would wrap
// for a start past the end.
Report dataReport (int number, const std::vector<unsigned char>& data, size_t j)
{
    // Padding is 0xFF, not zero: the second piece of 63 bytes holds one data byte and 61 of
    // padding.
    Report r (64, 0xFF);
    r[0] = 0xF3;
    r[1] = (unsigned char) number;
    const size_t from = 62 * j;
    std::memcpy (r.data() + 2, data.data() + from, std::min<size_t> (62, data.size() - from));
    return r;
}

bool isHex (const std::string& s)
{
    return s.find_first_not_of ("0123456789abcdef") == std::string::npos;
}
} // namespace

TEST (SimController, ChecksumIsCrc16Xmodem)
{
    const char* check = "123456789";
    // Length 9 leaves out the terminating zero. 0x31C3 is the usual check value of this CRC; the
    // variant that starts from 0xFFFF gives 0x29B1 instead.
    EXPECT_EQ (SimController::crc16 (reinterpret_cast<const std::uint8_t*> (check), 9), 0x31C3);
    // startReport needs this for empty sections, whose data pointer may be null.
    EXPECT_EQ (SimController::crc16 (nullptr, 0), 0);
}

class SimProtocolTest : public DeviceLinkTest
{
protected:
    void SetUp() override
    {
        DeviceLinkTest::SetUp();
        // With no restart delay the whole-update test can wait for the controller to come back; a
        // test that needs it away sets a longer time itself.
        SimControl::setRestartMs (0);
        ASSERT_TRUE (openLink());
    }

    // Sends a whole section and returns the answer to its last data report.
    std::array<int, 2> sendSection (int number, const std::vector<unsigned char>& data)
    {
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ (exchange (command (0xF1, number))[0], 0xF9);
        std::array<int, 2> answer{0xF9, 0};
        // Rounds up: 100 bytes take 2 reports, 62 take 1 and none take 0, in which case the
        // initial 0xF9 is returned.
        const size_t reports = (data.size() + 61) / 62;
        for (size_t j = 0; j < reports; ++j)
        {
            answer = exchange (dataReport (number, data, j));
            // The last answer is left to the caller, since some tests expect 0xFE there and others
            // a refusal.
            if (j + 1 < reports)
            {
                EXPECT_EQ (answer[0], 0xF9) << "report " << j;
            }
        }
        return answer;
    }
};

TEST_F (SimProtocolTest, AWholeUpdateEndsWithTheControllerRestartingIntoTheNewVersion)
{
    const std::vector<Section> sections = {
        {true, bytes (100, 1)},
        {true, bytes (62, 2)},
        {true, {}},
        {false, bytes (10, 3)},
    };

    EXPECT_EQ (exchange (startReport (102, sections)), (std::array<int, 2>{0xF8, 0}));
    // The percentage is measured against the marked bytes, 100 + 62 = 162, without the 10 unmarked
    // ones: 10000 / 162 gives 61.
    EXPECT_EQ (sendSection (1, sections[0].data), (std::array<int, 2>{0xFE, 100 * 100 / 162}));
    EXPECT_EQ (sendSection (2, sections[1].data), (std::array<int, 2>{0xFE, 100}));
    EXPECT_EQ (exchange (command (0xF1, 3))[0], 0xF9); // empty: no data reports
    EXPECT_NE (exchange (command (0xF1, 4))[0], 0xF9); // not announced as marked

    const auto received = SimControl::received (0);
    ASSERT_EQ (received.size(), 8u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (received[i].data, sections[i].data) << i;
        EXPECT_TRUE (received[i].complete && received[i].matched) << i;
    }
    EXPECT_TRUE (received[3].data.empty());

    // Three busy polls climb by 25 each, and the fourth UpdateFinish is answered with done.
    for (int poll = 1; poll <= 3; ++poll)
        EXPECT_EQ (exchange (command (0xF2)), (std::array<int, 2>{0xF7, poll * 25}));
    EXPECT_EQ (exchange (command (0xF2)), (std::array<int, 2>{0xFC, 100}));

    ASSERT_TRUE (pumpUntil ([&] { return handler.calls.back() == "arrived"; }));
    EXPECT_EQ (std::count (handler.calls.begin(), handler.calls.end(), "removed"), 1);
    EXPECT_EQ (link.getConnectionState(), HidCtrl::connected);
    EXPECT_EQ (link.getFirmwareVersion(), 102);

    const auto trace = SimControl::traceLines();
    ASSERT_GE (trace.size(), 4u);
    EXPECT_EQ (trace[0].substr (0, 8), "OUT f000");
    // Four characters for "OUT " and two hex digits for each of the 64 bytes.
    EXPECT_EQ (trace[0].size(), 4u + 128u);
    EXPECT_TRUE (isHex (trace[0].substr (4)));
    EXPECT_EQ (trace[1], "IN f800" + std::string (124, '0'));
    EXPECT_EQ (trace[trace.size() - 2], "UNPLUG");
    EXPECT_EQ (trace.back(), "PLUG");
}

TEST_F (SimProtocolTest, PaddingIsNotTakenForData)
{
    const std::vector<Section> sections = {{true, bytes (63, 9)}};
    EXPECT_EQ (exchange (startReport (101, sections))[0], 0xF8);
    EXPECT_EQ (sendSection (1, sections[0].data)[0], 0xFE);
    EXPECT_EQ (SimControl::received (0)[0].data, sections[0].data);
}

TEST_F (SimProtocolTest, AChecksumMismatchIsRefusedAndTheUpdateNeverFinishes)
{
    std::vector<Section> sections = {{true, bytes (70, 4)}};
    // Flipping the lowest bit gives a checksum that differs for certain and is never taken for the
    // -1 that means the data's own.
    sections[0].checksum = SimController::crc16 (sections[0].data.data(), 70) ^ 1;

    EXPECT_EQ (exchange (startReport (102, sections))[0], 0xF8);
    const auto answer = sendSection (1, sections[0].data);
    EXPECT_NE (answer[0], 0xFE);
    // 0xFB is ruled out as well, because the transfer takes it for a completed section just like
    // 0xFE.
    EXPECT_NE (answer[0], 0xFB);
    EXPECT_FALSE (SimControl::received (0)[0].matched);

    const int finish = exchange (command (0xF2))[0];
    EXPECT_NE (finish, 0xFC);
    EXPECT_NE (finish, 0xF7);
}

TEST_F (SimProtocolTest, FinishingWithASectionMissingIsRefused)
{
    // 200 bytes need four data reports; one is sent, so 138 bytes are missing when UpdateFinish
    // comes.
    const std::vector<Section> sections = {{true, bytes (200, 5)}};
    EXPECT_EQ (exchange (startReport (102, sections))[0], 0xF8);
    EXPECT_EQ (exchange (command (0xF1, 1))[0], 0xF9);
    EXPECT_EQ (exchange (dataReport (1, sections[0].data, 0))[0], 0xF9);

    const int finish = exchange (command (0xF2))[0];
    EXPECT_NE (finish, 0xFC);
    EXPECT_NE (finish, 0xF7);
}

TEST_F (SimProtocolTest, ReportsOutOfOrderGetACodeOutsideTheProtocol)
{
    // 124 bytes fill two data reports exactly, so a third one is more than was announced.
    const std::vector<Section> sections = {{true, bytes (124, 6)}, {true, bytes (10, 7)}};
    const auto start = startReport (102, sections);

    struct Case
    {
        const char* name;
        std::vector<Report> before;
        Report report;
    };
    const std::vector<Case> cases = {
        {"data before UpdateStart", {}, dataReport (1, sections[0].data, 0)},
        {"UpdateFinish before UpdateStart", {}, command (0xF2)},
        {"a second UpdateStart", {start}, start},
        {"data before SectionStart", {start}, dataReport (1, sections[0].data, 0)},
        {"a section going back", {start, command (0xF1, 2)}, command (0xF1, 1)},
        {"data for another section", {start, command (0xF1, 1)}, dataReport (2, sections[1].data, 0)},
        {"next section before this one is whole",
         {start, command (0xF1, 1), dataReport (1, sections[0].data, 0)},
         command (0xF1, 2)},
        {"more data than announced",
         {start, command (0xF1, 1), dataReport (1, sections[0].data, 0), dataReport (1, sections[0].data, 1)},
         dataReport (1, sections[0].data, 1)},
        {"a section number past 8", {start}, command (0xF1, 9)},
        {"an unknown command", {start}, command (0x55)},
    };

    // Zero is listed too, so an answer with code 0 does not pass as a refusal.
    const std::set<int> protocolCodes = {0xF7, 0xF8, 0xF9, 0xFB, 0xFC, 0xFE, 0x00};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case needs a fresh controller. Without the reset, the UpdateStart of one case would
        // be a second UpdateStart to the case after it.
        link.close();
        SimControl::reset();
        ASSERT_TRUE (openLink());

        for (const auto& r : c.before)
            exchange (r);
        const auto answer = exchange (c.report);
        EXPECT_EQ (protocolCodes.count (answer[0]), 0u) << std::hex << answer[0];
    }
}

TEST_F (SimProtocolTest, InjectedCodeIsARefusalAndSilenceOnlyDropsTheAnswer)
{
    const std::vector<Section> sections = {{true, bytes (10, 8)}};
    // Reports are counted from 1: UpdateStart, the refused SectionStart, the repeated one, then
    // the data report that gets no answer.
    SimControl::setCodeAt (2, 0xFB);
    SimControl::setSilentAt (4);

    EXPECT_EQ (exchange (startReport (102, sections))[0], 0xF8);
    // Report 2: the injected code. The controller refused the SectionStart,
    // so the section is not open and cannot count as received.
    EXPECT_EQ (exchange (command (0xF1, 1))[0], 0xFB);
    EXPECT_TRUE (SimControl::received (0)[0].data.empty());

    // Report 3: asked again, the section starts.
    EXPECT_EQ (exchange (command (0xF1, 1))[0], 0xF9);

    const auto answers = handler.answers.size();
    ASSERT_TRUE (link.write (dataReport (1, sections[0].data, 0).data(), 64)); // report 4: no answer
    settle();
    EXPECT_EQ (handler.answers.size(), answers);
    EXPECT_EQ (SimControl::traceLines().back().substr (0, 4), "OUT ");

    // The controller took the data all the same.
    EXPECT_TRUE (SimControl::received (0)[0].matched);
    // Busy instead of a refusal shows that the unanswered data completed the section.
    EXPECT_EQ (exchange (command (0xF2))[0], 0xF7);
}

// A controller that reboots into its new firmware the moment it has answered
// 0xFC: the bus takes it away before the program has read that answer, and
// the answer must still reach the program, before the removal.
TEST_F (SimProtocolTest, TheDoneAnswerOfAControllerThatLeavesAtOnceIsStillHandedOut)
{
    // With no busy polls the first UpdateFinish is already answered with 0xFC.
    SimControl::setBusyPolls (0);
    SimControl::setLeaveAfterDoneMs (0);
    SimControl::setRestartMs (60000); // stays away for the test
    const std::vector<Section> sections = {{true, bytes (62, 1)}};
    ASSERT_EQ (exchange (startReport (102, sections))[0], 0xF8);
    ASSERT_EQ (sendSection (1, sections[0].data)[0], 0xFE);

    const auto finish = command (0xF2);
    const auto heard = handler.calls.size();
    // Written directly rather than through exchange, so that the answer is still unread when the
    // controller leaves.
    ASSERT_TRUE (link.write (finish.data(), 64));
    // Gone from the bus before the program handles a single message.
    const auto unplugged = []
    {
        const auto trace = SimControl::traceLines();
        return std::find (trace.begin(), trace.end(), "UNPLUG") != trace.end();
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    // Sleeps without handling messages, since handling them here would hand out the answer too
    // early; the deadline keeps a controller that stays from hanging the test.
    while (!unplugged() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    ASSERT_TRUE (unplugged());

    ASSERT_TRUE (pumpUntil ([&] { return handler.calls.size() >= heard + 2; }));
    const std::vector<std::string> after (handler.calls.begin() + (long) heard, handler.calls.end());
    EXPECT_EQ (after, (std::vector<std::string>{"input", "removed"}));
    EXPECT_EQ (handler.answers.back(), (std::array<int, 2>{0xFC, 100}));
    EXPECT_EQ (link.getConnectionState(), HidCtrl::disconnected);

    // Handed out once: nothing more under that number.
    unsigned char buffer[64];
    // Goes in as the room in the buffer and comes back as the number of bytes read, here none.
    int length = 64;
    EXPECT_EQ (HID_Input (0, buffer, &length), 0);
    EXPECT_EQ (length, 0);
}
