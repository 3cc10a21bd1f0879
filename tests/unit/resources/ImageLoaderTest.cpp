/*
 * Checks the shared ImageLoader object and the one picture it hands out, from the embedded PNG's
 * header down to single pixels. The fixture creates the instance before each test and deletes it
 * afterwards, while decoded pictures can outlive it in the image cache. The last test reads the
 * embedded bytes directly and needs no instance.
 */
#include "resources/ImageLoader.h"

#include "KLVData.h"

#include <gtest/gtest.h>

namespace
{
struct ImageLoaderInstance : public ::testing::Test
{
    void SetUp() override { ImageLoader::createInstance(); }
    void TearDown() override { ImageLoader::deleteInstance(); }
};

// The match is exact and needs full opacity, so a pixel blended with the black rim or the
// transparent edge does not count.
bool isFaceYellow (juce::Colour c)
{
    return c.getAlpha() == 255 && c.getRed() == 225 && c.getGreen() == 208 && c.getBlue() == 64;
}
} // namespace

TEST_F (ImageLoaderInstance, OnlyIndexZeroHasAnImage)
{
    auto* loader = ImageLoader::getInstance();
    ASSERT_NE (loader, nullptr);

    EXPECT_TRUE (loader->getImage (0).isValid());
    EXPECT_TRUE (loader->getImage (1).isNull());
    // Negative indexes, down to the smallest int, have to give a null image just like one past the
    // end.
    EXPECT_TRUE (loader->getImage (-1).isNull());
    EXPECT_TRUE (loader->getImage (std::numeric_limits<int>::min()).isNull());
}

TEST_F (ImageLoaderInstance, GetInstanceCreatesOnceAndDeleteClears)
{
    auto* first = ImageLoader::getInstance();
    // A second create must leave the existing object in place, so pointers already handed out stay
    // good.
    ImageLoader::createInstance();
    EXPECT_EQ (ImageLoader::getInstance(), first);

    const auto image = first->getImage (0);
    // The local image keeps the pixel data in use while the store is gone. getInstance() below
    // then makes a new store, which TearDown deletes.
    ImageLoader::deleteInstance();

    // A new store hands out the same decoded picture from the cache.
    EXPECT_EQ (ImageLoader::getInstance()->getImage (0), image);
}

TEST_F (ImageLoaderInstance, TheWarningIconDecodesWithTransparentCornersAndAYellowFace)
{
    const auto icon = ImageLoader::getInstance()->getImage (0);
    ASSERT_TRUE (icon.isValid());
    EXPECT_EQ (icon.getWidth(), 56);
    EXPECT_EQ (icon.getHeight(), 55);
    EXPECT_TRUE (icon.hasAlphaChannel());

    // The points at heights 10 and 30 lie beside the slanted sides, so they check the triangle's
    // outline and not just the picture's corners.
    for (auto corner : {juce::Point<int> (0, 0), juce::Point<int> (55, 0), juce::Point<int> (0, 30),
                        juce::Point<int> (55, 30), juce::Point<int> (10, 10), juce::Point<int> (45, 10)})
        EXPECT_EQ (icon.getPixelAt (corner.x, corner.y).getAlpha(), 0) << corner.toString();

    // The face on both sides of the mark, low in the triangle.
    for (auto face : {juce::Point<int> (18, 44), juce::Point<int> (38, 44), juce::Point<int> (28, 50),
                      juce::Point<int> (28, 12)})
        EXPECT_TRUE (isFaceYellow (icon.getPixelAt (face.x, face.y))) << face.toString();

    // The exclamation mark's bar and dot are black.
    for (auto mark : {juce::Point<int> (28, 22), juce::Point<int> (28, 45)})
        EXPECT_EQ (icon.getPixelAt (mark.x, mark.y), juce::Colour (0, 0, 0)) << mark.toString();

    // The rim is black along the bottom, with a partly transparent edge below.
    EXPECT_EQ (icon.getPixelAt (28, 52), juce::Colour (0, 0, 0));
    const auto edge = icon.getPixelAt (28, 54);
    EXPECT_GT (edge.getAlpha(), 0);
    EXPECT_LT (edge.getAlpha(), 255);
}

TEST (ImageLoaderData, TheEmbeddedIconIsAnRgbaPngOfTheRightSize)
{
    const auto* png = reinterpret_cast<const unsigned char*> (KLVData::warning_png);
    // The 8-byte signature and the IHDR chunk (4 length, 4 type, 13 data and 4 checksum bytes)
    // make 33, so every offset read below is inside the data.
    ASSERT_GT (KLVData::warning_pngSize, 33);

    const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_EQ (0, std::memcmp (png, signature, 8));
    // The chunk type follows the 8 signature bytes and the 4-byte length.
    EXPECT_EQ (0, std::memcmp (png + 12, "IHDR", 4));

    // PNG stores numbers high byte first, so a width of 56 is 00 00 00 38. The unsigned bytes keep
    // values above 127 from turning negative before the shift.
    auto be32 = [png] (int at)
    { return (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3]; };
    EXPECT_EQ (be32 (16), 56);
    EXPECT_EQ (be32 (20), 55);
    EXPECT_EQ (png[24], 8); // bits per channel
    EXPECT_EQ (png[25], 6); // RGBA
    EXPECT_EQ (png[28], 0); // not interlaced
}
