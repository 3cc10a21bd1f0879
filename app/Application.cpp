#include "app/Application.h"

#include "app/MainWindow.h"
#include "platform/Foreground.h"
#include "platform/SingleInstance.h"

#if JUCE_WINDOWS
# include "platform/win32/WineRepaint.h"
#endif

Application::Application() = default;

Application::~Application() = default;

void Application::initialise (const juce::String&)
{
    // JUCE holds the single-instance lock by now, so this process is the one
    // that later starts must reach.
    platform::SingleInstance::listen (applicationName);
    mainWindow = std::make_unique<MainWindow>();

#if JUCE_WINDOWS
    platform::flushRepaintsUnderWine();
#endif
}

void Application::shutdown()
{
    platform::SingleInstance::stopListening();
    mainWindow = nullptr;
}

const juce::String Application::getApplicationName()
{
    return applicationName;
}

const juce::String Application::getApplicationVersion()
{
    return applicationVersion;
}

bool Application::moreThanOneInstanceAllowed()
{
    AllowSetForegroundWindow (ASFW_ANY);

    // Where the framework cannot tell a running instance about this start,
    // the platform layer does it before JUCE's lock refuses this process.
    platform::SingleInstance::notifyRunningInstance (applicationName, getCommandLineParameters());
    return false;
}

void Application::anotherInstanceStarted (const juce::String&)
{
    if (mainWindow != nullptr && mainWindow->isVisible())
        mainWindow->toFront (true);
}
