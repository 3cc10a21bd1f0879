#pragma once

// Builds update files byte by byte for the tests, with every offset written
// out here rather than taken from the program's own constants, so a wrong
// constant in the program cannot hide itself.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testfiles
{
// The checksum as the 24-bit shift register computes it: each byte goes
// into the low 8 bits, eight shifts per byte with 0x1021 folded into bits
// 8..23 whenever bit 24 comes up, then sixteen more shifts; result >> 8.
inline uint16_t shiftRegisterChecksum (const uint8_t* data, size_t length)
{
    uint32_t reg = 0;

    auto shiftEight = [&reg]
    {
        for (int bit = 0; bit < 8; ++bit)
        {
            reg <<= 1;

            if ((reg & 0x1000000u) != 0)
            {
                reg &= ~0x1000000u;
                reg ^= 0x1021u << 8;
            }
        }
    };

    for (size_t i = 0; i < length; ++i)
    {
        reg |= data[i];
        shiftEight();
    }

    shiftEight();
    shiftEight();
    return uint16_t (reg >> 8);
}

struct Section
{
    std::vector<uint8_t> data;
    char mark = 'N';
    std::string tag = "KLV-R4 ";             // first 7 bytes of the section
    std::optional<uint16_t> storedChecksum;  // default: the right one
    std::optional<uint32_t> announcedLength; // default: data.size()
};

struct Recipe
{
    std::string version = "102";
    std::array<Section, 8> sections;
    size_t trailingBytes = 0;
};

inline std::vector<uint8_t> build (const Recipe& recipe)
{
    std::vector<uint8_t> file (36, ' ');

    for (size_t i = 0; i < 3 && i < recipe.version.size(); ++i)
        file[20 + i] = (uint8_t) recipe.version[i];

    for (const auto& s : recipe.sections)
    {
        std::vector<uint8_t> header (36, '-');

        for (size_t i = 0; i < 7; ++i)
            header[i] = i < s.tag.size() ? (uint8_t) s.tag[i] : 0;

        header[15] = (uint8_t) s.mark;

        const uint32_t length = s.announcedLength.value_or ((uint32_t) s.data.size());
        for (int i = 0; i < 4; ++i)
            header[(size_t) (32 + i)] = uint8_t (length >> (8 * i));

        const uint16_t crc = s.storedChecksum.value_or (shiftRegisterChecksum (s.data.data(), s.data.size()));

        file.insert (file.end(), header.begin(), header.end());
        file.insert (file.end(), s.data.begin(), s.data.end());
        file.push_back (uint8_t (crc & 0xFF));
        file.push_back (uint8_t (crc >> 8));
    }

    for (size_t i = 0; i < recipe.trailingBytes; ++i)
        file.push_back (uint8_t (0xA5 ^ i));

    return file;
}

inline std::vector<uint8_t> pattern (size_t length, uint8_t seed)
{
    std::vector<uint8_t> v (length);
    uint32_t x = 0x9E3779B9u ^ seed;

    for (auto& b : v)
    {
        x = x * 1664525u + 1013904223u;
        b = uint8_t (x >> 24);
    }

    return v;
}

// The design's reference file: sections of 100, 0, 0, 0, 0, 0, 0 and 28
// bytes, the first and last marked, 468 bytes in all.
inline Recipe referenceSpec()
{
    Recipe recipe;
    recipe.sections[0].data = pattern (100, 1);
    recipe.sections[0].mark = 'Y';
    recipe.sections[7].data = pattern (28, 8);
    recipe.sections[7].mark = 'Y';
    return recipe;
}
} // namespace testfiles
