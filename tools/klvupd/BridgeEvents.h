#pragma once

#include <juce_core/juce_core.h>

#include "controller/transfer/AnswerHandOff.h"
#include "platform/hidbridge/BridgeMessages.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

// Where the bridge's three messages go in klvupd, through the window named to
// HID_SetCallback (BridgeWindow): an input report is announced to the
// controller's mailbox, the AnswerHandOff its ControllerLink waits on, and a
// removal tells it the device went; an arrival or a removal wakes whoever
// waits for the bus to change. Messages may come from any thread, the
// bridge's own or a worker's inside HID_Write, so nothing here calls the
// bridge: the worker reads the announced input itself.
class BridgeEvents
{
public:
    static constexpr int inputMessage = BridgeMessages::inputReady;
    static constexpr int arrivalMessage = BridgeMessages::deviceArrived;
    static constexpr int removalMessage = BridgeMessages::deviceGone;

    BridgeEvents();
    ~BridgeEvents();

    static BridgeEvents* current() { return instance; }

    // The mailbox of device number, its worker's hand-off of answers; made
    // on first use.
    std::shared_ptr<AnswerHandOff> mailbox (int number);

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
    std::map<int, std::shared_ptr<AnswerHandOff>> mailboxes;
    uint64_t changes = 0;
    bool stopping = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BridgeEvents)
};
