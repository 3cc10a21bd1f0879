#pragma once

#include <juce_graphics/juce_graphics.h>

// The program's embedded pictures, decoded once: image 0 is the warning
// icon. A process-wide singleton created and deleted by the update
// controller; used on the message thread only.
class ImageLoader
{
public:
    static constexpr int numImages = 1;

    // Creates the instance (which decodes the images) if there is none.
    static void createInstance();
    // Returns the instance, creating it first if there is none.
    static ImageLoader* getInstance();
    static void deleteInstance();

    virtual ~ImageLoader();

    // The image of that index, or a null image for an index out of range
    // (negative too) or an entry that could not be decoded. The image is
    // shared with the image cache; the caller keeps no ownership.
    juce::Image getImage (int imageIndex) const;

    // Decodes one block of image data: PNG, JPEG or GIF through the image
    // cache, else an uncompressed 24- or 32-bit Windows bitmap, which is
    // then added to the cache under the same key. Null when neither works.
    static juce::Image loadImage (const void* data, std::size_t size);

    // The bitmap fallback alone, without the cache.
    static juce::Image imageFromBitmap (const void* data, std::size_t size);

private:
    ImageLoader();

    // Decodes entry imageIndex of the image table into out; out stays null
    // when it cannot be decoded.
    static void loadImage (int imageIndex, juce::Image& out);

    juce::Image image;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageLoader)
};
