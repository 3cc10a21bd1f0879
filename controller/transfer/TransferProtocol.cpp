/*
 * Builds the output reports, each with its raw bytes and a plain description filled side by side,
 * and holds the rules for which answers may follow them. A report's command, handed to
 * acceptedAnswers, picks the codes it may be answered with. The isSent rule decides which sections
 * go out, and bytesToSend sums over it so that the expected total follows the same choice.
 */
#include "controller/transfer/TransferProtocol.h"

#include <algorithm>
#include <cstdio>

namespace TransferProtocol
{
namespace
{
    void putLittleEndian24 (uint8_t* where, uint32_t value)
    {
        where[0] = uint8_t (value);
        where[1] = uint8_t (value >> 8);
        where[2] = uint8_t (value >> 16);
    }
} // namespace

OutputReport makeUpdateStart (int fileVersion, int totalDataSize, const SectionTable& sections)
{
    OutputReport report;
    report.command = updateStart;
    auto& r = report.bytes;
    r[0] = updateStart;
    r[1] = 0x00;
    // The 12 low bits of the version, shifted up by four, fill the two bytes: 123 is 0x7B, so they
    // hold 0x07 and 0xB0.
    r[2] = uint8_t (unsigned (fileVersion) >> 4);
    r[3] = uint8_t (unsigned (fileVersion) << 4);
    putLittleEndian24 (&r[4], uint32_t (totalDataSize));

    for (size_t i = 0; i < sections.size(); ++i)
    {
        // Entries start at byte 7, so the eighth covers bytes 49 to 54; the rest stays zero.
        auto* entry = &r[7 + 6 * i];
        entry[0] = uint8_t ((i + 1) | (sections[i].sendFlag == 1 ? sendFlagBit : 0));
        putLittleEndian24 (entry + 1, sections[i].dataLength);
        entry[4] = uint8_t (sections[i].checksum);
        entry[5] = uint8_t (sections[i].checksum >> 8);
    }
    return report;
}

OutputReport makeSectionStart (int sectionNumber)
{
    OutputReport report;
    report.command = sectionStart;
    report.section = sectionNumber;
    report.bytes[0] = sectionStart;
    report.bytes[1] = uint8_t (sectionNumber);
    return report;
}

OutputReport makeSectionData (int sectionNumber, const uint8_t* data, size_t length, size_t pieceIndex)
{
    OutputReport report;
    report.command = sectionData;
    report.section = sectionNumber;
    report.piece = pieceIndex + 1;
    report.pieces = dataReportCount (length);

    auto& r = report.bytes;
    // Filling first matters: the two header bytes and the data overwrite the padding.
    r.fill (padding);
    r[0] = sectionData;
    r[1] = uint8_t (sectionNumber);

    const size_t start = pieceIndex * dataPerReport;
    // A 130-byte section takes 3 pieces; index 2 starts at 124 and carries 6 bytes. An index past
    // the end skips the subtraction, which would wrap, and leaves padding only.
    if (start < length)
    {
        report.dataBytes = std::min (dataPerReport, length - start);
        std::copy_n (data + start, report.dataBytes, r.begin() + 2);
    }
    return report;
}

OutputReport makeUpdateFinish()
{
    OutputReport report;
    report.command = updateFinish;
    report.bytes[0] = updateFinish;
    return report;
}

bool isSent (const SectionTable& sections, size_t index, int controllerFirmwareVersion)
{
    return sections[index].sendFlag == 1 ||
           (index == 3 && mustForceFourthSection (controllerFirmwareVersion));
}

int64_t bytesToSend (const SectionTable& sections, int controllerFirmwareVersion)
{
    int64_t total = 0;
    for (size_t i = 0; i < sections.size(); ++i)
        if (isSent (sections, i, controllerFirmwareVersion))
            total += sections[i].dataLength;
    return total;
}

AcceptedAnswers acceptedAnswers (uint8_t command, bool lastPieceOfSection)
{
    switch (command)
    {
        case updateStart:
            return {{startAccepted}, 1};
        case sectionStart:
            return {{proceed}, 1};
        case sectionData:
            return lastPieceOfSection ? AcceptedAnswers{{sectionComplete, sectionCompleteAlt}, 2}
                                      : AcceptedAnswers{{proceed}, 1};
        case updateFinish:
            return {{busy, done}, 2};
        default:
            // An unknown command has count 0, so contains rejects every code.
            return {};
    }
}

bool AcceptedAnswers::contains (uint8_t code) const
{
    // Only the first count slots are searched; otherwise the unused zero slot would make code 0
    // acceptable.
    return std::find (codes.begin(), codes.begin() + (std::ptrdiff_t) count, code) !=
           codes.begin() + (std::ptrdiff_t) count;
}

std::string AcceptedAnswers::text() const
{
    std::string t;
    for (size_t i = 0; i < count; ++i)
        t += (i == 0 ? "" : " or ") + codeText (codes[i]);
    return t;
}

std::string codeText (uint8_t code)
{
    char text[8];
    std::snprintf (text, sizeof (text), "0x%02X", code);
    return text;
}
} // namespace TransferProtocol
