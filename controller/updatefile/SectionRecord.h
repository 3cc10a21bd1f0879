#pragma once

#include <array>
#include <cstdint>

// What the transfer needs to know about one section of the update file.
// Filled by the update file reader on the message thread, read by the
// transfer worker once the update has started.
struct SectionRecord
{
    uint8_t sendFlag = 0;    // 1 when the section's send mark is "Y"
    uint32_t dataLength = 0; // L from the section header
    uint16_t checksum = 0;   // computed over the section's data
};

// The eight sections in file order (index 0 to 7; the controller numbers them 1 to 8).
using SectionTable = std::array<SectionRecord, 8>;
