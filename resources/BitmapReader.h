#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Reads an uncompressed Windows bitmap (24 or 32 bits per pixel, 54-byte
// headers, rows stored bottom-up) from bytes into a plain pixel buffer.
// Pure and free of JUCE, so tests and the fuzzer can call it on any bytes;
// any thread.
class BitmapReader
{
public:
    // Larger sides are refused rather than allocated.
    static constexpr int maxSide = 16384;
    static constexpr std::size_t headerSize = 54;

    struct Pixels
    {
        int width = 0;
        int height = 0;
        // 3: blue, green, red; 4: blue, green, red, alpha.
        int bytesPerPixel = 0;
        // Image lines top-down, each width * bytesPerPixel bytes, no padding.
        std::vector<std::uint8_t> data;

        bool isEmpty() const noexcept { return width <= 0 || height <= 0; }
    };

    // The stored length of one row: whole bytes of pixels, padded to a
    // multiple of 4. 0 for sizes outside 1 .. maxSide or other depths.
    static std::size_t storedRowLength (int bitsPerPixel, int width) noexcept;

    // Decodes the bitmap, or returns empty pixels when the bytes are not a
    // bitmap this reader understands: no "BM", a depth other than 24 or 32,
    // a width or height that is 0, negative or above maxSide, or fewer bytes
    // than the headers plus height stored rows. Nothing past size is read.
    static Pixels read (const void* data, std::size_t size);

private:
    BitmapReader() = delete;
};
