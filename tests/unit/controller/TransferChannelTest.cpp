// The window program's side of the transfer: the rules of the hand-off of
// answers through its own way of receiving them (HidCtrl on the message
// thread), and what only it has.

#include "controller/TransferChannel.h"
#include "device/HidCtrl.h"
#include "support/MessagePump.h"
#include "unit/transfer/AnswerHandOffSuite.h"

#include <atomic>
#include <optional>
#include <thread>

using klvsim::SimControl;

namespace
{
struct NoWake : juce::AsyncUpdater
{
    void handleAsyncUpdate() override {}
};

// The update controller while Updating shows: every notification goes to
// the channel, as MainComponent passes it on.
struct UpdatingController : HidHandler
{
    HidCtrl& link;
    TransferChannel& channel;

    UpdatingController (HidCtrl& l, TransferChannel& c) : link (l), channel (c) {}
    void deviceRemoved() override { channel.wakeWithoutAnswer(); }
    void deviceArrived() override { channel.wakeWithoutAnswer(); }
    void inputReportReceived() override
    {
        channel.answerArrived (link.getLastReport(), link.getLastReportLength(), true);
    }
};

// The test's thread is the message thread: it runs the loop while the call
// runs on a worker thread of its own.
template <typename Call>
auto onWorker (Call call)
{
    std::optional<decltype (call())> result;
    std::atomic<bool> done{false};
    std::thread worker (
        [&]
        {
            result = call();
            done = true;
        });
    pumpUntil ([&] { return done.load(); }, 60000);
    worker.join();
    return *result;
}

class WindowProgram
{
public:
    bool open()
    {
        SimControl::reset();
        channel = std::make_unique<TransferChannel> (link, wake);
        updating = std::make_unique<UpdatingController> (link, *channel);
        if (!link.open (updating.get(), 1) || link.getConnectionState() != HidCtrl::connected)
            return false;
        channel->prepare();
        return true;
    }

    void close()
    {
        link.close();
        pumpPending();
        updating = nullptr;
        channel = nullptr;
    }

    int controller() const { return SimControl::attachedDevices().front(); }

    void write (const TransferProtocol::Report& report)
    {
        onWorker ([&] { return channel->writeReport (report); });
    }

    TransferLink::Wait wait (int timeoutMs, TransferLink::Answer& answer)
    {
        return onWorker ([&] { return channel->waitForAnswer (timeoutMs, answer); });
    }

    TransferLink::Wait waitWhileStopped (TransferLink::Answer& answer)
    {
        juce::MessageManager::callAsync ([this] { channel->stop(); });
        return wait (-1, answer);
    }

    bool pause (int milliseconds)
    {
        return onWorker ([&] { return channel->pause (milliseconds); });
    }

    void stop() { channel->stop(); }

    void settle()
    {
        SimControl::waitUntilIdle();
        pumpPending();
    }

    // The bridge's messages wait in the message queue.
    void letBusSend() { SimControl::waitUntilIdle(); }

    TransferChannel& transferChannel() { return *channel; }

private:
    HidCtrl link;
    NoWake wake;
    std::unique_ptr<TransferChannel> channel;
    std::unique_ptr<UpdatingController> updating;
};
} // namespace

namespace handofftest
{
INSTANTIATE_TYPED_TEST_SUITE_P (TransferChannel, AnswerHandOffRules, WindowProgram);
} // namespace handofftest

TEST (TransferChannel, QuittingReleasesAWorkerWaitingForItsScreen)
{
    WindowProgram program;
    ASSERT_TRUE (program.open());
    auto& channel = program.transferChannel();

    std::atomic<bool> applied{false};
    std::thread worker (
        [&]
        {
            channel.requestState (UpdateState::Updating);
            applied = channel.waitForRequestApplied();
        });
    std::optional<UpdateState> shown;
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            channel.applyPendingState ([&] (UpdateState s) { shown = s; });
            return shown.has_value();
        }));
    worker.join();
    EXPECT_EQ (shown, UpdateState::Updating);
    EXPECT_TRUE (applied.load());

    std::thread waiting (
        [&]
        {
            channel.requestState (UpdateState::Complete);
            applied = channel.waitForRequestApplied();
        });
    channel.stop();
    waiting.join();
    EXPECT_FALSE (applied.load()) << "quitting: the worker must not go on";
    program.close();
}

// The bar reads the controller's percentage p as p / 100; the message thread
// is woken only when it changes, which is far less often than a report goes out.
TEST (TransferChannel, ProgressFollowsThePercentageAndWakesOnlyOnAChange)
{
    struct CountingWake : juce::AsyncUpdater
    {
        int handled = 0;
        void handleAsyncUpdate() override { ++handled; }
    } wake;
    HidCtrl device; // never opened
    TransferChannel channel (device, wake);

    const struct
    {
        int percent;
        int wakes; // in all, after this event
    } events[] = {{40, 1}, {40, 1}, {40, 1}, {55, 2}, {100, 3}};
    for (const auto& e : events)
    {
        SCOPED_TRACE (e.percent);
        TransferEvent event;
        event.percent = e.percent;
        channel.transferEvent (event);
        ASSERT_TRUE (pumpPending());
        EXPECT_EQ (wake.handled, e.wakes);
        EXPECT_DOUBLE_EQ (channel.progress(), e.percent / 100.0);
    }
}
