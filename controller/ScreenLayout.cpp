#include "controller/ScreenLayout.h"

namespace ScreenLayout
{
Screen screenFor (UpdateState state, int modelIndex)
{
    if (state == UpdateState::SelectLanguage)
        return Screen::selectLanguage;
    if (modelIndex == 0)
        return Screen::fileError;

    switch (state)
    {
        case UpdateState::SelectLanguage:
            break;
        case UpdateState::NotConnected:
            return Screen::notConnected;
        case UpdateState::Ready:
            return Screen::ready;
        case UpdateState::Updating:
            return Screen::updating;
        case UpdateState::Complete:
            return Screen::complete;
        case UpdateState::Failed:
            return Screen::failed;
    }
    return Screen::none;
}

bool showsWarningIcon (Screen screen)
{
    return screen == Screen::fileError || screen == Screen::notConnected || screen == Screen::failed;
}

std::vector<TextBlock> textBlocks (Screen screen)
{
    using A = Argument;

    switch (screen)
    {
        case Screen::selectLanguage:
            return {{{{8, A::none}}, true, Area::wide}, //
                    {{{9, A::none}}, false, Area::body}};
        case Screen::fileError:
            return {{{{10, A::none}}, false, Area::besideIcon}};
        case Screen::notConnected:
            return {{{{11, A::modelName}}, false, Area::besideIcon}};
        case Screen::ready:
            return {{{{12, A::modelName}}, true, Area::wide},
                    {{{13, A::controllerVersion}, {14, A::fileVersion}}, false, Area::body}};
        case Screen::updating:
            return {{{{15, A::modelName}}, true, Area::wide}, //
                    {{{16, A::none}}, false, Area::body}};
        case Screen::complete:
            return {{{{17, A::modelName}}, false, Area::wide}};
        case Screen::failed:
            return {{{{18, A::none}, {19, A::none}}, false, Area::besideIcon}};
        case Screen::none:
            break;
    }
    return {};
}

juce::Rectangle<float> blockArea (Area area, int width, int height, float bodyTop)
{
    const auto w = (float) width, h = (float) height;

    switch (area)
    {
        case Area::wide:
            return {20.0f, 20.0f, w - 40.0f, h - 20.0f};
        case Area::body:
            return {40.0f, bodyTop, w - 60.0f, h - bodyTop};
        case Area::besideIcon:
            return {105.0f, 20.0f, w - 125.0f, h - 20.0f};
    }
    return {};
}

Buttons buttons (Screen screen)
{
    // Text entries: 4 "OK", 5 "Start", 6 "Cancel", 7 "Close".
    switch (screen)
    {
        case Screen::selectLanguage:
            return {{true, 4, false}, {true, 6, true}};
        case Screen::fileError:
        case Screen::complete:
        case Screen::failed:
            return {{false, 4, false}, {true, 4, false}};
        case Screen::notConnected:
            return {{false, 4, false}, {true, 7, false}};
        case Screen::ready:
            return {{true, 5, false}, {true, 7, true}};
        case Screen::updating:
            return {{false, 4, false}, {false, 4, false}};
        case Screen::none:
            break;
    }
    return {{false, 0, false}, {false, 0, false}};
}

juce::Rectangle<int> buttonBounds (bool leftSlot, int width, int height)
{
    return {leftSlot ? width - 230 : width - 120, height - 40, 100, 20};
}

juce::Rectangle<int> listBounds (int width, int height)
{
    return {20, height - 80, width - 40, 20};
}

juce::Rectangle<float> iconBounds()
{
    return {20.0f, 15.0f, 64.0f, 64.0f};
}
} // namespace ScreenLayout
