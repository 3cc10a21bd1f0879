#pragma once

#include <juce_core/juce_core.h>

#include "platform/hidbridge/BridgeMessages.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

// Where the bridge's three messages go in klvupd, through the window named to
// HID_SetCallback (BridgeWindow): an input report wakes the one worker that
// waits for its controller's answer; an arrival or a removal wakes whoever
// waits for the bus to change. Messages may come from any thread, the
// bridge's own or a worker's inside HID_Write.
class BridgeEvents
{
public:
    static constexpr int inputMessage = BridgeMessages::inputReady;
    static constexpr int arrivalMessage = BridgeMessages::deviceArrived;
    static constexpr int removalMessage = BridgeMessages::deviceGone;

    // One controller's mailbox; its worker waits on it.
    struct Mailbox
    {
        std::mutex lock;
        std::condition_variable changed;
        int pendingInputs = 0;
        bool removed = false;
        bool stopping = false;
    };

    BridgeEvents();
    ~BridgeEvents();

    static BridgeEvents* current() { return instance; }

    // The mailbox of device number; made on first use.
    std::shared_ptr<Mailbox> mailbox (int number);

    void post (unsigned message, std::uintptr_t deviceNumber);

    // Counts arrivals and removals; waitForBusChange blocks until it moves
    // past seen, the deadline passes or stop() is called. Gives the count.
    uint64_t busChanges();
    uint64_t waitForBusChange (uint64_t seen, std::chrono::steady_clock::time_point deadline);

    // Ends every wait at once, now and later.
    void stop();
    bool isStopping();

private:
    static BridgeEvents* instance;

    std::mutex lock;
    std::condition_variable busChanged;
    std::map<int, std::shared_ptr<Mailbox>> mailboxes;
    uint64_t changes = 0;
    bool stopping = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BridgeEvents)
};
