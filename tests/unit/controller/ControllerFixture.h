#pragma once

// A real update controller over the simulated controller, with its update
// file in a folder of the test's own, and the message loop pumped by the test.

#include "controller/MainComponent.h"
#include "look/AlineButton.h"
#include "resources/TxtLoader.h"
#include "support/MessagePump.h"
#include "support/TestUpdateFiles.h"
#include "tools/simulator/SimControl.h"

#include <gtest/gtest.h>

#include <functional>

namespace controllertest
{
using ::pumpUntil;

inline void pumpFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Text as shown, without the line breaks and spaces that fitting chooses.
inline juce::String squeezed (const juce::String& s)
{
    return s.removeCharacters (" \n\r\t\xc2\xa0");
}

inline std::vector<uint8_t> pattern (size_t n, uint8_t seed)
{
    std::vector<uint8_t> v (n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t (seed + i * 13 + (i >> 8));
    return v;
}

// The default file: version 1.02, three marked sections and an unmarked one.
inline testfiles::Recipe defaultFile()
{
    testfiles::Recipe recipe;
    recipe.version = "102";
    recipe.sections[0] = {pattern (1000, 1), 'Y'};
    recipe.sections[1] = {pattern (300, 2), 'N'};
    recipe.sections[2] = {pattern (62, 3), 'Y'};
    recipe.sections[5] = {pattern (2000, 4), 'Y'};
    return recipe;
}

class ControllerTest : public ::testing::Test
{
protected:
    juce::TemporaryFile folder;
    std::unique_ptr<juce::Component> window; // stands in for the main window
    std::unique_ptr<MainComponent> controller;
    // What the bridge would say of an attached controller it cannot open.
    ControllerAccess controllerAccess = ControllerAccess::unknown;
    bool demo = false; // the demo program's controller
    // An update file named on the command line; none: the folder's default.
    juce::File updateFile;

    void SetUp() override
    {
        setenv ("LC_ALL", "en_US.UTF-8", 1);
        klvsim::SimControl::reset();
        ASSERT_TRUE (folder.getFile().createDirectory());
    }

    void TearDown() override
    {
        destroy();
        folder.getFile().deleteRecursively();
    }

    void writeFile (const testfiles::Recipe& recipe)
    {
        writeFileAt (folder.getFile().getChildFile ("KLV-R4_UP.upd"), recipe);
    }

    static void writeFileAt (const juce::File& file, const testfiles::Recipe& recipe)
    {
        const auto bytes = testfiles::build (recipe);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    }

    void create (TransferProtocol::TimeLimits limits = shortLimits())
    {
        MainComponent::Settings settings;
        settings.updateFolder = folder.getFile();
        settings.updateFile = updateFile;
        settings.timeLimits = limits;
        settings.quitApplication = false;
        settings.controllerAccess = [this] { return controllerAccess; };
        settings.demo = demo;

        window = std::make_unique<juce::Component> ("KLVUpdateProgram");
        controller = std::make_unique<MainComponent> (settings);
        window->addAndMakeVisible (*controller);
        window->setSize (406, 156);
        controller->setBounds (0, 0, 406, 156);
    }

    void destroy()
    {
        controller = nullptr;
        window = nullptr;
        pumpFor (5);
    }

    static TransferProtocol::TimeLimits shortLimits()
    {
        TransferProtocol::TimeLimits limits;
        limits.updateStartAnswer = 300;
        limits.sectionStartAnswer = 300;
        limits.sectionDataAnswer = 300;
        limits.updateFinishAnswer = 300;
        limits.pauseAfterFinishPoll = 5;
        return limits;
    }

    void clickOk() { controller->getOkButton().onClick(); }

    juce::String screenText() const { return squeezed (controller->getScreenText()); }

    static juce::String text (int entry) { return TxtLoader::getInstance()->getText (entry); }

    // Settles the message loop and the simulated bus.
    void settle (int ms = 50)
    {
        klvsim::SimControl::waitUntilIdle();
        pumpFor (ms);
    }

    void startAndFinish()
    {
        clickOk();
        ASSERT_EQ (controller->getState(), UpdateState::Ready);
        clickOk();
        ASSERT_TRUE (pumpUntil ([this] { return controller->isFinalScreen(); }, 30000));
    }
};
} // namespace controllertest
