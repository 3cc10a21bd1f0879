/*
 * Computes a 16-bit CRC over a byte range, most significant bit first, starting from 0. The tables
 * are built at compile time; sectionChecksum folds in sixteen bytes per round with them and takes
 * the remainder one byte at a time, with the same result as a purely bytewise loop.
 */
#include "controller/UpdateFileChecksum.h"

namespace
{
constexpr uint16_t polynomial = 0x1021;
constexpr int slice = 16;

// table[k][b]: the CRC contribution of byte b followed by k zero bytes, so
// sixteen bytes are folded in with sixteen independent lookups instead of
// a chain of sixteen dependent ones.
struct Tables
{
    uint16_t table[slice][256];
};

constexpr Tables makeTables()
{
    Tables t{};

    for (int b = 0; b < 256; ++b)
    {
        uint32_t crc = uint32_t (b) << 8;

        // Bits above 15 pile up in the 32-bit value without touching the test of bit 15; the cast
        // below drops them.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) != 0 ? (crc << 1) ^ polynomial : crc << 1;

        t.table[0][b] = uint16_t (crc);
    }

    for (int k = 1; k < slice; ++k)
    {
        for (int b = 0; b < 256; ++b)
        {
            const uint32_t prev = t.table[k - 1][b];
            // Appends one zero byte to the previous entry: shift by eight, then fold the byte
            // pushed out back in.
            t.table[k][b] = uint16_t ((prev << 8) ^ t.table[0][prev >> 8]);
        }
    }

    return t;
}

constexpr Tables tables = makeTables();
} // namespace

uint16_t sectionChecksum (const uint8_t* data, size_t length)
{
    const auto& t = tables.table;
    uint32_t crc = 0;

    if (data == nullptr)
        return 0;

    while (length >= slice)
    {
        const uint8_t* p = data;
        // The running CRC overlaps only the first two bytes, so the other fourteen index their
        // tables directly.
        const uint32_t x = crc ^ ((uint32_t (p[0]) << 8) | p[1]);

        crc = uint32_t (t[15][x >> 8] ^ t[14][x & 0xFF] ^ t[13][p[2]] ^ t[12][p[3]]) ^
              uint32_t (t[11][p[4]] ^ t[10][p[5]] ^ t[9][p[6]] ^ t[8][p[7]]) ^
              uint32_t (t[7][p[8]] ^ t[6][p[9]] ^ t[5][p[10]] ^ t[4][p[11]]) ^
              uint32_t (t[3][p[12]] ^ t[2][p[13]] ^ t[1][p[14]] ^ t[0][p[15]]);

        data += slice;
        length -= slice;
    }

    while (length-- > 0)
        crc = ((crc << 8) & 0xFFFF) ^ t[0][(crc >> 8) ^ *data++];

    return uint16_t (crc);
}
