// The hand-off of answers from the message thread to the transfer worker:
// which input is the answer to the report written last.

#include "controller/TransferChannel.h"
#include "device/HidCtrl.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct NoWake : juce::AsyncUpdater
{
    void handleAsyncUpdate() override {}
};

// One event on either side, in the order they happen.
struct Step
{
    enum Kind
    {
        write,        // worker: writes the next report
        answer,       // message thread: an input report for the worker
        removal,      // message thread: the controller went (or came)
        expect,       // worker: its wait ends with this code and value
        expectNoneYet // worker: its wait runs out
    } kind;
    uint8_t code = 0, value = 0;
};

struct Case
{
    const char* name;
    std::vector<Step> steps;
};

const std::vector<Case> cases = {
    {"an answer after the write is the answer",
     {{Step::write}, {Step::answer, 0xF9, 40}, {Step::expect, 0xF9, 40}}},
    {"a removal with no answer ends the wait with code 0",
     {{Step::write}, {Step::removal}, {Step::expect, 0x00, 0}}},
    // A controller that restarts the moment it has answered 0xFC.
    {"a removal after an answer the worker has not taken keeps that answer",
     {{Step::write}, {Step::answer, 0xFC, 100}, {Step::removal}, {Step::expect, 0xFC, 100}}},
    {"that removal still ends the wait for the next report at once",
     {{Step::write},
      {Step::answer, 0xF7, 50},
      {Step::removal},
      {Step::expect, 0xF7, 50},
      {Step::write},
      {Step::expect, 0x00, 0}}},
    // A controller that sends each answer twice.
    {"a repeated answer is not the answer to the next report",
     {{Step::write},
      {Step::answer, 0xF8, 0},
      {Step::expect, 0xF8, 0},
      {Step::answer, 0xF8, 0},
      {Step::write},
      {Step::expectNoneYet},
      {Step::answer, 0xF9, 0},
      {Step::expect, 0xF9, 0}}},
    {"an answer that came after its wait ran out is not the next report's",
     {{Step::write},
      {Step::expectNoneYet},
      {Step::answer, 0xF9, 10},
      {Step::write},
      {Step::expectNoneYet},
      {Step::answer, 0xFE, 20},
      {Step::expect, 0xFE, 20}}},
    // A late copy of an earlier answer that comes right behind the answer,
    // before the worker has taken it: both reach the worker, in order, so
    // the copy never takes the answer's place.
    {"an answer and a late copy behind it are taken in turn",
     {{Step::write},
      {Step::answer, 0xFE, 30},
      {Step::answer, 0xF8, 0},
      {Step::expect, 0xFE, 30},
      {Step::expect, 0xF8, 0}}},
};
} // namespace

TEST (TransferChannel, TheAnswerIsWhatArrivedAfterTheReportWasWritten)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HidCtrl device; // never opened: writes go nowhere
        NoWake wake;
        TransferChannel channel (device, wake);
        channel.prepare();

        const TransferProtocol::Report report{};
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            SCOPED_TRACE ("step " + std::to_string (i + 1));
            const auto& step = c.steps[i];
            TransferLink::Answer got{0xEE, 0xEE};
            switch (step.kind)
            {
                case Step::write:
                    channel.writeReport (report);
                    break;
                case Step::answer:
                {
                    uint8_t input[64] = {step.code, step.value};
                    channel.answerArrived (input, 64, true);
                    break;
                }
                case Step::removal:
                    channel.wakeWithoutAnswer();
                    break;
                case Step::expect:
                    // Code 0 is the cleared answer of a device that came or went.
                    ASSERT_EQ (channel.waitForAnswer (1000, got), step.code == 0
                                                                      ? TransferLink::Wait::deviceGone
                                                                      : TransferLink::Wait::answered);
                    EXPECT_EQ (got.code, step.code);
                    EXPECT_EQ (got.value, step.value);
                    break;
                case Step::expectNoneYet:
                    EXPECT_EQ (channel.waitForAnswer (30, got), TransferLink::Wait::timedOut)
                        << "answered " << (int) got.code;
                    break;
            }
        }
    }
}

TEST (TransferChannel, QuittingEndsAWaitEvenWithAnAnswerUntaken)
{
    HidCtrl device;
    NoWake wake;
    TransferChannel channel (device, wake);
    channel.prepare();
    channel.writeReport (TransferProtocol::Report{});
    const uint8_t input[2] = {0xF9, 0};
    channel.answerArrived (input, 2, true);
    channel.stop();
    TransferLink::Answer got;
    EXPECT_EQ (channel.waitForAnswer (1000, got), TransferLink::Wait::stopping);
}
