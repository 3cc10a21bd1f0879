/*
 * Plays the controller's side of a firmware update as a state machine, one answer for each report.
 * An update moves from idle through announced, inSection and finishing to done, and handle picks
 * the step by the report's first byte. No step leads back to idle, so another update needs a new
 * SimController. respond wraps handle with the faults and delays from SimSettings and tells the
 * bus what to send and when.
 */
#include "tools/simulator/SimController.h"

#include <algorithm>
#include <optional>

namespace klvsim
{
namespace
{
    // Low byte first: the bytes 34 12 00 (hex) give 0x1234.
    int read24 (const std::uint8_t* p)
    {
        return p[0] | (p[1] << 8) | (p[2] << 16);
    }
    int read16 (const std::uint8_t* p)
    {
        return p[0] | (p[1] << 8);
    }
} // namespace

SimController::SimController (int polls)
{
    setBusyPolls (polls);
}

void SimController::setBusyPolls (int polls)
{
    busyPolls = std::max (0, polls);
}

// Passing the previous result as crc continues the sum, so data can arrive in pieces. With size 0,
// data is not read and crc comes back unchanged.
std::uint16_t SimController::crc16 (const std::uint8_t* data, std::size_t size, std::uint16_t crc)
{
    for (std::size_t i = 0; i < size; ++i)
    {
        // Each byte enters at the top of the register. The shifts work on int, so the casts are
        // what drops bit 16: 0x8000 becomes 0x10000, then 0x11021, then 0x1021.
        crc = static_cast<std::uint16_t> (crc ^ (data[i] << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t> ((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// The report must hold all reportSize bytes, since no length is passed and a full data report is
// read to its last byte.
SimController::Answer SimController::handle (const std::uint8_t* report)
{
    switch (report[0])
    {
        case 0xF0:
            return updateStart (report);
        case 0xF1:
            return sectionStart (report[1]);
        case 0xF3:
            return sectionData (report[1], report + 2);
        case 0xF2:
            return updateFinish();
        default:
            return {outOfOrder, percentReceived()};
    }
}

SimController::Answer SimController::updateStart (const std::uint8_t* report)
{
    if (phase != Phase::idle)
        return {outOfOrder, percentReceived()};

    // Filled aside first, so a refused announcement leaves the state untouched.
    std::vector<SectionReceived> announced (sectionCount);
    for (int i = 0; i < sectionCount; ++i)
    {
        // Eight entries of six bytes start at offset 7: number with the mark in the top bit,
        // length, checksum. 0x83 is section 3, marked. Unmarked sections need their entry too.
        const auto* entry = report + 7 + 6 * i;
        if ((entry[0] & 0x7F) != i + 1)
            return {outOfOrder, 0};

        announced[(size_t) i].marked = (entry[0] & 0x80) != 0;
        announced[(size_t) i].length = read24 (entry + 1);
        announced[(size_t) i].checksum = read16 (entry + 4);
    }

    sections = announced;
    checksums.assign (sectionCount, 0);
    // High byte first, unlike the lengths, with the version in the upper 12 bits: 06 40 (hex)
    // gives 0x640, shifted to 0x64, version 100.
    version = ((report[2] << 8) | report[3]) >> 4;
    currentSection = 0;
    finishPolls = 0;
    phase = Phase::announced;
    return {startAccepted, 0};
}

bool SimController::currentSectionOpen() const
{
    return phase == Phase::inSection && !sections[(size_t) currentSection - 1].complete;
}

SimController::Answer SimController::sectionStart (int number)
{
    // Sections may be skipped but only go upwards, so none can be started twice. The range check
    // must come before number is used as an index.
    if ((phase != Phase::announced && phase != Phase::inSection) || currentSectionOpen() || number < 1 ||
        number > sectionCount || number <= currentSection)
        return {outOfOrder, percentReceived()};

    auto& section = sections[(size_t) number - 1];
    if (!section.marked)
        return {notAnnounced, percentReceived()};

    currentSection = number;
    phase = Phase::inSection;
    // No data report will complete an empty section, so it is closed here. The CRC of no bytes is
    // 0, so it matches only an announced 0.
    if (section.length == 0)
    {
        section.complete = true;
        section.matched = section.checksum == crc16 (nullptr, 0);
    }
    return {proceed, percentReceived()};
}

SimController::Answer SimController::sectionData (int number, const std::uint8_t* data)
{
    if (!currentSectionOpen() || number != currentSection)
        return {outOfOrder, percentReceived()};

    // With a length of 100, the first report gives 62 bytes and the second 38. An open section
    // always has bytes left, so the subtraction stays above zero.
    auto& section = sections[(size_t) number - 1];
    // Only the announced length counts: the rest of the last report is padding.
    const auto take = std::min<size_t> (dataPerReport, (size_t) (section.length - section.receivedLength));
    if (keepData)
        section.data.insert (section.data.end(), data, data + take);
    section.receivedLength += (int) take;
    auto& crc = checksums[(size_t) number - 1];
    crc = crc16 (data, take, crc);

    if (section.receivedLength < section.length)
        return {proceed, percentReceived()};

    // A mismatch closes the section as well. It cannot be sent again, and updateFinish then
    // answers incomplete unless laxFinish is set.
    section.complete = true;
    section.matched = crc == section.checksum;
    return {section.matched ? sectionComplete : checksumMismatch, percentReceived()};
}

SimController::Answer SimController::updateFinish()
{
    if (phase == Phase::idle)
        return {outOfOrder, 0};

    // Answered without the finished flag, so asking again after the end does not cause a second
    // restart.
    if (phase == Phase::done)
        return {done, 100};

    for (const auto& s : sections)
        if (s.marked && !(s.complete && s.matched) && !laxFinish)
            return {incomplete, percentReceived()};

    phase = Phase::finishing;
    // With busyPolls at 3, the polls answer busy with 25, 50 and 75 percent, and the fourth
    // answers done.
    if (finishPolls < busyPolls)
    {
        ++finishPolls;
        return {busy, static_cast<std::uint8_t> (finishPolls * 100 / (busyPolls + 1))};
    }

    phase = Phase::done;
    return {done, 100, true};
}

std::uint8_t SimController::percentReceived() const
{
    // Counts marked sections only, skipped ones included, and rounds down: 62 of 100 bytes is 62
    // percent. Nothing expected gives 0 rather than a division by zero.
    long expected = 0, received = 0;
    for (const auto& s : sections)
        if (s.marked)
        {
            expected += s.length;
            received += s.receivedLength;
        }

    return static_cast<std::uint8_t> (expected == 0 ? 0 : received * 100 / expected);
}

SimResponse respond (SimController& controller, const SimSettings& settings, int reportNumber,
                     const std::uint8_t* report)
{
    SimResponse response;
    // Leaves before handle runs, so the controller keeps its state from before this report.
    // Reports count from 1, so a setting of 0 matches none.
    if (reportNumber == settings.unplugAfter || reportNumber == settings.dropAt)
    {
        response.leave = true;
        if (reportNumber == settings.dropAt)
            response.backAfterMs = settings.dropBackMs;
        return response;
    }

    controller.setBusyPolls (settings.busyPolls);
    controller.setLaxFinish (settings.laxFinish);

    // An injected code means the controller refused this report: it keeps
    // the state it had before (a SectionStart so refused opens no section).
    const bool refused = reportNumber == settings.codeAtReport;
    // The copy includes all data bytes kept so far, so it is made for the refused report only.
    const auto before = refused ? std::optional<SimController> (controller) : std::nullopt;
    auto answer = controller.handle (report);
    if (refused)
    {
        controller = *before;
        // The percent stays the one handle computed, as if the report had been taken.
        answer.code = (std::uint8_t) settings.codeAtValue;
        answer.finished = false;
    }

    if (reportNumber != settings.silentAt)
    {
        response.answer.assign (SimController::reportSize, 0);
        response.answer[0] = answer.code;
        response.answer[1] = answer.percent;
        response.copies = settings.repeatAnswers ? 2 : 1;
        response.delayMs = reportNumber == settings.delayAtReport ? settings.delayAtMs : settings.delayMs;
        // The range must not be reversed, or spread could become 0; fromEnvironment ensures this.
        // For 10 to 19 ms, spread is 10 and report 1 is repeated after 11 ms.
        if (settings.repeatLowMs >= 0)
        {
            // Spread over the range, the same for the same report in every run.
            const auto spread = (unsigned) (settings.repeatHighMs - settings.repeatLowMs + 1);
            response.repeatAfterMs =
                settings.repeatLowMs + (int) ((unsigned) reportNumber * 2654435761u % spread);
        }
    }

    // Set outside the silent check: an update whose last answer is withheld still restarts the
    // controller.
    response.restart = answer.finished;
    response.restartVersion = controller.announcedVersion();
    return response;
}
} // namespace klvsim
