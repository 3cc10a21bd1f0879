#pragma once

#include "controller/ScreenLayout.h"
#include "controller/TransferChannel.h"
#include "controller/UpdateState.h"
#include "controller/transfer/FirmwareTransfer.h"
#include "controller/updatefile/CheckedUpdateFile.h"
#include "device/ControllerAccess.h"
#include "device/HidHandler.h"
#include "platform/ExecutableFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

class AlineButton;
class HidCtrl;
class KeyboardControl;
class PeriodicCheck;
class LangLookAndFeel;
class ProgressLookAndFeel;

// The update controller: the one component in the main window and the owner
// of the program's state. It shows one screen at a time, reacts to its
// buttons, the language list and the device link's notifications, and is
// the transfer worker (its own Thread, whose run is the firmware transfer).
//
// Threads: everything runs on the message thread except run(). The worker
// and the message thread meet only in the transfer channel (answers, which
// it hands on through its AnswerHandOff, progress, screen requests) and the
// checked update file, which the worker copies as its transfer begins and
// which is not replaced while it runs.
class MainComponent : public juce::Component,
                      public juce::AsyncUpdater,
                      public juce::Thread,
                      public HidHandler
{
public:
    // Where the update file is looked for and how long the transfer waits;
    // tests change them, the program uses the defaults.
    struct Settings
    {
        juce::File updateFolder = platform::executableFolder(); // not argv[0], not the working directory
        // An update file named on the command line, in the update folder's
        // place; none: the default file in the update folder.
        juce::File updateFile;
        TransferProtocol::TimeLimits timeLimits{};
        bool quitApplication = true; // false in tests: quitProgram only stops the worker
        bool demo = false;           // the demo says so after the window title, in the screen's language
        // Why an attached controller cannot be used, asked while the
        // not-connected screen shows.
        std::function<ControllerAccess()> controllerAccess = blockedControllerAccess;
    };

    MainComponent();
    explicit MainComponent (Settings);
    ~MainComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void handleAsyncUpdate() override;
    void run() override;

    void deviceRemoved() override;
    void deviceArrived() override;
    void inputReportReceived() override;

    void buildScreen();
    void setState (UpdateState);
    void quitProgram();

    // Read access for the screens' owner and for tests.
    UpdateState getState() const noexcept { return state; }
    int getModelIndex() const noexcept { return modelIndex; }
    int getControllerFirmwareVersion() const noexcept { return channel->getControllerFirmwareVersion(); }
    juce::GlyphArrangement& getTextLayout() noexcept { return textLayout; }
    juce::String getScreenText();
    bool isFinalScreen() const noexcept;
    // The transfer worker runs: the controller may be mid-update.
    bool isUpdateRunning() const { return isThreadRunning(); }

    juce::ComboBox& getLanguageBox() noexcept { return *languageBox; }
    juce::ProgressBar& getProgressBar() noexcept { return *progressBar; }
    AlineButton& getOkButton() noexcept { return *okButton; }
    AlineButton& getCancelButton() noexcept { return *cancelButton; }
    // The window listens with it too, for keys pressed while no control has the focus.
    juce::KeyListener& getKeyboardControl() noexcept;
    double getDisplayedProgress() const noexcept { return displayedProgress; }

    // An update file handed over by a later start. Read while no update has
    // started (the language screen, not connected, Ready, or the update-file
    // error, which it replaces when the file is usable); ignored, returning
    // false, while an update runs or once it has ended.
    bool openUpdateFile (const juce::File&);

private:
    void addTextBlocks();
    juce::String textWithArgument (TextEntry, ScreenLayout::Argument) const;
    bool isFinal (UpdateState) const noexcept;
    ScreenLayout::Screen currentScreen() const noexcept;
    void okClicked();
    void languageChosen();
    void stopWorker();
    void checkControllerAccess();
    // The line a screen adds below its text: why and what to do; often empty.
    juce::String hintFor (ScreenLayout::Screen) const;
    // Reads and checks file, and takes it with the model index it gives.
    void readUpdateFileAt (const juce::File&);
    // The update-file error's line, with the file's path whole (for
    // standard error) or shortened to fit the screen.
    juce::String fileErrorHint (bool wholePath) const;
    void reportFileError() const;

    const Settings settings;

    juce::GlyphArrangement textLayout;
    std::unique_ptr<LangLookAndFeel> languageLook;
    std::unique_ptr<juce::ComboBox> languageBox;
    std::unique_ptr<ProgressLookAndFeel> progressLook;

    // The value the progress bar is bound to: the worker's progress, copied
    // on the message thread.
    double displayedProgress = 0.0;
    std::unique_ptr<juce::ProgressBar> progressBar;

    std::unique_ptr<AlineButton> okButton;
    std::unique_ptr<AlineButton> cancelButton;
    std::unique_ptr<KeyboardControl> keyboard;

    ControllerAccess access = ControllerAccess::unknown;
    std::unique_ptr<PeriodicCheck> accessCheck;
    // The controller refused the start of the update: set by the worker
    // before it asks for the Failed screen.
    std::atomic<bool> startRefused{false};
    // JUCE on Linux drops a window's paint buffer after 3 s without a paint,
    // and its next paint sends the window's place again: the window manager
    // answers with a ConfigureNotify, on which JUCE closes every open menu
    // (it takes it for a drag of the title bar). The language list would
    // then close as it opens: while it can be opened, a one-pixel repaint
    // each second keeps the buffer.
    std::unique_ptr<PeriodicCheck> paintKeeper;

    // The device bridge's file when it is missing or damaged: nothing can be
    // updated, and every screen after the language's names it.
    const juce::String missingBridge;

    // The file the update is read from, and what its check found.
    CheckedUpdateFile updateFile;
    int modelIndex = 0;
    UpdateState state = UpdateState::SelectLanguage;

    std::unique_ptr<HidCtrl> deviceLink;
    std::unique_ptr<TransferChannel> channel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
