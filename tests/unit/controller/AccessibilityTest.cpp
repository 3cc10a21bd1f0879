// What a screen reader is told about the controls: their roles and names, in
// the language on screen. JUCE makes accessibility handlers only for
// components in a real window, so these tests need a display; the window
// tests run them under Xvfb (tests/gui/test_accessibility.sh).

#include "unit/controller/ControllerFixture.h"

using namespace controllertest;

namespace
{
class Accessibility : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            GTEST_SKIP() << "needs a display";

        writeFile (defaultFile());
        create();
        window->addToDesktop (0);
        window->setVisible (true);
    }

    static juce::AccessibilityHandler& handlerOf (juce::Component& c)
    {
        auto* handler = c.getAccessibilityHandler();
        EXPECT_NE (handler, nullptr);
        return *handler;
    }
};
} // namespace

TEST_F (Accessibility, ControlsHaveRolesAndTheScreensNames)
{
    auto& box = handlerOf (controller->getLanguageBox());
    EXPECT_EQ (box.getRole(), juce::AccessibilityRole::comboBox);
    EXPECT_EQ (box.getTitle(), "English");
    EXPECT_EQ (box.getDescription(), "Language Selections");

    auto& ok = handlerOf (controller->getOkButton());
    EXPECT_EQ (ok.getRole(), juce::AccessibilityRole::button);
    EXPECT_EQ (ok.getTitle(), "OK");
    EXPECT_EQ (handlerOf (controller->getCancelButton()).getTitle(), "Cancel");
    EXPECT_TRUE (ok.getActions().contains (juce::AccessibilityActionType::press));

    // In the language chosen.
    controller->getLanguageBox().setSelectedId (2 + 1, juce::sendNotificationSync);
    EXPECT_EQ (handlerOf (controller->getLanguageBox()).getTitle(), "Deutsch");
    EXPECT_EQ (handlerOf (controller->getLanguageBox()).getDescription(), text (8));
    EXPECT_EQ (handlerOf (controller->getCancelButton()).getTitle(), text (6));
    EXPECT_NE (text (8), "Language Selections");

    clickOk();
    EXPECT_EQ (handlerOf (controller->getOkButton()).getTitle(), text (5)); // Start
    clickOk();
    ASSERT_TRUE (pumpUntil ([this] { return controller->getState() == UpdateState::Updating; }));
    auto& bar = handlerOf (controller->getProgressBar());
    EXPECT_EQ (bar.getRole(), juce::AccessibilityRole::progressBar);
    EXPECT_EQ (bar.getTitle(), text (15).replace ("%s", "KLV-R4"));
    ASSERT_NE (bar.getValueInterface(), nullptr);
    ASSERT_TRUE (pumpUntil ([this] { return controller->isFinalScreen(); }, 30000));
}
