#pragma once

#include "tools/simulator/SimControl.h"
#include "tools/simulator/SimSettings.h"

#include <cstdint>
#include <vector>

namespace klvsim
{
// One simulated KLV-R4's side of the firmware transfer: takes each 64-byte
// output report and gives the answer a real controller would send. Pure
// state, no threads or time; SimBus owns it and calls it under its lock.
class SimController
{
public:
    // Answer codes of the protocol, and the ones this controller uses for
    // what the protocol has no answer for.
    static constexpr std::uint8_t startAccepted = 0xF8;
    static constexpr std::uint8_t proceed = 0xF9;
    static constexpr std::uint8_t sectionComplete = 0xFE;
    static constexpr std::uint8_t busy = 0xF7;
    static constexpr std::uint8_t done = 0xFC;
    static constexpr std::uint8_t outOfOrder = 0xE0;
    static constexpr std::uint8_t checksumMismatch = 0xE1;
    static constexpr std::uint8_t notAnnounced = 0xE2;
    static constexpr std::uint8_t incomplete = 0xE3;

    static constexpr int reportSize = 64;
    static constexpr int sectionCount = 8;
    static constexpr int dataPerReport = 62;

    struct Answer
    {
        std::uint8_t code = 0;
        std::uint8_t percent = 0;
        bool finished = false; // the new firmware is in: the controller restarts
    };

    explicit SimController (int busyPolls);

    Answer handle (const std::uint8_t* report);
    void setBusyPolls (int polls);
    // A controller that finishes without checking that every announced
    // section arrived (this one refuses to, with 0xE3, unless lax).
    void setLaxFinish (bool lax) { laxFinish = lax; }

    // The firmware version announced by UpdateStart, 0 before one.
    int announcedVersion() const { return version; }
    std::vector<SectionReceived> received() const { return sections; }

    // CRC-16/XMODEM: polynomial 0x1021, initial value 0, no reflection.
    static std::uint16_t crc16 (const std::uint8_t* data, std::size_t size, std::uint16_t crc = 0);

    // Whether the received data bytes are kept (for tests to compare); the
    // checksum is computed as they arrive either way.
    void setKeepData (bool keep) { keepData = keep; }

private:
    enum class Phase
    {
        idle,
        announced,
        inSection,
        finishing,
        done
    };

    Answer updateStart (const std::uint8_t* report);
    Answer sectionStart (int number);
    Answer sectionData (int number, const std::uint8_t* data);
    Answer updateFinish();
    std::uint8_t percentReceived() const;
    bool currentSectionOpen() const;

    int busyPolls = 0;
    Phase phase = Phase::idle;
    int version = 0;
    int currentSection = 0; // 1 to 8 once a section has started
    int finishPolls = 0;
    std::vector<SectionReceived> sections = std::vector<SectionReceived> (sectionCount);
    std::vector<std::uint16_t> checksums = std::vector<std::uint16_t> (sectionCount);
    bool keepData = true;
    bool laxFinish = false;
};

// What a simulated controller does with one output report, the faults that
// `settings` asks for included. Shared by every bus a simulated controller
// sits on, so they all speak the same protocol.
struct SimResponse
{
    bool leave = false;                // unplugged on receipt, without an answer
    int backAfterMs = -1;              // and back this long after, with its state (-1: not)
    std::vector<unsigned char> answer; // 64 bytes; empty when it stays silent
    int delayMs = 0;                   // from the report to its answer
    int copies = 1;                    // how often the answer is sent, one right after the other
    int repeatAfterMs = -1;            // the answer sent once more this long after it (-1: not)
    bool restart = false;              // the new firmware is in: it leaves the bus and comes back
    int restartVersion = 0;            // with this version
};

// reportNumber counts the output reports on the bus from 1.
SimResponse respond (SimController& controller, const SimSettings& settings, int reportNumber,
                     const std::uint8_t* report);
} // namespace klvsim
