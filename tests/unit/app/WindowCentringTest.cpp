#include <gtest/gtest.h>

#include "app/WindowCentring.h"

// The client area is placed so that client plus frame sit in the middle of
// the screen's area: an openbox-like frame (title bar on top), none at all,
// a frame with unequal sides, and a screen that does not start at 0, 0.
TEST (WindowCentring, ClientPlusFrameSitInTheMiddleOfTheArea)
{
    struct Case
    {
        juce::BorderSize<int> frame;
        juce::Rectangle<int> area;
        juce::Rectangle<int> expectedClient;
    };

    const juce::Rectangle<int> client (437, 434, 406, 156);

    for (const auto& c : {
             Case{{23, 1, 1, 1}, {0, 0, 1280, 1024}, {437, 445, 406, 156}},
             Case{{}, {0, 0, 1280, 1024}, {437, 434, 406, 156}},
             Case{{30, 4, 6, 8}, {0, 0, 1280, 1024}, {435, 446, 406, 156}},
             Case{{23, 1, 1, 1}, {1280, 100, 1920, 1080}, {2037, 573, 406, 156}},
         })
    {
        SCOPED_TRACE (c.frame.getTop());
        const auto placed = WindowCentring::centredClientBounds (client, c.frame, c.area);
        EXPECT_EQ (placed, c.expectedClient);

        const auto whole = c.frame.addedTo (placed);
        EXPECT_LE (std::abs (whole.getCentreX() - c.area.getCentreX()), 1);
        EXPECT_LE (std::abs (whole.getCentreY() - c.area.getCentreY()), 1);
    }
}
