// Feeds arbitrary bytes to the bitmap reader. Besides memory errors, it
// checks what a decoded bitmap promises: sizes within the limits, one
// buffer of exactly width x height pixels, and image lines that are the
// stored rows in reverse order.
#include "resources/BitmapReader.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto pixels = BitmapReader::read (data, size);

    if (pixels.isEmpty())
    {
        if (!pixels.data.empty())
            __builtin_trap();
        return 0;
    }

    if (pixels.width > BitmapReader::maxSide || pixels.height > BitmapReader::maxSide ||
        (pixels.bytesPerPixel != 3 && pixels.bytesPerPixel != 4))
        __builtin_trap();

    const auto lineLength = (std::size_t) pixels.width * (std::size_t) pixels.bytesPerPixel;

    if (pixels.data.size() != lineLength * (std::size_t) pixels.height)
        __builtin_trap();

    const auto rowLength = BitmapReader::storedRowLength (pixels.bytesPerPixel * 8, pixels.width);

    if (rowLength < lineLength || BitmapReader::headerSize + rowLength * (std::size_t) pixels.height > size)
        __builtin_trap();

    // The first stored row is the bottom line, the last one the top line.
    const auto* firstRow = data + BitmapReader::headerSize;
    const auto* lastRow = firstRow + rowLength * (std::size_t) (pixels.height - 1);

    if (std::memcmp (pixels.data.data() + lineLength * (std::size_t) (pixels.height - 1), firstRow,
                     lineLength) != 0 ||
        std::memcmp (pixels.data.data(), lastRow, lineLength) != 0)
        __builtin_trap();

    return 0;
}
