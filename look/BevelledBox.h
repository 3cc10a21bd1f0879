#pragma once

#include <juce_graphics/juce_graphics.h>

// The bevel painter of the program's buttons: a filled box with a highlight
// line along its left and top edges and a shadow line along its right and
// bottom edges (swapped while pressed). A corner is rounded only where
// neither of its edges is flat, i.e. connected to a neighbour. Message thread.

// Draws the box at x, y, width, height (component pixels). Draws nothing when
// lineWidth is not smaller than both width and height. A negative cornerSize
// means half the shorter side.
void drawBevelledBox (juce::Graphics& g, float x, float y, float width, float height,
                      const juce::Colour& fillColour, float lineWidth, float cornerSize, bool flatOnLeft,
                      bool flatOnRight, bool flatOnTop, bool flatOnBottom, bool pressed);

// Appends the closed outline of the box, clockwise from the top-left corner.
void buildOutlinePath (juce::Path& path, float x, float y, float w, float h, float cornerRadius,
                       bool topLeftRounded, bool topRightRounded, bool bottomLeftRounded,
                       bool bottomRightRounded);

// Appends the open highlight path: from the bottom-left corner up the left
// edge and along the top edge.
void buildUpperLeftPath (juce::Path& path, float x, float y, float w, float h, float cornerRadius,
                         bool topLeftRounded, bool topRightRounded, bool bottomLeftRounded);

// Appends the open shadow path: from the top-right corner down the right edge
// and along the bottom edge.
void buildLowerRightPath (juce::Path& path, float x, float y, float w, float h, float cornerRadius,
                          bool topRightRounded, bool bottomLeftRounded, bool bottomRightRounded);
