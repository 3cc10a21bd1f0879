#pragma once

#include <juce_graphics/juce_graphics.h>

// The bevel painter of the program's buttons: a filled box with a highlight
// line along its left and top edges and a shadow line along its right and
// bottom edges (swapped while pressed). Message thread.

// Draws the box at x, y, width, height (component pixels), each line centred
// on the box's edge. Draws nothing when lineWidth is not smaller than both
// width and height.
void drawBevelledBox (juce::Graphics& g, float x, float y, float width, float height,
                      const juce::Colour& fillColour, float lineWidth, bool pressed);
