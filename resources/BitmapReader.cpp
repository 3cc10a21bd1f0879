/*
 * Turns the bytes of a Windows bitmap into tightly packed, top-down pixel lines. The header fields
 * are checked first, then the space they call for, and only then is memory allocated and copied,
 * so a false size in the header cannot cause a large allocation.
 */
#include "resources/BitmapReader.h"

#include <cstring>

namespace
{
constexpr std::size_t widthOffset = 18;
constexpr std::size_t heightOffset = 22;
constexpr std::size_t bitsPerPixelOffset = 28;

std::uint16_t readU16 (const std::uint8_t* p) noexcept
{
    return (std::uint16_t) (p[0] | (p[1] << 8));
}

std::int32_t readS32 (const std::uint8_t* p) noexcept
{
    // Assembled unsigned, because shifting a byte into the sign bit of an int is best avoided.
    const auto u = (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) |
                   ((std::uint32_t) p[3] << 24);
    return (std::int32_t) u;
}
} // namespace

std::size_t BitmapReader::storedRowLength (int bitsPerPixel, int width) noexcept
{
    if ((bitsPerPixel != 24 && bitsPerPixel != 32) || width <= 0 || width > maxSide)
        return 0;

    // At most 4 * 16384 + 3: no overflow.
    return ((std::size_t) (bitsPerPixel / 8) * (std::size_t) width + 3) & ~(std::size_t) 3;
}

BitmapReader::Pixels BitmapReader::read (const void* data, std::size_t size)
{
    Pixels result;

    if (data == nullptr || size < headerSize)
        return result;

    const auto* bytes = static_cast<const std::uint8_t*> (data);

    if (bytes[0] != 'B' || bytes[1] != 'M')
        return result;

    const int bitsPerPixel = readU16 (bytes + bitsPerPixelOffset);
    const auto width = readS32 (bytes + widthOffset);
    const auto height = readS32 (bytes + heightOffset);

    const auto rowLength = storedRowLength (bitsPerPixel, width);

    // A row length of 0 stands for a bad depth or width.
    if (rowLength == 0 || height <= 0 || height > maxSide)
        return result;

    // Both factors are bounded, so the product fits; compare before any copy.
    const auto pixelBytes = (std::uint64_t) rowLength * (std::uint64_t) height;

    // The subtraction cannot wrap: size is at least headerSize here.
    if (pixelBytes > (std::uint64_t) (size - headerSize))
        return result;

    const auto bytesPerPixel = bitsPerPixel / 8;
    // Without the padding: 5 pixels of 24 bits are stored in 16 bytes but copied as 15.
    const auto lineLength = (std::size_t) width * (std::size_t) bytesPerPixel;

    result.data.resize (lineLength * (std::size_t) height);

    // Stored row r is image line height - 1 - r.
    for (std::int32_t r = 0; r < height; ++r)
    {
        const auto* src = bytes + headerSize + (std::size_t) r * rowLength;
        auto* dst = result.data.data() + (std::size_t) (height - 1 - r) * lineLength;
        std::memcpy (dst, src, lineLength);
    }

    // Set only on success; every earlier return leaves zeros, which isEmpty reports.
    result.width = width;
    result.height = height;
    result.bytesPerPixel = bytesPerPixel;
    return result;
}
