/*
 * Maps the update state to a screen, and the screen to the text blocks, buttons and rectangles
 * that make it up. screenFor comes first, since its result is the key for showsWarningIcon,
 * textBlocks and buttons. The areas and slots in those tables then become rectangles through
 * blockArea and buttonBounds. Nothing is kept between calls, so the rectangles must be asked for
 * again when the size changes.
 */
#include "controller/ScreenLayout.h"

namespace ScreenLayout
{
// The order of the checks sets the priority: with state Ready, modelIndex 0 and the bridge
// missing, the result is missingBridge, not fileError.
Screen screenFor (UpdateState state, int modelIndex, bool bridgeMissing)
{
    if (state == UpdateState::SelectLanguage)
        return Screen::selectLanguage;
    if (bridgeMissing)
        return Screen::missingBridge;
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
    // These are the screens whose text block uses Area::besideIcon. The two lists must agree, or
    // text starts at 105 with no icon beside it, or at 20 underneath the icon.
    return screen == Screen::fileError || screen == Screen::missingBridge || screen == Screen::notConnected ||
           screen == Screen::failed;
}

std::vector<TextBlock> textBlocks (Screen screen)
{
    using A = Argument;
    using T = TextEntry;

    switch (screen)
    {
        case Screen::selectLanguage:
            return {{{{T::languageHeading, A::none}}, true, Area::wide}, //
                    {{{T::languagePrompt, A::none}}, false, Area::body}};
        case Screen::fileError:
            return {{{{T::fileError, A::none}}, false, Area::besideIcon}};
        case Screen::missingBridge: // its text names the file: no table line
            return {{{}, false, Area::besideIcon}};
        case Screen::notConnected:
            return {{{{T::notConnected, A::modelName}}, false, Area::besideIcon}};
        case Screen::ready:
            return {{{{T::readyHeading, A::modelName}}, true, Area::wide},
                    {{{T::currentVersion, A::controllerVersion}, {T::updateVersion, A::fileVersion}},
                     false,
                     Area::body}};
        case Screen::updating:
            return {{{{T::updatingHeading, A::modelName}}, true, Area::wide}, //
                    {{{T::updatingWait, A::none}}, false, Area::body}};
        case Screen::complete:
            return {{{{T::complete, A::modelName}}, false, Area::wide}};
        case Screen::failed:
            return {{{{T::failedHeading, A::none}, {T::failedReason, A::none}}, false, Area::besideIcon}};
        case Screen::none:
            break;
    }
    return {};
}

juce::Rectangle<float> blockArea (Area area, int width, int height, float bodyTop)
{
    const auto w = (float) width, h = (float) height;

    // Each area ends 20 short of the right edge and reaches the bottom; only body uses bodyTop. At
    // 400 by 200 with bodyTop 50, body is 340 wide and 150 high.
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
    using T = TextEntry;

    switch (screen)
    {
        case Screen::selectLanguage:
            return {{true, T::ok, false}, {true, T::cancel, true}};
        case Screen::fileError:
        case Screen::complete:
        case Screen::failed:
            // The visible button is cancel, carrying the ok label, so the label does not tell
            // which button was clicked. Both name the right slot, which works because only one
            // shows.
            return {{false, T::ok, false}, {true, T::ok, false}};
        case Screen::missingBridge:
        case Screen::notConnected:
            return {{false, T::ok, false}, {true, T::close, false}};
        case Screen::ready:
            return {{true, T::start, false}, {true, T::close, true}};
        case Screen::updating:
            return {{false, T::ok, false}, {false, T::ok, false}};
        case Screen::none:
            break;
    }
    return {{false, T::empty, false}, {false, T::empty, false}};
}

juce::Rectangle<int> buttonBounds (bool leftSlot, int width, int height)
{
    // At width 400 the left button spans 170 to 270 and the right one 280 to 380, a gap of 10.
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
