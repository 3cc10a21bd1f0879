#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainWindow;

namespace platform
{
class InterruptSignal;
class SingleInstance;
} // namespace platform

// The application object JUCE drives: a single instance, one main window.
// Everything here runs on the message thread.
class Application : public juce::JUCEApplication
{
public:
    // The demo (the simulated controller) is an application of its own: its
    // own single-instance lock and window class, so it and the program for
    // real controllers never hand over to each other.
    explicit Application (bool isDemo = false);
    ~Application() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;

    static constexpr const char* applicationName = "KLVUpdateProgram";
    static constexpr const char* demoApplicationName = "KLVUpdateProgramDemo";
    static constexpr const char* applicationVersion = KLV_VERSION;

private:
    const bool demo;
    std::unique_ptr<platform::SingleInstance> singleInstance;
    std::unique_ptr<platform::InterruptSignal> interruptSignal;
    std::unique_ptr<MainWindow> mainWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Application)
};
