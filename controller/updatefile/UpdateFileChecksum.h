#pragma once

#include <cstddef>
#include <cstdint>

// CRC-16/XMODEM of a section's data (polynomial 0x1021, initial 0, most
// significant bit first, no final XOR). Pure; callable from any thread.
// Uses carry-less multiplication where the processor has it.
uint16_t sectionChecksum (const uint8_t* data, size_t length);

// Carries a checksum on over more data, for data that comes in pieces:
// continueSectionChecksum (sectionChecksum (a), b) is the checksum of a
// followed by b; sectionChecksum (d) is continueSectionChecksum (0, d).
uint16_t continueSectionChecksum (uint16_t checksumSoFar, const uint8_t* data, size_t length);

// The same value from table lookups alone, on any processor; tests compare
// both ways.
uint16_t sectionChecksumPortable (const uint8_t* data, size_t length);
