#include "app/Application.h"
#include "platform/DescriptorLimit.h"
#include "platform/Fonts.h"
#include "platform/ThreadStart.h"
#include "resources/TxtLoader.h"

#include <cstdio>

// The demo executable is built from this file with KLV_DEMO=1.
#ifndef KLV_DEMO
# define KLV_DEMO 0
#endif

// The files the program may have to open besides those it holds at start:
// the display, its own sockets and lock, fonts, the update file and two
// nodes per controller take about 20 at the most.
constexpr int filesNeeded = 32;

// The process entry: one Application handed to JUCE's application entry,
// whose result is the process's exit code.
static juce::JUCEApplicationBase* createApplication()
{
    return new Application (KLV_DEMO != 0);
}

// main (argc, argv), or WinMain on Windows, where JUCE reads the command line
// from the system.
JUCE_MAIN_FUNCTION
{
    // First: JUCE sets up a standalone application's handlers (Ctrl+C asks
    // the application to quit) only when it knows there is one.
    juce::JUCEApplicationBase::createInstance = &createApplication;
    // Before anything opens a file.
    platform::raiseDescriptorLimit();

    const char* const name = KLV_DEMO ? Application::demoApplicationName : Application::applicationName;

    // A process the system refuses every new thread (its task limit reached)
    // could show a window but never repaint it or reach a controller: it
    // says so and ends instead. A refusal later is met where it happens.
    if (!platform::canStartThread())
    {
        std::fprintf (stderr, "%s: cannot start: %s\n", name, platform::threadRefused);
        return 1;
    }

    // JUCE's fonts end the process when a font file cannot be opened: a
    // process that may open too few files says so instead.
    if (!platform::canOpenFiles (filesNeeded))
    {
        std::fprintf (stderr,
                      "%s: cannot start: the limit on open files (ulimit -n) leaves it fewer than %d\n", name,
                      filesNeeded);
        return 1;
    }

    // Only the fonts of the first screen's language are read before it
    // shows. Before JUCE starts: the lookup sets the environment that JUCE
    // reads its font folders from, which is safe only while no other thread
    // runs.
    {
        auto* texts = TxtLoader::getInstance();
        platform::readFirstFaces (texts->getCurrentFontName(), texts->getCurrentLanguage());
    }

    // Held for the whole run, so JUCE opens the display once: the
    // application entry below shares it.
    const juce::ScopedJuceInitialiser_GUI gui;

    // Without a display JUCE cannot make a window at all; say why instead of
    // failing in the first window call, and before the single-instance lock
    // is taken by a process that could never show anything.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        std::fprintf (stderr,
                      "%s: cannot open a display: this program needs a graphical desktop "
                      "(on Linux, check that DISPLAY names a running X server)\n",
                      name);
        return 1;
    }

    return juce::JUCEApplicationBase::main (JUCE_MAIN_FUNCTION_ARGS);
}
