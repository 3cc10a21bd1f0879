/*
 * Decodes the embedded picture and hands it out through a single instance. Construction loads the
 * table's entry once, and getImage then returns that stored image. Decoding tries JUCE's own
 * formats through the image cache first and falls back to BitmapReader, whose result joins the
 * cache.
 */
#include "resources/ImageLoader.h"

#include "resources/BitmapReader.h"

#include "KLVData.h"

namespace
{
struct ImageEntry
{
    const void* data;
    std::size_t size;
};

const ImageEntry imageTable[ImageLoader::numImages] = {
    {KLVData::warning_png, (std::size_t) KLVData::warning_pngSize},
};

// Owns the loader. A pointer from getInstance is valid only until deleteInstance; a later
// getInstance builds a new one.
std::unique_ptr<ImageLoader> instance;

// The image cache keys data blocks by their address, as its own
// getFromMemory does, so a bitmap is found again the same way.
juce::int64 cacheKeyFor (const void* data)
{
    return (juce::int64) (juce::pointer_sized_int) data;
}
} // namespace

void ImageLoader::createInstance()
{
    if (instance == nullptr)
        instance.reset (new ImageLoader());
}

ImageLoader* ImageLoader::getInstance()
{
    createInstance();
    return instance.get();
}

void ImageLoader::deleteInstance()
{
    instance.reset();
}

ImageLoader::ImageLoader()
{
    loadImage (0, image);
}

ImageLoader::~ImageLoader() = default;

juce::Image ImageLoader::getImage (int imageIndex) const
{
    // A negative index becomes a huge unsigned one and fails the same test.
    if ((unsigned int) imageIndex < (unsigned int) numImages)
        return image;

    return {};
}

void ImageLoader::loadImage (int imageIndex, juce::Image& out)
{
    if ((unsigned int) imageIndex < (unsigned int) numImages)
        out = loadImage (imageTable[imageIndex].data, imageTable[imageIndex].size);
}

juce::Image ImageLoader::loadImage (const void* data, std::size_t size)
{
    // The cache call takes an int, so a larger size would be cut by the cast.
    if (data == nullptr || size == 0 || size > (std::size_t) std::numeric_limits<int>::max())
        return {};

    auto decoded = juce::ImageCache::getFromMemory (data, (int) size);

    if (decoded.isValid())
        return decoded;

    decoded = imageFromBitmap (data, size);

    // Since the key is the address, data should stay in place unchanged, as the embedded blocks
    // do; other bytes at the same address could get this picture. Failures are not cached.
    if (decoded.isValid())
        juce::ImageCache::addImageToCache (decoded, cacheKeyFor (data));

    return decoded;
}

juce::Image ImageLoader::imageFromBitmap (const void* data, std::size_t size)
{
    const auto pixels = BitmapReader::read (data, size);

    if (pixels.isEmpty())
        return {};

    const bool hasAlpha = pixels.bytesPerPixel == 4;
    juce::Image result (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, pixels.width, pixels.height, true);
    juce::Image::BitmapData dest (result, juce::Image::BitmapData::writeOnly);

    const auto lineLength = (std::size_t) pixels.width * (std::size_t) pixels.bytesPerPixel;

    for (int y = 0; y < pixels.height; ++y)
    {
        const auto* src = pixels.data.data() + (std::size_t) y * lineLength;

        for (int x = 0; x < pixels.width; ++x)
        {
            // Pixels are stored blue first, while Colour takes red, green, blue: hence p[2], p[1],
            // p[0].
            const auto* p = src + (std::size_t) x * (std::size_t) pixels.bytesPerPixel;

            // The bitmap's alpha is straight; JUCE keeps ARGB premultiplied.
            if (hasAlpha)
                dest.setPixelColour (x, y, juce::Colour (p[2], p[1], p[0], p[3]));
            else
                dest.setPixelColour (x, y, juce::Colour (p[2], p[1], p[0]));
        }
    }

    return result;
}
