// klvupd's link to a controller: the rules of the hand-off of answers
// through klvupd's own way of receiving them (the bridge loaded at run time
// posts to BridgeEvents from its own threads, the worker reads HID_Input).

#include "tools/klvupd/ControllerLink.h"
#include "tools/klvupd/BridgeWindow.h"
#include "unit/transfer/AnswerHandOffSuite.h"

#include <thread>

using klvsim::SimControl;

namespace
{
// The simulated bridge this test is linked with, loaded again as klvupd
// loads its bridge: the same library, the same bus.
std::string simulatedBridge()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getSiblingFile ("libhidbridge_sim.so")
        .getFullPathName()
        .toStdString();
}

class Klvupd
{
public:
    bool open()
    {
        SimControl::reset();
        std::string why;
        if (!bridge.load (simulatedBridge(), why))
        {
            ADD_FAILURE() << why;
            return false;
        }
        events = std::make_unique<BridgeEvents>();
        window = std::make_unique<BridgeWindow> (*events);
        bridge.initialise (nullptr);
        bridge.setCallback (window->handle(), BridgeEvents::inputMessage, BridgeEvents::arrivalMessage,
                            BridgeEvents::removalMessage);
        started = bridge.start() != 0;
        const auto found = bridge.controllers();
        if (!started || found.size() != 1)
            return false;
        number = found.front().number;
        link = std::make_unique<ControllerLink> (bridge, *events, gate, number, found.front().version);
        return true;
    }

    void close()
    {
        if (events != nullptr)
            events->stop();
        link = nullptr;
        if (started)
        {
            bridge.setCallback (nullptr, 0, 0, 0);
            bridge.stop();
            bridge.finalise();
        }
        started = false;
        window = nullptr;
        events = nullptr;
    }

    int controller() const { return number; }

    void write (const TransferProtocol::Report& report) { link->writeReport (report); }
    TransferLink::Wait wait (int timeoutMs, TransferLink::Answer& answer)
    {
        return link->waitForAnswer (timeoutMs, answer);
    }
    bool pause (int milliseconds) { return link->pause (milliseconds); }

    TransferLink::Wait waitWhileStopped (TransferLink::Answer& answer)
    {
        TransferLink::Wait result = TransferLink::Wait::answered;
        std::thread worker ([&] { result = link->waitForAnswer (-1, answer); });
        events->stop(); // Ctrl-C
        worker.join();
        return result;
    }

    void stop() { events->stop(); }

    // The bridge's messages reach BridgeEvents on the thread that posts them.
    void settle() { SimControl::waitUntilIdle(); }
    void letBusSend() { SimControl::waitUntilIdle(); }

private:
    BridgeLibrary bridge;
    std::unique_ptr<BridgeEvents> events;
    std::unique_ptr<BridgeWindow> window;
    SendGate gate;
    std::unique_ptr<ControllerLink> link;
    bool started = false;
    int number = -1;
};
} // namespace

namespace handofftest
{
INSTANTIATE_TYPED_TEST_SUITE_P (KlvupdControllerLink, AnswerHandOffRules, Klvupd);
} // namespace handofftest
