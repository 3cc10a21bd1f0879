#pragma once

// The rules of the hand-off of answers (AnswerHandOff), proven through each
// program's own way of receiving the simulated controller's input: the
// window program's TransferChannel over HidCtrl and a running message loop
// (tests/unit/controller/TransferChannelTest.cpp), klvupd's ControllerLink
// over BridgeEvents and the bridge loaded at run time
// (tests/unit/klvupd/ControllerLinkTest.cpp). The two cannot share one
// process (each exports its own PostMessageA), so each instantiates this
// suite with its front end:
//
//   bool open();   the bus reset to one KLV-R4, the front end receiving,
//                  a transfer begun
//   void close();
//   int controller() const;  the KLV-R4's device number
//   Worker side:   void write (const Report&);
//                  Wait wait (int timeoutMs, Answer&);
//                  Wait waitWhileStopped (Answer&)   waits with no limit
//                                                    while the program stops
//                  bool pause (int ms);
//   Receiving side:
//                  void stop();
//                  void settle();      what the bus sent has reached the
//                                      receiving side
//                  void letBusSend();  the bus has sent it; the receiving
//                                      side may not have taken it in yet

#include "controller/transfer/TransferLink.h"
#include "tools/simulator/SimControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace handofftest
{
using Answer = TransferLink::Answer;
using Wait = TransferLink::Wait;

// The simulated controller's answers to a transfer with no section marked:
// UpdateStart 0xF8 0, then UpdateFinish 0xF7 25, 0xF7 50, 0xF7 75, 0xFC 100
// with three busy polls.
inline TransferProtocol::Report start()
{
    return TransferProtocol::makeUpdateStart (102, 0, SectionTable{}).bytes;
}

inline TransferProtocol::Report finish()
{
    return TransferProtocol::makeUpdateFinish().bytes;
}

// One event on either side, in the order they happen.
struct Step
{
    enum Kind
    {
        writeStart,   // worker: writes UpdateStart
        writeFinish,  // worker: writes UpdateFinish
        inject,       // controller: sends an input report of its own
        unplug,       // controller: leaves the bus
        settle,       // all of it has reached the receiving side
        letBusSend,   // the bus has sent it, the receiving side may not have it yet
        expect,       // worker: its wait ends with this answer
        expectGone,   // worker: its wait ends without an answer: the device went
        expectNoneYet // worker: its wait runs out
    } kind;
    uint8_t code = 0, value = 0;
};

struct Case
{
    const char* name;
    std::vector<Step> steps;
    void (*setUp)() = [] {};
};

inline const std::vector<Case>& answerCases()
{
    using S = Step;
    static const std::vector<Case> cases = {
        {"the answer is what comes after the report",
         {{S::writeStart}, {S::expect, 0xF8, 0}, {S::writeFinish}, {S::expect, 0xF7, 25}}},
        // A controller that says something of its own before the report.
        {"input still on its way when the first report goes out is not its answer",
         {{S::inject, 0xF7, 99}, {S::letBusSend}, {S::writeStart}, {S::expect, 0xF8, 0}}},
        {"input taken in but not taken by the worker is not the next report's answer",
         {{S::writeStart},
          {S::expect, 0xF8, 0},
          {S::inject, 0xF7, 99},
          {S::settle},
          {S::writeFinish},
          {S::expect, 0xF7, 25}}},
        {"an answer that came after its wait ran out is not the next report's",
         {{S::writeStart},
          {S::expectNoneYet},
          {S::inject, 0xF8, 0},
          {S::letBusSend},
          {S::writeFinish},
          {S::expect, 0xF7, 25}},
         [] { klvsim::SimControl::setSilentAt (1); }},
        {"a repeated answer is not the answer to the next report",
         {{S::writeStart},
          {S::expect, 0xF8, 0},
          {S::settle},
          {S::writeFinish},
          {S::expect, 0xF7, 25},
          {S::settle},
          {S::writeFinish},
          {S::expect, 0xF7, 50}},
         [] { klvsim::SimControl::setRepeatAnswers (true); }},
        // The copy and the answer come in one batch, after the report.
        {"a late copy right ahead of the answer and the answer are taken in turn",
         {{S::writeStart},
          {S::expect, 0xF8, 0},
          {S::writeFinish},
          {S::settle},
          {S::expect, 0xF8, 0},
          {S::expect, 0xF7, 25}},
         [] { klvsim::SimControl::setRepeatWithNext (true); }},
        {"a controller that leaves instead of answering ends the wait without an answer",
         {{S::writeStart}, {S::expectGone}},
         [] { klvsim::SimControl::setUnplugAfter (1); }},
        // A controller that restarts the instant it says it is done.
        {"an answer that came right before the device went is still the answer, and then every wait ends",
         {{S::writeStart},
          {S::expect, 0xF8, 0},
          {S::writeFinish},
          {S::settle},
          {S::expect, 0xFC, 100},
          {S::expectGone},
          {S::expectGone}},
         []
         {
             klvsim::SimControl::setBusyPolls (0);
             klvsim::SimControl::setLeaveAfterDoneMs (0);
         }},
        {"every answer before a removal is taken first, in order",
         {{S::writeStart},
          {S::expect, 0xF8, 0},
          {S::writeFinish},
          {S::inject, 0xF7, 26},
          {S::unplug},
          {S::settle},
          {S::expect, 0xF7, 25},
          {S::expect, 0xF7, 26},
          {S::expectGone}}},
    };
    return cases;
}

template <typename FrontEnd>
class AnswerHandOffRules : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (front.open()); }
    void TearDown() override { front.close(); }

    void run (const Case& c)
    {
        SCOPED_TRACE (c.name);
        c.setUp();
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            SCOPED_TRACE ("step " + std::to_string (i + 1));
            perform (c.steps[i]);
        }
    }

    void perform (const Step& step)
    {
        Answer got{0xEE, 0xEE};
        switch (step.kind)
        {
            case Step::writeStart:
                return front.write (start());
            case Step::writeFinish:
                return front.write (finish());
            case Step::inject:
            {
                std::vector<unsigned char> report (64, 0);
                report[0] = step.code;
                report[1] = step.value;
                return klvsim::SimControl::injectInputReports (front.controller(), report);
            }
            case Step::unplug:
                ASSERT_TRUE (klvsim::SimControl::unplug (front.controller()));
                return;
            case Step::settle:
                return front.settle();
            case Step::letBusSend:
                return front.letBusSend();
            case Step::expect:
                ASSERT_EQ (front.wait (10000, got), Wait::answered);
                EXPECT_EQ (got.code, step.code);
                EXPECT_EQ (got.value, step.value);
                return;
            case Step::expectGone:
                EXPECT_EQ (front.wait (10000, got), Wait::deviceGone);
                EXPECT_EQ (got.code, 0) << "the answer of a device that went is cleared";
                return;
            case Step::expectNoneYet:
                EXPECT_EQ (front.wait (30, got), Wait::timedOut) << "answered " << (int) got.code;
                return;
        }
    }

    FrontEnd front;
};

TYPED_TEST_SUITE_P (AnswerHandOffRules);

// Each case on a bus of its own: the simulated controller starts afresh.
TYPED_TEST_P (AnswerHandOffRules, TheAnswerIsWhatArrivedAfterTheReportWasWritten)
{
    for (const auto& c : answerCases())
    {
        this->front.close();
        ASSERT_TRUE (this->front.open());
        this->run (c);
    }
}

TYPED_TEST_P (AnswerHandOffRules, AStopEndsAWaitWithAnAnswerUntakenAndEveryPauseAfter)
{
    this->front.write (start());
    this->front.settle();
    this->front.stop();

    Answer got;
    EXPECT_EQ (this->front.wait (-1, got), Wait::stopping);
    EXPECT_EQ (this->front.wait (-1, got), Wait::stopping);
    EXPECT_FALSE (this->front.pause (24 * 3600 * 1000));
    EXPECT_FALSE (this->front.pause (24 * 3600 * 1000));
}

TYPED_TEST_P (AnswerHandOffRules, AStopEndsAWaitThatHasNoLimit)
{
    klvsim::SimControl::setSilentAt (1);
    this->front.write (start());

    Answer got;
    EXPECT_EQ (this->front.waitWhileStopped (got), Wait::stopping);
}

REGISTER_TYPED_TEST_SUITE_P (AnswerHandOffRules, TheAnswerIsWhatArrivedAfterTheReportWasWritten,
                             AStopEndsAWaitWithAnAnswerUntakenAndEveryPauseAfter,
                             AStopEndsAWaitThatHasNoLimit);
} // namespace handofftest
