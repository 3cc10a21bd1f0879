#include "app/Application.h"

#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "platform/Foreground.h"
#include "platform/InterruptSignal.h"
#include "platform/SingleInstance.h"

#if JUCE_WINDOWS
# include "platform/win32/WineRepaint.h"
#endif

#include <cstdio>

Application::Application (bool isDemo) : demo (isDemo) {}

Application::~Application() = default;

void Application::initialise (const juce::String& commandLine)
{
    // Later starts are heard on a thread of the platform layer; the window is
    // raised on the message thread.
    singleInstance = std::make_unique<platform::SingleInstance> (
        getApplicationName(),
        [] (const juce::String& otherCommandLine)
        {
            juce::MessageManager::callAsync (
                [otherCommandLine]
                {
                    if (auto* app = juce::JUCEApplicationBase::getInstance())
                        app->anotherInstanceStarted (otherCommandLine);
                });
        });

    // The update file named on the command line, resolved here: a later
    // start hands it to the running instance, whose working folder may be
    // another one.
    const auto arguments = getCommandLineParameterArray();
    const auto updateFile =
        CommandLine::updateFileArgument (arguments, juce::File::getCurrentWorkingDirectory());
    if (arguments.size() > 1)
        std::fprintf (stderr, "%s: takes one update file; only the first argument is read\n",
                      getApplicationName().toRawUTF8());

    // The arguments are read one by one above (JUCE's joined string loses
    // where a path with spaces begins and ends); a later start hands over
    // the file it resolved, not its command line.
    juce::ignoreUnused (commandLine);
    if (singleInstance->claim (CommandLine::handOver (updateFile)) ==
        platform::SingleInstance::Start::another)
    {
        // The user's running instance has this start's command line: end
        // with exit code 0 and no window.
        quit();
        return;
    }

    mainWindow = std::make_unique<MainWindow> (demo, updateFile);

    // The window's first timers have asked JUCE to start its timer thread,
    // which JUCE tries once, from the message loop: a system that refuses it
    // that one thread would leave the window never repainted. Once more,
    // after that try (JUCE starts it again only when it is not running).
    juce::MessageManager::callAsync ([] { juce::Timer::callPendingTimersSynchronously(); });

    // Ctrl+C in the terminal is a request to quit like any other from the
    // system, not an end at once.
    interruptSignal = std::make_unique<platform::InterruptSignal> ([this] { systemRequestedQuit(); });

#if JUCE_WINDOWS
    platform::flushRepaintsUnderWine();
#endif
}

void Application::shutdown()
{
    interruptSignal = nullptr;
    // Nothing waits here for a client of the instance socket.
    singleInstance = nullptr;
    mainWindow = nullptr;
}

void Application::systemRequestedQuit()
{
    // Refused as the window refuses closing: a controller left in the middle
    // of an update may not start again. The final screen's button ends the
    // program once the update is done.
    if (mainWindow != nullptr && mainWindow->isUpdateRunning())
    {
        std::fprintf (stderr,
                      "%s: the firmware update is running and must not be interrupted; the program can be "
                      "closed with its button when the update is done\n",
                      getApplicationName().toRawUTF8());
        return;
    }
    quit();
}

const juce::String Application::getApplicationName()
{
    return demo ? demoApplicationName : applicationName;
}

const juce::String Application::getApplicationVersion()
{
    return applicationVersion;
}

bool Application::moreThanOneInstanceAllowed()
{
    AllowSetForegroundWindow (ASFW_ANY);

    // Asked in a starting process just before JUCE hands its command line
    // to a running instance: an update file named by a relative path goes
    // first by its whole path, from this start's working folder.
    if (const auto arguments = getCommandLineParameterArray(); CommandLine::namesRelativePath (arguments))
        platform::SingleInstance::tellRunningInstance (
            getApplicationName(), CommandLine::handOver (CommandLine::updateFileArgument (
                                      arguments, juce::File::getCurrentWorkingDirectory())));

    // Where the platform layer keeps the single-instance rule itself (per
    // user), JUCE's lock, shared by all users, must not be taken at all.
    return !platform::SingleInstance::frameworkLockIsTheRule();
}

void Application::anotherInstanceStarted (const juce::String& commandLine)
{
    // A later start with an update file (one opened with the program, or
    // dropped on its icon): read it while no update has started.
    if (const auto file = CommandLine::updateFileHandedOver (commandLine);
        file != juce::File() && mainWindow != nullptr)
        mainWindow->openUpdateFile (file);

    if (mainWindow != nullptr && mainWindow->isVisible())
        mainWindow->toFront (true);
}
