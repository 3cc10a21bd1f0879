#include "app/MainWindow.h"

#include "controller/MainComponent.h"

#include <KLVData.h>

MainWindow::MainWindow (bool demo, const juce::File& updateFile)
    : juce::ResizableWindow ("KLVUpdateProgram", true)
{
    MainComponent::Settings settings;
    settings.demo = demo;
    settings.updateFile = updateFile;
    mainComponent = new MainComponent (settings);

    // The window owns its content and takes its size plus the frame.
    setContentOwned (mainComponent, true);

    // Keys pressed while no control has the focus reach the window itself.
    addKeyListener (&mainComponent->getKeyboardControl());

    // The controller is laid out in the whole client area once the native
    // title bar replaces JUCE's frame. JUCE 7 draws a 1-pixel frame where the
    // program's layout expects 3, so the window asks for the 3-pixel size
    // itself: 406 x 156 for the controller's 400 x 150.
    centreWithSize (mainComponent->getWidth() + 2 * designFrameWidth,
                    mainComponent->getHeight() + 2 * designFrameWidth);
    setAlwaysOnTop (true);
    setVisible (true);

    // Re-created with the native title bar: the former frame becomes client
    // area, so the controller ends up laid out at 406 x 156.
    setUsingNativeTitleBar (true);

    // Centred once more, frame included, when the window manager has framed
    // it: centreWithSize above could only centre the client area.
    centring = std::make_unique<WindowCentring> (*this);
}

bool MainWindow::isUpdateRunning() const
{
    return mainComponent != nullptr && mainComponent->isUpdateRunning();
}

void MainWindow::openUpdateFile (const juce::File& file)
{
    if (mainComponent != nullptr)
        mainComponent->openUpdateFile (file);
}

MainWindow::~MainWindow()
{
    removeKeyListener (&mainComponent->getKeyboardControl());
    // The ResizableWindow base deletes the content, the update controller.
    clearContentComponent();
}

void MainWindow::addToDesktop (int windowStyleFlags, void* nativeWindowToAttachTo)
{
    juce::ResizableWindow::addToDesktop (windowStyleFlags, nativeWindowToAttachTo);

    // Every native window it gets (the native title bar makes a new one)
    // carries the program's icon, for the window manager and the task bar.
    if (auto* peer = getPeer())
        peer->setIcon (
            juce::ImageCache::getFromMemory (KLVData::klvr4updater64_png, KLVData::klvr4updater64_pngSize));
}
