#include "app/Application.h"

// The process entry: one Application handed to JUCE's application entry,
// whose result is the process's exit code.
static juce::JUCEApplicationBase* createApplication()
{
    return new Application();
}

// main (argc, argv), or WinMain on Windows, where JUCE reads the command line
// from the system.
JUCE_MAIN_FUNCTION
{
    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main (JUCE_MAIN_FUNCTION_ARGS);
}
