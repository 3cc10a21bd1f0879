#pragma once

#include "app/WindowCentring.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

// The program's one top-level window: native title bar, always on top, no
// frame buttons, not resizable. Its only content is the update controller.
class MainWindow : public juce::ResizableWindow
{
public:
    // The demo's window says in its title that it is the demo.
    // updateFile: the one named on the command line, or none for the
    // default beside the executable.
    explicit MainWindow (bool demo = false, const juce::File& updateFile = {});
    ~MainWindow() override;

    void addToDesktop (int windowStyleFlags, void* nativeWindowToAttachTo = nullptr) override;

    // An update runs: the program must not end now.
    bool isUpdateRunning() const;

    // An update file handed over by a later start.
    void openUpdateFile (const juce::File&);

    // The frame width the controller's layout is designed around.
    static constexpr int designFrameWidth = 3;

private:
    MainComponent* mainComponent = nullptr; // owned by the window as its content
    std::unique_ptr<WindowCentring> centring;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
