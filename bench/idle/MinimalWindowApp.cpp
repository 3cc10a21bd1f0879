// The floor of the idle benchmark: the least a JUCE program with one window
// does, built against the same JUCE as the updater. One plain component of
// the updater's size in a window with the native title bar, centred, shown
// until the process is ended. With --text it also draws one line of text,
// which makes JUCE load its fonts as any program that shows text does.

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class PlainComponent : public juce::Component
{
public:
    explicit PlainComponent (bool withText) : text (withText) { setSize (406, 156); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::lightgrey);
        if (text)
            g.drawText ("Updater Program", getLocalBounds(), juce::Justification::centred);
    }

private:
    const bool text;
};

class MinimalWindowApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "MinimalWindowApp"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override
    {
        window = std::make_unique<juce::ResizableWindow> ("MinimalWindowApp", true);
        window->setContentOwned (new PlainComponent (commandLine.contains ("--text")), true);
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
