#include "platform/Fonts.h"

namespace platform
{
// Windows has the language table's fonts themselves.
juce::String typefaceFor (const juce::String& fontName, int)
{
    return fontName;
}

// Windows finds each face by itself, without reading every font first.
void readFirstFaces (const juce::String&, int) {}
} // namespace platform
