#include "controller/updatefile/UpdateFileChecksum.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
# define KLV_CRC_CLMUL 1
# include <immintrin.h>
// With glibc, which tells whether the system has them on; not with MinGW,
// whose GCC does not align the stack for 512-bit spills.
# if defined(__GLIBC__)
#  define KLV_CRC_WIDE_CLMUL 1
#  include <sys/platform/x86.h>
# endif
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

// Worked out by the compiler: at run time the loop would cost more than a
// short piece's whole checksum.
template <int n>
constexpr long long xPowerModPConstant = (long long) xPowerModP (n);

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

constexpr int lanes = 4;

// Four lanes of 16 bytes each, standing for the data before data, folded
// into one 16-byte value congruent to it; the table path finishes it and the
// length bytes that remain.
KLV_CLMUL_TARGET uint32_t finishLanes (const __m128i (&x)[lanes], const uint8_t* data, size_t length)
{
    const __m128i k128 = _mm_set_epi64x (xPowerModPConstant<192>, xPowerModPConstant<128>);
    __m128i folded = x[0];
    for (int i = 1; i < lanes; ++i)
        folded = fold (folded, k128, x[i]);

    alignas (16) uint8_t bytes[16];
    const __m128i reverse = _mm_set_epi8 (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    _mm_store_si128 (reinterpret_cast<__m128i*> (bytes), _mm_shuffle_epi8 (folded, reverse));

    return updateWithTables (updateWithTables (0, bytes, 16), data, length);
}

// A running checksum carried in is the same as those 16 bits XORed into the
// first two data bytes (no reflection, no final XOR): the top of a lane.
KLV_CLMUL_TARGET inline __m128i carriedIn (uint32_t crc)
{
    return _mm_slli_si128 (_mm_cvtsi32_si128 ((int) (crc & 0xFFFF)), 14);
}

// Folds 64 bytes per step in four 128-bit lanes: a lane A standing for bytes
// that lie 512 bits before the next block is replaced by A * x^512 mod P,
// computed as A_high * (x^576 mod P) + A_low * (x^512 mod P) with carry-less
// multiplies. The four lanes are then folded into one 16-byte value
// congruent to the data, and the table path finishes it and the tail. The
// checksum carried in goes into the top of the first lane. length must be
// at least 64.
KLV_CLMUL_TARGET uint32_t updateWithClmul (uint32_t crc, const uint8_t* data, size_t length)
{
    const __m128i k512 = _mm_set_epi64x (xPowerModPConstant<576>, xPowerModPConstant<512>);

    __m128i x[lanes];
    for (int i = 0; i < lanes; ++i)
        x[i] = loadReversed (data + 16 * i);
    x[0] = _mm_xor_si128 (x[0], carriedIn (crc));

    for (data += 64, length -= 64; length >= 64; data += 64, length -= 64)
        for (int i = 0; i < lanes; ++i)
            x[i] = fold (x[i], k512, loadReversed (data + 16 * i));

    return finishLanes (x, data, length);
}

#endif

#if KLV_CRC_WIDE_CLMUL
# define KLV_WIDE_CLMUL_TARGET __attribute__ ((target ("vpclmulqdq,avx512f,avx512bw,pclmul,ssse3")))

// {x^(n+64) mod P, x^n mod P} in each of the four lanes.
template <int n>
KLV_WIDE_CLMUL_TARGET inline __m512i wideFoldConstants()
{
    const auto high = xPowerModPConstant<n + 64>, low = xPowerModPConstant<n>;
    return _mm512_set_epi64 (high, low, high, low, high, low, high, low);
}

// Four 16-byte blocks, each as loadReversed reads one.
KLV_WIDE_CLMUL_TARGET inline __m512i loadReversedWide (const uint8_t* p)
{
    // Bytes 15 down to 0 in each lane.
    const long long high = 0x0001020304050607, low = 0x08090A0B0C0D0E0F;
    const __m512i reverse = _mm512_set_epi64 (high, low, high, low, high, low, high, low);
    return _mm512_shuffle_epi8 (_mm512_loadu_si512 (reinterpret_cast<const void*> (p)), reverse);
}

// fold, in each of the four lanes.
KLV_WIDE_CLMUL_TARGET inline __m512i foldWide (__m512i a, __m512i k, __m512i next)
{
    return _mm512_ternarylogic_epi64 (_mm512_clmulepi64_epi128 (a, k, 0x11),
                                      _mm512_clmulepi64_epi128 (a, k, 0x00), next, 0x96); // a ^ b ^ c
}

// updateWithClmul on 512-bit registers: each holds four consecutive blocks,
// so four of them stand for 256 bytes and every lane moves 2048 bits per
// step. They are then folded into one register, which holds what
// updateWithClmul's four lanes hold and moves 64 bytes per step over what
// remains, and its lanes are finished as there. length must be at least 256.
KLV_WIDE_CLMUL_TARGET uint32_t updateWithWideClmul (uint32_t crc, const uint8_t* data, size_t length)
{
    const __m512i k2048 = wideFoldConstants<2048>(), k512 = wideFoldConstants<512>();

    __m512i z[lanes];
    for (int i = 0; i < lanes; ++i)
        z[i] = loadReversedWide (data + 64 * i);
    z[0] = _mm512_xor_si512 (z[0], _mm512_zextsi128_si512 (carriedIn (crc)));

    for (data += 256, length -= 256; length >= 256; data += 256, length -= 256)
        for (int i = 0; i < lanes; ++i)
            z[i] = foldWide (z[i], k2048, loadReversedWide (data + 64 * i));

    __m512i folded = z[0];
    for (int i = 1; i < lanes; ++i)
        folded = foldWide (folded, k512, z[i]);
    for (; length >= 64; data += 64, length -= 64)
        folded = foldWide (folded, k512, loadReversedWide (data));

    __m128i x[lanes];
    _mm512_storeu_si512 (reinterpret_cast<void*> (x), folded);
    return finishLanes (x, data, length);
}

#endif

#if KLV_CRC_CLMUL
struct Processor
{
    bool clmul = false, wideClmul = false;
};

const Processor& processor()
{
    static const Processor p = []
    {
        Processor found;
# if defined(__GLIBC__)
        // What the C library found at start: asking the processor again
        // (GCC's __builtin_cpu_supports runs a dozen cpuid at every start)
        // costs microseconds each in a virtual machine.
        found.clmul = CPU_FEATURE_ACTIVE (PCLMULQDQ) && CPU_FEATURE_ACTIVE (SSSE3);
        found.wideClmul = found.clmul && CPU_FEATURE_ACTIVE (VPCLMULQDQ) && CPU_FEATURE_ACTIVE (AVX512F) &&
                          CPU_FEATURE_ACTIVE (AVX512BW);
# else
        found.clmul = __builtin_cpu_supports ("pclmul") && __builtin_cpu_supports ("ssse3");
# endif
        return found;
    }();
    return p;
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
        // Below a few blocks the tables are as quick; the wide registers pay
        // from a few hundred bytes on.
# if KLV_CRC_WIDE_CLMUL
    if (length >= 512 && processor().wideClmul)
        return uint16_t (updateWithWideClmul (checksumSoFar, data, length));
# endif
    if (length >= 256 && processor().clmul)
        return uint16_t (updateWithClmul (checksumSoFar, data, length));
#endif

    return uint16_t (updateWithTables (checksumSoFar, data, length));
}

uint16_t sectionChecksum (const uint8_t* data, size_t length)
{
    return data == nullptr ? 0 : continueSectionChecksum (0, data, length);
}
