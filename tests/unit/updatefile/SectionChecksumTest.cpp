#include "controller/updatefile/UpdateFileChecksum.h"
#include "support/TestUpdateFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace
{
uint16_t checksumOf (const std::string& s)
{
    return sectionChecksum (reinterpret_cast<const uint8_t*> (s.data()), s.size());
}
} // namespace

TEST (SectionChecksum, ReferenceValues)
{
    EXPECT_EQ (checksumOf ("123456789"), 0x31C3);
    EXPECT_EQ (checksumOf ("abc"), 0x9DD6);
    EXPECT_EQ (checksumOf (""), 0x0000);
    EXPECT_EQ (sectionChecksum (nullptr, 0), 0x0000);

    // The test's own shift register agrees on the same values, so it is a
    // fair judge for the random comparison below.
    EXPECT_EQ (testfiles::shiftRegisterChecksum (reinterpret_cast<const uint8_t*> ("123456789"), 9), 0x31C3);
    EXPECT_EQ (testfiles::shiftRegisterChecksum (reinterpret_cast<const uint8_t*> ("abc"), 3), 0x9DD6);
}

TEST (SectionChecksum, MatchesShiftRegisterOnRandomDataOfManyLengths)
{
    std::mt19937 rng (20240611);
    std::vector<size_t> lengths;

    // Every length up to 600 covers the short table path, the switch to the
    // carry-less path at 256 bytes, and every tail length after it.
    for (size_t n = 0; n <= 600; ++n)
        lengths.push_back (n);

    for (size_t n : {1021u, 4096u, 65535u, 65543u, 1000003u})
        lengths.push_back (n);

    for (auto n : lengths)
    {
        std::vector<uint8_t> data (n);
        for (auto& b : data)
            b = (uint8_t) rng();

        const auto expected = testfiles::shiftRegisterChecksum (data.data(), n);
        ASSERT_EQ (sectionChecksum (data.data(), n), expected) << "length " << n;
        ASSERT_EQ (sectionChecksumPortable (data.data(), n), expected) << "length " << n;
    }
}

TEST (SectionChecksum, DoesNotDependOnAlignment)
{
    std::vector<uint8_t> storage (700 + 16);
    const auto data = testfiles::pattern (700, 3);
    const auto expected = testfiles::shiftRegisterChecksum (data.data(), data.size());

    for (size_t shift = 0; shift < 16; ++shift)
    {
        std::memcpy (storage.data() + shift, data.data(), data.size());
        EXPECT_EQ (sectionChecksum (storage.data() + shift, data.size()), expected) << "offset " << shift;
    }
}

TEST (SectionChecksum, CarriedOverPiecesEqualsTheWhole)
{
    // The file reader checks sections in pieces of its read buffer: any cut,
    // on either side of the carry-less path's 256 bytes, gives the whole's value.
    std::mt19937 rng (77);
    for (size_t n : {0u, 1u, 2u, 63u, 255u, 256u, 257u, 300u, 700u, 4099u, 200000u})
    {
        std::vector<uint8_t> data (n);
        for (auto& b : data)
            b = (uint8_t) rng();
        const auto expected = testfiles::shiftRegisterChecksum (data.data(), n);

        for (int round = 0; round < 40; ++round)
        {
            uint16_t crc = 0;
            size_t at = 0;
            while (at < n)
            {
                // Pieces from 1 byte to a few kilobytes, both paths mixed.
                const size_t piece = std::min (n - at, size_t (1 + rng() % (round % 2 == 0 ? 600 : 5000)));
                crc = continueSectionChecksum (crc, data.data() + at, piece);
                at += piece;
            }
            ASSERT_EQ (crc, expected) << "length " << n << " round " << round;
        }

        EXPECT_EQ (continueSectionChecksum (0, data.data(), n), expected);
        EXPECT_EQ (continueSectionChecksum (0x1234, nullptr, 0), 0x1234);
    }
}
