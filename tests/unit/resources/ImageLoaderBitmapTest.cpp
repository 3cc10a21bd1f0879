/*
 * Builds small Windows bitmaps byte by byte and checks how they become pixels and images. Each
 * pixel's value comes from its stored row and column, so a flipped, shifted or colour-swapped read
 * gives a wrong number, and two helpers damage a good bitmap for the cases that must be refused.
 * The reader tests look at the packed rows, the loader tests at the juce::Image made from the same
 * kind of bytes. Decoded images stay in JUCE's process-wide cache, so the loader fixture cleans up
 * after each test.
 */
#include "resources/BitmapReader.h"
#include "resources/ImageLoader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Low byte first, as the format wants it: 0x1234 is stored as 34 12. The vector must already be
// long enough.
void putU16 (Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = (std::uint8_t) v;
    b[at + 1] = (std::uint8_t) (v >> 8);
}

// The value is made unsigned before the shift, so negative numbers come out in two's complement:
// -3 becomes fd ff ff ff.
void putS32 (Bytes& b, std::size_t at, std::int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + (std::size_t) i] = (std::uint8_t) ((std::uint32_t) v >> (8 * i));
}

// A bitmap as Windows writes it: 14-byte file header, 40-byte info header,
// rows bottom-up padded to 4 bytes. Stored row r, pixel x gets the bytes
// blue = 10 * r + x, green = 100 + r, red = 200 + x, alpha = alpha.
Bytes makeBitmap (std::int32_t width, std::int32_t height, int bitsPerPixel, std::uint8_t alpha = 255,
                  int rowsToStore = -1)
{
    const auto bytesPerPixel = bitsPerPixel / 8;
    // Rounds up to a multiple of 4: three 24-bit pixels take 9 bytes, and (9 + 3) with the low two
    // bits cleared is 12. A width of 0 or less gives 0, so no negative number reaches the unsigned
    // arithmetic.
    const auto rowLength = width > 0 ? (((std::size_t) (bytesPerPixel * width) + 3) & ~(std::size_t) 3) : 0;
    // rowsToStore changes only how many rows are really present; the header still states the full
    // height. That makes files that promise more than they hold.
    const auto rows = rowsToStore >= 0 ? rowsToStore : (height > 0 ? height : 0);

    // Everything starts as zero, so the padding and the header fields not set below, such as the
    // compression type, stay 0.
    Bytes b (54 + rowLength * (std::size_t) rows, 0);
    b[0] = 'B';
    b[1] = 'M';
    putS32 (b, 2, (std::int32_t) b.size());
    // Offset 10 says where the pixels start, 14 gives the info header's size, 18 and 22 the sides,
    // 26 the planes and 28 the bits per pixel.
    putS32 (b, 10, 54);
    putS32 (b, 14, 40);
    putS32 (b, 18, width);
    putS32 (b, 22, height);
    putU16 (b, 26, 1);
    putU16 (b, 28, (std::uint16_t) bitsPerPixel);

    for (int r = 0; r < rows; ++r)
    {
        // Bitmaps of 8 and 16 bits keep zero pixels: they have no separate bytes for three
        // colours, and writing p[2] would run past the pixel.
        for (int x = 0; x < width && bytesPerPixel >= 3; ++x)
        {
            auto* p = b.data() + 54 + (std::size_t) r * rowLength + (std::size_t) (x * bytesPerPixel);
            p[0] = (std::uint8_t) (10 * r + x);
            p[1] = (std::uint8_t) (100 + r);
            p[2] = (std::uint8_t) (200 + x);

            if (bytesPerPixel == 4)
                p[3] = alpha;
        }
    }

    return b;
}

struct RejectedCase
{
    const char* what;
    Bytes bytes;
};

// Works on a copy, so the good bitmap can serve many cases. The values must fit inside the buffer,
// as nothing is checked here.
Bytes withBytes (Bytes b, std::size_t at, std::initializer_list<std::uint8_t> values)
{
    for (auto v : values)
        b[at++] = v;
    return b;
}

// The count must not exceed the size, or the unsigned subtraction wraps round.
Bytes truncated (Bytes b, std::size_t by)
{
    b.resize (b.size() - by);
    return b;
}
} // namespace

TEST (BitmapReader, StoredRowsArePaddedToFourBytes)
{
    // Four pixels of 24 bits fill 12 bytes exactly, three need 9 and are padded to 12, and one
    // needs 3 and is padded to 4. A result of 0 marks a depth or width that is not accepted.
    EXPECT_EQ (BitmapReader::storedRowLength (24, 3), 12u);
    EXPECT_EQ (BitmapReader::storedRowLength (24, 4), 12u);
    EXPECT_EQ (BitmapReader::storedRowLength (32, 3), 12u);
    EXPECT_EQ (BitmapReader::storedRowLength (24, 1), 4u);
    EXPECT_EQ (BitmapReader::storedRowLength (16, 3), 0u);
    EXPECT_EQ (BitmapReader::storedRowLength (24, BitmapReader::maxSide + 1), 0u);
}

TEST (BitmapReader, TwentyFourBitRowsAreReadBottomUpWithoutPadding)
{
    // 3 pixels wide: 9 bytes of pixels and 3 of padding per stored row.
    const auto bytes = makeBitmap (3, 2, 24);
    ASSERT_EQ (bytes.size(), 54u + 2 * 12);

    const auto pixels = BitmapReader::read (bytes.data(), bytes.size());
    ASSERT_EQ (pixels.width, 3);
    ASSERT_EQ (pixels.height, 2);
    ASSERT_EQ (pixels.bytesPerPixel, 3);
    ASSERT_EQ (pixels.data.size(), 18u);

    // Image line 1 (the bottom) is stored row 0; line 0 is stored row 1.
    const std::uint8_t bottomLine[] = {0, 100, 200, 1, 100, 201, 2, 100, 202};
    const std::uint8_t topLine[] = {10, 101, 200, 11, 101, 201, 12, 101, 202};
    // The result is top-down with 9 packed bytes per line, so the bottom line starts at byte 9
    // although it is stored first.
    EXPECT_EQ (0, std::memcmp (pixels.data.data() + 9, bottomLine, 9));
    EXPECT_EQ (0, std::memcmp (pixels.data.data(), topLine, 9));
}

TEST (BitmapReader, RefusesWhatItCannotReadSafely)
{
    // 54 header bytes and two rows of 12 make 78 bytes, which the cut cases below count back from.
    const auto good = makeBitmap (3, 2, 24);

    // The negative sides are -3 and -2, so only the sign differs from the good bitmap. Cutting 24
    // bytes leaves the 54 of the headers, and one more leaves 53. The 16384-pixel square promises
    // 2^30 bytes of pixels but holds one row of 65,536.
    const RejectedCase cases[] = {
        {"8 bits per pixel", makeBitmap (4, 2, 8)},
        {"16 bits per pixel", makeBitmap (2, 2, 16)},
        {"width 0", makeBitmap (0, 2, 24)},
        {"height 0", makeBitmap (3, 0, 24)},
        {"negative width", withBytes (good, 18, {0xfd, 0xff, 0xff, 0xff})},
        {"negative height (top-down rows)", withBytes (good, 22, {0xfe, 0xff, 0xff, 0xff})},
        {"most negative width", withBytes (good, 18, {0x00, 0x00, 0x00, 0x80})},
        {"width above the limit", makeBitmap (BitmapReader::maxSide + 1, 1, 24, 255, 0)},
        {"absurd width", withBytes (good, 18, {0xff, 0xff, 0xff, 0x7f})},
        {"absurd height", withBytes (good, 22, {0xff, 0xff, 0xff, 0x7f})},
        {"large sides promising more rows than present", makeBitmap (16384, 16384, 32, 255, 1)},
        {"last row one byte short", truncated (good, 1)},
        {"rows missing", truncated (good, 12)},
        {"header only", truncated (good, 24)},
        {"shorter than the headers", truncated (good, 24 + 1)},
        {"not BM", withBytes (good, 0, {'M', 'B'})},
        {"empty", {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The reader's refusal also has to come out of the loader as a null image. For the empty
        // case the data pointer itself may be null.
        EXPECT_TRUE (BitmapReader::read (c.bytes.data(), c.bytes.size()).isEmpty());
        EXPECT_TRUE (ImageLoader::loadImage (c.bytes.data(), c.bytes.size()).isNull());
    }

    EXPECT_TRUE (BitmapReader::read (nullptr, 100).isEmpty());
}

TEST (BitmapReader, OnlyTheBytesGivenAreRead)
{
    // The rows fit only if the reader reads past the given size.
    const auto bytes = makeBitmap (3, 2, 24);
    // The byte held back is padding, so a stored row has to be complete and not just its pixels.
    EXPECT_TRUE (BitmapReader::read (bytes.data(), bytes.size() - 1).isEmpty());
    EXPECT_FALSE (BitmapReader::read (bytes.data(), bytes.size()).isEmpty());
}

// The images local to a test body are gone when TearDown runs, so the cache holds the last
// reference and counts them as unused.
class ImageLoaderBitmap : public ::testing::Test
{
protected:
    // The cache keys bitmaps by address; drop what a test left so a later
    // buffer at the same address is decoded afresh.
    void TearDown() override { juce::ImageCache::releaseUnusedImages(); }
};

TEST_F (ImageLoaderBitmap, TwentyFourBitsGiveAnOpaqueImageWithTheFirstStoredRowAtTheBottom)
{
    const auto bytes = makeBitmap (3, 2, 24);
    const auto image = ImageLoader::loadImage (bytes.data(), bytes.size());

    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 3);
    EXPECT_EQ (image.getHeight(), 2);
    EXPECT_FALSE (image.hasAlphaChannel());

    // Stored row 0, pixel 2: blue 2, green 100, red 202.
    EXPECT_EQ (image.getPixelAt (2, 1), juce::Colour (202, 100, 2));
    // Stored row 1, pixel 0: blue 10, green 101, red 200.
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (200, 101, 10));
}

TEST_F (ImageLoaderBitmap, ThirtyTwoBitsKeepTheFourthByteAsAlpha)
{
    // The three buffers exist together and so have different addresses, which keeps their cache
    // entries apart.
    const auto opaque = makeBitmap (2, 2, 32, 255);
    const auto clear = makeBitmap (2, 2, 32, 0);
    const auto half = makeBitmap (2, 2, 32, 128);

    const auto opaqueImage = ImageLoader::loadImage (opaque.data(), opaque.size());
    const auto clearImage = ImageLoader::loadImage (clear.data(), clear.size());
    const auto halfImage = ImageLoader::loadImage (half.data(), half.size());

    ASSERT_TRUE (opaqueImage.isValid() && clearImage.isValid() && halfImage.isValid());
    EXPECT_TRUE (clearImage.hasAlphaChannel());

    EXPECT_EQ (opaqueImage.getPixelAt (1, 1), juce::Colour (201, 100, 1));
    // Only alpha is compared here: JUCE keeps ARGB pixels premultiplied, so a half-transparent
    // colour may come back rounded.
    EXPECT_EQ (halfImage.getPixelAt (0, 0).getAlpha(), 128);

    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ (clearImage.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;

    // Drawn over white, the all-transparent bitmap leaves white.
    juce::Image canvas (juce::Image::RGB, 2, 2, false);
    canvas.clear (canvas.getBounds(), juce::Colours::white);
    {
        // The graphics context ends with this scope, so the drawing is finished before the canvas
        // is read.
        juce::Graphics g (canvas);
        g.drawImageAt (clearImage, 0, 0);
    }
    EXPECT_EQ (canvas.getPixelAt (0, 0), juce::Colours::white);
}

TEST_F (ImageLoaderBitmap, ADecodedBitmapIsFoundInTheImageCache)
{
    const auto bytes = makeBitmap (3, 2, 24);
    const auto first = ImageLoader::loadImage (bytes.data(), bytes.size());
    ASSERT_TRUE (first.isValid());

    // The hash code is the buffer's address, so bytes has to stay alive and in place for the
    // lookup to mean this bitmap.
    const auto cached =
        juce::ImageCache::getFromHashCode ((juce::int64) (juce::pointer_sized_int) bytes.data());
    // Comparing two juce::Image objects tests whether they share the same pixel data, so a second
    // decode with equal pixels would fail.
    EXPECT_EQ (cached, first);
    EXPECT_EQ (ImageLoader::loadImage (bytes.data(), bytes.size()), first);
}
