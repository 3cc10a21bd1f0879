#pragma once

#include "controller/updatefile/UpdateFileChecker.h"
#include "tools/klvupd/BridgeWindow.h"
#include "tools/klvupd/FlashView.h"
#include "tools/klvupd/OutputChannel.h"
#include "tools/klvupd/WatchView.h"

#include <juce_core/juce_core.h>

// One run of klvupd flash, from the file check to the final table: owns
// the bridge's event channel, the workers (one per controller), the two
// output channels and the view. Runs on the main thread; the signals are
// taken on the stop thread (signalled).
class FlashSession
{
public:
    struct Options
    {
        juce::File file;
        bool json = false, yes = false, all = false;
        bool quiet =
            false; // -q: nothing on standard output unless a question needs it or an update did not complete
        bool allowOlder = false, allowReinstall = false;
        int device = 0;         // 1-based; 0 when not given
        std::string devicePath; // --device given a device node instead of a number
        int waitSeconds = 0;
        bool stdinIsTerminal = false, stdoutIsTerminal = false;
        bool watch = false;     // --watch: each controller as it is plugged in, until stopped
        std::string logPath;    // --log FILE with --watch; empty when not given
        std::string bridgePath; // the device bridge to load
        // Where what is meant for standard output and standard error goes.
        int outputDescriptor = 1, errorDescriptor = 2;
    };

    // A first Ctrl-C while firmware is written only warns; a second one
    // within this time stops.
    static constexpr int confirmSeconds = 5;
    // After a stop, how long the last words may wait for a reader that does not read.
    static constexpr int lastWordsSeconds = 2;

    explicit FlashSession (const Options&);
    ~FlashSession();

    int run(); // the exit status

private:
    int update();
    int fail (int status, const std::string& text);
    // The system refused a thread that klvupd needs (what: "for ...").
    int failRefused (const std::string& what);
    bool checkFile();
    int openBridge(); // the exit status when it could not be opened
    std::vector<BridgeLibrary::Controller> waitForControllers();
    // Which controllers (1-based, as listed) to update, asked when need be.
    int choose (const std::vector<BridgeLibrary::Controller>& found, std::vector<int>& chosen);
    // Takes out the controllers whose firmware is already the file's or newer.
    void leaveUpToDate (const std::vector<BridgeLibrary::Controller>& found, std::vector<int>& chosen);
    int confirm (const std::vector<int>& chosen);
    bool ask (const std::string& question, std::string& answer);
    int transfer (const std::vector<BridgeLibrary::Controller>& found, const std::vector<int>& chosen);
    // --watch: updates each controller plugged in until Ctrl-C.
    int watch();
    // The update file as it was when the watch began, read again: empty when it still is.
    std::string fileChanged();
    void finishOutput();
    void signalled (int signal);
    void stop();
    // A stop at a question: nothing was sent; ends the process.
    [[noreturn]] void leaveUnasked (int signal);

    const Options options;
    OutputChannel out, err;
    CheckedUpdateFile updateFile; // as it was checked when the run began
    BridgeLibrary bridge;
    BridgeEvents events;
    BridgeWindow window{events}; // closed after the destructor has stopped the bridge
    SendGate gate;
    KnownControllers known;
    std::unique_ptr<FlashView> view;
    std::unique_ptr<WatchView> watchView; // instead of view with --watch
    FlashView::Workers workers;
    bool bridgeStarted = false;
    std::atomic<bool> asking{false}, interrupted{false}, workersReady{false}, warnPending{false};
    std::atomic<bool> watchEnding{false}; // a first Ctrl-C ended a watch
    std::atomic<int> signalsSeen{0}, stopSignal{0};
    std::atomic<double> confirmUntil{0.0}; // seconds on the steady clock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlashSession)
};
