#include "controller/updatefile/UpdateFileChecksum.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
# define KLV_CRC_CLMUL 1
# include <immintrin.h>
#endif

namespace
{
constexpr uint32_t polynomial = 0x1021;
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

        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) != 0 ? (crc << 1) ^ polynomial : crc << 1;

        t.table[0][b] = uint16_t (crc);
    }

    for (int k = 1; k < slice; ++k)
    {
        for (int b = 0; b < 256; ++b)
        {
            const uint32_t prev = t.table[k - 1][b];
            t.table[k][b] = uint16_t ((prev << 8) ^ t.table[0][prev >> 8]);
        }
    }

    return t;
}

constexpr Tables tables = makeTables();

// Carries a running CRC over more bytes; CRC(a then b) = update (CRC(a), b).
uint32_t updateWithTables (uint32_t crc, const uint8_t* data, size_t length)
{
    const auto& t = tables.table;

    while (length >= slice)
    {
        const uint8_t* p = data;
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

    return crc;
}

#if KLV_CRC_CLMUL
// x^n mod P, for the folding constants.
constexpr uint64_t xPowerModP (int n)
{
    uint32_t r = 1;

    for (int i = 0; i < n; ++i)
    {
        r <<= 1;

        if ((r & 0x10000) != 0)
            r ^= 0x10000 | polynomial;
    }

    return r;
}

# define KLV_CLMUL_TARGET __attribute__ ((target ("pclmul,ssse3")))

// A 16-byte block as a polynomial, first byte highest.
KLV_CLMUL_TARGET inline __m128i loadReversed (const uint8_t* p)
{
    const __m128i reverse = _mm_set_epi8 (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_shuffle_epi8 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (p)), reverse);
}

// a * x^n + next, reduced to 128 bits, with k = {x^n mod P, x^(n+64) mod P}.
KLV_CLMUL_TARGET inline __m128i fold (__m128i a, __m128i k, __m128i next)
{
    const __m128i high = _mm_clmulepi64_si128 (a, k, 0x11);
    const __m128i low = _mm_clmulepi64_si128 (a, k, 0x00);
    return _mm_xor_si128 (_mm_xor_si128 (high, low), next);
}

// Folds 64 bytes per step in four 128-bit lanes: a lane A standing for bytes
// that lie 512 bits before the next block is replaced by A * x^512 mod P,
// computed as A_high * (x^576 mod P) + A_low * (x^512 mod P) with carry-less
// multiplies. The four lanes are then folded into one 16-byte value
// congruent to the data, and the table path finishes it and the tail.
// A running checksum carried in is the same as those 16 bits XORed into
// the first two data bytes (no reflection, no final XOR), so it goes into
// the top of the first lane. length must be at least 64.
KLV_CLMUL_TARGET uint32_t updateWithClmul (uint32_t crc, const uint8_t* data, size_t length)
{
    const __m128i k512 = _mm_set_epi64x ((long long) xPowerModP (576), (long long) xPowerModP (512));
    const __m128i k128 = _mm_set_epi64x ((long long) xPowerModP (192), (long long) xPowerModP (128));

    const __m128i carried = _mm_slli_si128 (_mm_cvtsi32_si128 ((int) (crc & 0xFFFF)), 14);
    __m128i x0 = _mm_xor_si128 (loadReversed (data), carried), x1 = loadReversed (data + 16);
    __m128i x2 = loadReversed (data + 32), x3 = loadReversed (data + 48);
    data += 64;
    length -= 64;

    while (length >= 64)
    {
        x0 = fold (x0, k512, loadReversed (data));
        x1 = fold (x1, k512, loadReversed (data + 16));
        x2 = fold (x2, k512, loadReversed (data + 32));
        x3 = fold (x3, k512, loadReversed (data + 48));
        data += 64;
        length -= 64;
    }

    __m128i x = fold (x0, k128, x1);
    x = fold (x, k128, x2);
    x = fold (x, k128, x3);

    alignas (16) uint8_t folded[16];
    const __m128i reverse = _mm_set_epi8 (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    _mm_store_si128 (reinterpret_cast<__m128i*> (folded), _mm_shuffle_epi8 (x, reverse));

    return updateWithTables (updateWithTables (0, folded, 16), data, length);
}

bool haveClmul()
{
    static const bool have = __builtin_cpu_supports ("pclmul") && __builtin_cpu_supports ("ssse3");
    return have;
}
#endif
} // namespace

uint16_t sectionChecksumPortable (const uint8_t* data, size_t length)
{
    if (data == nullptr)
        return 0;

    return uint16_t (updateWithTables (0, data, length));
}

uint16_t continueSectionChecksum (uint16_t checksumSoFar, const uint8_t* data, size_t length)
{
    if (data == nullptr)
        return checksumSoFar;

#if KLV_CRC_CLMUL
    // Below a few blocks the tables are as quick.
    if (length >= 256 && haveClmul())
        return uint16_t (updateWithClmul (checksumSoFar, data, length));
#endif

    return uint16_t (updateWithTables (checksumSoFar, data, length));
}

uint16_t sectionChecksum (const uint8_t* data, size_t length)
{
    return data == nullptr ? 0 : continueSectionChecksum (0, data, length);
}
