#pragma once

#include "device/HidCtrl.h"
#include "support/MessagePump.h"
#include "tools/simulator/SimControl.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using klvsim::SimControl;

// Records what the device link passes on, and the answer code and value of
// each input report, as the update controller would read them.
struct RecordingHandler : public HidHandler
{
    HidCtrl* link = nullptr;
    std::vector<std::string> calls;
    std::vector<std::array<int, 2>> answers;

    void deviceRemoved() override { calls.push_back ("removed"); }
    void deviceArrived() override { calls.push_back ("arrived"); }
    void inputReportReceived() override
    {
        calls.push_back ("input");
        answers.push_back ({link->getLastReport()[0], link->getLastReport()[1]});
    }
};

// A HidCtrl on the simulated bus, with the message loop run by the test.
class DeviceLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SimControl::reset();
        handler.link = &link;
    }

    void TearDown() override
    {
        link.close();
        pumpPending();
    }

    // Lets the bus say everything it has to say and the program hear it.
    void settle()
    {
        SimControl::waitUntilIdle();
        ASSERT_TRUE (pumpPending());
    }

    bool openLink (int modelIndex = 1) { return link.open (&handler, modelIndex); }

    // Writes one report and runs the message loop until its answer is in.
    std::array<int, 2> exchange (const std::vector<unsigned char>& report)
    {
        const auto before = handler.answers.size();
        EXPECT_TRUE (link.write (report.data(), (int) report.size()));
        if (!pumpUntil ([&] { return handler.answers.size() > before; }))
            return {-1, -1};
        return handler.answers.back();
    }

    RecordingHandler handler;
    HidCtrl link;
};
