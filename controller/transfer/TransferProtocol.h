#pragma once

#include "controller/updatefile/SectionRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The controller's side of the conversation: 64-byte output reports, each
// answered by one input report whose byte 0 is a code and byte 1 a value.
namespace TransferProtocol
{
constexpr size_t reportSize = 64;
constexpr size_t dataPerReport = 62;
using Report = std::array<uint8_t, reportSize>;

// Commands (byte 0 of an output report).
constexpr uint8_t updateStart = 0xF0;
constexpr uint8_t sectionStart = 0xF1;
constexpr uint8_t updateFinish = 0xF2;
constexpr uint8_t sectionData = 0xF3;

// Answer codes (byte 0 of an input report).
constexpr uint8_t busy = 0xF7;
constexpr uint8_t startAccepted = 0xF8;
constexpr uint8_t proceed = 0xF9;
constexpr uint8_t sectionCompleteAlt = 0xFB;
constexpr uint8_t done = 0xFC;
constexpr uint8_t sectionComplete = 0xFE;

constexpr uint8_t sendFlagBit = 0x80;
constexpr uint8_t padding = 0xFF;

// Time limits, in milliseconds.
struct TimeLimits
{
    int updateStartAnswer = 10000;
    int sectionStartAnswer = 10000;
    int sectionDataAnswer = 180000;
    int updateFinishAnswer = 10000;
    int pauseAfterFinishPoll = 100;
};

// An output report as its builder made it: the bytes that go out and what
// they are, so that whoever sends it tells what went without reading the
// bytes back.
struct OutputReport
{
    Report bytes{};
    uint8_t command = 0;
    int section = 0;      // 1 to 8 in SectionStart and SectionData; 0 in UpdateStart and UpdateFinish
    size_t piece = 0;     // SectionData: which of its section's pieces, from 1; 0 otherwise
    size_t pieces = 0;    // SectionData: how many pieces its section takes; 0 otherwise
    size_t dataBytes = 0; // SectionData: the section's bytes it carries, the rest being padding
};

// UpdateStart: version * 16 big-endian in bytes 2-3, the total in 24 bits,
// then six bytes per section (number plus send bit, 24-bit length,
// checksum).
OutputReport makeUpdateStart (int fileVersion, int totalDataSize, const SectionTable& sections);
OutputReport makeSectionStart (int sectionNumber);

// The j-th 62-byte piece of a section's data; bytes past the end are 0xFF.
OutputReport makeSectionData (int sectionNumber, const uint8_t* data, size_t length, size_t pieceIndex);
OutputReport makeUpdateFinish();

// How many SectionData reports a section of this length takes.
constexpr size_t dataReportCount (size_t length)
{
    return length / dataPerReport + (length % dataPerReport != 0 ? 1 : 0);
}

// Controllers with firmware 1.00 or older must always get the fourth section.
constexpr bool mustForceFourthSection (int controllerFirmwareVersion)
{
    return controllerFirmwareVersion >= 1 && controllerFirmwareVersion <= 100;
}

// Whether section index (0 to 7) goes to a controller with this firmware.
bool isSent (const SectionTable&, size_t index, int controllerFirmwareVersion);

// The data bytes a controller with this firmware is sent from the table.
int64_t bytesToSend (const SectionTable&, int controllerFirmwareVersion);

// The answers a report accepts: UpdateStart, SectionStart and UpdateFinish
// have theirs; a SectionData report has one set for the last piece of its
// section and one for every other piece.
struct AcceptedAnswers
{
    std::array<uint8_t, 2> codes{};
    size_t count = 0;

    bool contains (uint8_t code) const;
    std::string text() const; // "0xFE or 0xFB"
};
AcceptedAnswers acceptedAnswers (uint8_t command, bool lastPieceOfSection = false);

// "0x0F": a code as the controller's documentation writes it.
std::string codeText (uint8_t code);
} // namespace TransferProtocol
