#pragma once

#include "controller/UpdateState.h"
#include "resources/TextEntry.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// What each screen shows, as data: its text blocks and its two buttons. The
// update controller composes the screen from this on the message thread.
namespace ScreenLayout
{
// The screen follows the state, except that without a valid update file
// every state past the language choice shows the file error, and without the
// device bridge (its file missing or damaged) the screen that names it.
enum class Screen
{
    selectLanguage,
    fileError,
    missingBridge,
    notConnected,
    ready,
    updating,
    complete,
    failed,
    none // a state outside the table: no text, buttons left as they are
};

Screen screenFor (UpdateState, int modelIndex, bool bridgeMissing = false);

// Screens that show the warning icon beside their text.
bool showsWarningIcon (Screen);

// What fills a text entry's placeholders.
enum class Argument
{
    none,
    modelName,
    controllerVersion,
    fileVersion
};

struct Line
{
    TextEntry entry;
    Argument argument;
};

// Where a block goes: across the screen, below a heading, or beside the icon.
enum class Area
{
    wide,      // 20, 20, W - 40, H - 20
    body,      // 40, b, W - 60, H - b (b: bottom of the heading)
    besideIcon // 105, 20, W - 125, H - 20
};

struct TextBlock
{
    std::vector<Line> lines; // joined with "\n"
    bool heading;            // bold, followed by an empty line
    Area area;
};

std::vector<TextBlock> textBlocks (Screen);
juce::Rectangle<float> blockArea (Area, int width, int height, float bodyTop);

// The two buttons' slots: the right one (W - 120) and the left (W - 230).
struct ButtonPlace
{
    bool visible;
    TextEntry entry; // its label
    bool leftSlot;   // W - 230 instead of W - 120
};

struct Buttons
{
    ButtonPlace ok, cancel;
};

Buttons buttons (Screen);
juce::Rectangle<int> buttonBounds (bool leftSlot, int width, int height);

// The language list and the progress bar share one place.
juce::Rectangle<int> listBounds (int width, int height);
juce::Rectangle<float> iconBounds();

constexpr float textHeight = 13.0f;
constexpr float minimumHorizontalScale = 0.7f;
} // namespace ScreenLayout
