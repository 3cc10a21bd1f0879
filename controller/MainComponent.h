#pragma once

#include "controller/UpdateState.h"
#include "controller/transfer/FirmwareTransfer.h"
#include "controller/updatefile/SectionRecord.h"
#include "device/HidHandler.h"
#include "platform/ExecutableFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class AlineButton;
class HidCtrl;
class LangLookAndFeel;
class ProgressLookAndFeel;

// The update controller: the one component in the main window and the owner
// of the program's state. It shows one screen at a time, reacts to its
// buttons, the language list and the device link's notifications, and hosts
// the transfer worker (its own Thread, whose run is the firmware transfer).
//
// Threads: everything runs on the message thread except run(). The worker
// and the message thread share only the pending state (under `lock`), the
// answer buffer (handed over by `answerEvent`, its bytes guarded by
// `answerLock`), the progress value and the controller firmware version
// (atomics), and the section table (the worker's alone during a transfer).
class MainComponent : public juce::Component,
                      public juce::AsyncUpdater,
                      public juce::Thread,
                      public HidHandler,
                      public juce::ComboBox::Listener,
                      public juce::Button::Listener,
                      private TransferLink
{
public:
    // Where the update file is looked for and how long the transfer waits;
    // tests change them, the program uses the defaults.
    struct Settings
    {
        juce::File updateFolder = platform::executableFolder(); // not argv[0], not the working directory
        TransferProtocol::TimeLimits timeLimits{};
        bool quitApplication = true; // false in tests: quitProgram only stops the worker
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

    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;

    void buildScreen();
    void setState (UpdateState);
    void quitProgram();

    // Read access for the screens' owner and for tests.
    int getState() const noexcept { return state; }
    int getModelIndex() const noexcept { return modelIndex; }
    int getFileVersion() const noexcept { return fileVersion; }
    int getControllerFirmwareVersion() const noexcept { return controllerFirmwareVersionValue; }
    juce::GlyphArrangement& getTextLayout() noexcept { return textLayout; }
    juce::String getScreenText();
    bool isFinalScreen() const noexcept;

    juce::ComboBox& getLanguageBox() noexcept { return *languageBox; }
    juce::ProgressBar& getProgressBar() noexcept { return *progressBar; }
    AlineButton& getOkButton() noexcept { return *okButton; }
    AlineButton& getCancelButton() noexcept { return *cancelButton; }
    HidCtrl& getDeviceLink() noexcept { return *deviceLink; }
    double getDisplayedProgress() const noexcept { return displayedProgress; }

private:
    void addTextBlocks();
    juce::String textWithArgument (int entry, int argumentKind) const;
    bool isFinal (int state) const noexcept;
    void wakeWorkerWithoutAnswer();
    void stopWorker();
    void requestPendingState (UpdateState);

    // The worker's screen requests, applied on the message thread.
    void requestState (UpdateState);
    bool waitForRequestApplied();

    // TransferLink: called on the worker.
    void writeReport (const TransferProtocol::Report&) override;
    Wait waitForAnswer (int timeoutMs, Answer&) override;
    void setProgress (double fraction) override;
    bool pause (int milliseconds) override;
    int controllerFirmwareVersion() override;

    const Settings settings;

    juce::GlyphArrangement textLayout;
    std::unique_ptr<LangLookAndFeel> languageLook;
    std::unique_ptr<juce::ComboBox> languageBox;
    std::unique_ptr<ProgressLookAndFeel> progressLook;

    // The worker writes progressValue; the message thread copies it into the
    // value the progress bar is bound to.
    std::atomic<double> progressValue{0.0};
    double displayedProgress = 0.0;
    std::unique_ptr<juce::ProgressBar> progressBar;

    std::unique_ptr<AlineButton> okButton;
    std::unique_ptr<AlineButton> cancelButton;

    juce::CriticalSection lock; // guards pendingState
    juce::WaitableEvent answerEvent;
    juce::WaitableEvent requestApplied; // a worker's state request is on screen

    int fileVersion = -1;
    int modelIndex = 0;
    int totalDataSize = 0;
    SectionTable sectionTable{};
    std::atomic<int> controllerFirmwareVersionValue{-1};
    int state = SelectLanguage;
    int pendingState = noPendingState;
    bool workerWaitsForRequest = false; // under lock
    std::atomic<bool> quitting{false};

    std::unique_ptr<HidCtrl> deviceLink;

    juce::SpinLock answerLock; // guards answerBuffer's bytes
    uint8_t answerBuffer[256]{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
