#pragma once

#include <juce_graphics/juce_graphics.h>

// Every control's text stands on one line: a text too wide is squeezed to 70%
// of its width before JUCE cuts it short.
inline void drawOneLineText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                             juce::Justification justification)
{
    constexpr int maxLines = 1;
    constexpr float minHorizontalScale = 0.7f;
    g.drawFittedText (text, area, justification, maxLines, minHorizontalScale);
}
