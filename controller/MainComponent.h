#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The update controller (being built up): owns the program's state and draws
// every screen.
class MainComponent : public juce::Component
{
public:
    MainComponent();
    ~MainComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buildScreen();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
