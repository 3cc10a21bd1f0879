#pragma once

#include "controller/updatefile/SectionRecord.h"

#include <cstddef>
#include <cstdint>

// Layout of the KLV-R4 update file: a 36-byte file header, then eight
// sections back to back, each a 36-byte header, L data bytes and a 2-byte
// little-endian CRC-16 of the data. Shared by the reader, the transfer (which
// re-reads section data at the offsets computed here) and the klvupd tool.
namespace UpdateFileFormat
{
inline constexpr const char* fileName = "KLV-R4_UP.upd";
inline constexpr const char* modelTag = "KLV-R4 ";
inline constexpr size_t modelTagSize = 7;

inline constexpr int numSections = 8;
inline constexpr size_t headerSize = 36;
inline constexpr size_t versionOffset = 20; // three ASCII digits: hundreds, tens, units
inline constexpr size_t versionSize = 3;

// Offsets inside a section.
inline constexpr size_t sectionHeaderSize = 36;
inline constexpr size_t sendMarkOffset = 15;
inline constexpr uint8_t sendMark = 'Y';
inline constexpr size_t hexChecksumOffset = 20; // four ASCII hex digits, not read
inline constexpr size_t lengthOffset = 32;      // 32-bit little-endian
inline constexpr size_t checksumSize = 2;
inline constexpr size_t sectionOverhead = sectionHeaderSize + checksumSize; // 38

inline constexpr size_t fixedOverhead = headerSize + numSections * sectionOverhead; // 340
inline constexpr size_t firstDataOffset = headerSize + sectionHeaderSize;           // 72

// The controller is told the total and each section length in 24-bit fields.
inline constexpr uint32_t maxDataSize = 0xFFFFFF;
inline constexpr uint64_t maxFileSize = fixedOverhead + maxDataSize;

static_assert (sectionOverhead == 38 && fixedOverhead == 340 && firstDataOffset == 72);

// File offset where the data of section index (0..7) begins: 72 plus
// L(j) + 38 for every earlier section j. 64-bit, so it cannot overflow.
inline uint64_t sectionDataOffset (const SectionTable& table, int index)
{
    uint64_t offset = firstDataOffset;

    for (int j = 0; j < index && j < numSections; ++j)
        offset += uint64_t (table[(size_t) j].dataLength) + sectionOverhead;

    return offset;
}
} // namespace UpdateFileFormat
