// The floor of the idle benchmark: the least a JUCE program with one window
// does, built against the same JUCE as the updater. One plain component of
// the updater's size in a window with the native title bar, centred, shown
// until the process is ended.

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class PlainComponent : public juce::Component
{
public:
    PlainComponent() { setSize (406, 156); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::lightgrey); }
};

class MinimalWindowApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "MinimalWindowApp"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        window = std::make_unique<juce::ResizableWindow> ("MinimalWindowApp", true);
        window->setContentOwned (new PlainComponent(), true);
        window->setUsingNativeTitleBar (true);
        window->centreWithSize (406, 156);
        window->setVisible (true);
    }

    void shutdown() override { window = nullptr; }

private:
    std::unique_ptr<juce::ResizableWindow> window;
};
} // namespace

START_JUCE_APPLICATION (MinimalWindowApp)
