#pragma once

#include "FlashView.h"
#include "controller/updatefile/UpdateFileChecker.h"

#include <juce_core/juce_core.h>

// One run of klvupd flash, from the file check to the final table: owns
// the bridge's event channel, the workers (one per controller) and the
// view. Runs on the main thread; Ctrl-C is taken on the stop thread.
class FlashSession
{
public:
    struct Options
    {
        juce::File file;
        bool json = false, yes = false, all = false;
        int device = 0; // 1-based; 0 when not given
        int waitSeconds = 0;
        bool stdinIsTerminal = false, stdoutIsTerminal = false;
    };

    explicit FlashSession (const Options&);
    ~FlashSession();

    int run(); // the exit status

private:
    int fail (int status, const std::string& text);
    bool checkFile();
    bool openBridge();
    std::vector<BridgeLibrary::Controller> waitForControllers();
    // Which controllers (1-based, as listed) to update, asked when need be.
    int choose (int count, std::vector<int>& chosen);
    bool ask (const std::string& question, std::string& answer);
    int transfer (const std::vector<BridgeLibrary::Controller>& found, const std::vector<int>& chosen);
    void stop();

    const Options options;
    UpdateFileCheck check;
    BridgeLibrary bridge;
    BridgeEvents events;
    SendGate gate;
    KnownControllers known;
    std::unique_ptr<FlashView> view;
    FlashView::Workers workers;
    bool bridgeStarted = false;
    std::atomic<bool> asking{false}, interrupted{false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlashSession)
};
