// The input queue both bridges keep for each device: what HID_Input hands
// out when the program falls behind its controller.
#include "platform/hidbridge/InputQueue.h"

#include <gtest/gtest.h>

using hidbridge::InputQueue;

TEST (InputQueue, AReaderThatFallsBehindLosesTheOldestReportsAndGetsTheRestInOrder)
{
    InputQueue queue;
    // Six more than the queue holds, so reports 0 to 5 are pushed out and the first one taken is
    // 6. The index travels in a single byte, so the comparison below holds only while the capacity
    // is at most 250.
    const int sent = (int) InputQueue::capacity + 6;
    for (int i = 0; i < sent; ++i)
        queue.push ({(unsigned char) i, 0xAA});

    unsigned char buffer[64] = {};
    for (int expected = 6; expected < sent; ++expected)
    {
        ASSERT_EQ (queue.take (buffer, sizeof (buffer)), 2) << expected;
        EXPECT_EQ (buffer[0], expected);
    }
    EXPECT_TRUE (queue.empty());
    EXPECT_EQ (queue.take (buffer, sizeof (buffer)), -1) << "nothing left to take";
}

TEST (InputQueue, AReportLongerThanTheBufferIsCutAndThenGone)
{
    InputQueue queue;
    queue.push ({1, 2, 3, 4, 5});
    queue.push ({9});

    unsigned char buffer[3] = {};
    // Three of the five bytes are copied and the whole report leaves the queue, so bytes 4 and 5
    // are lost.
    EXPECT_EQ (queue.take (buffer, sizeof (buffer)), 3);
    EXPECT_EQ (buffer[2], 3);
    EXPECT_EQ (queue.take (buffer, sizeof (buffer)), 1) << "the rest of the long report is not handed out";
    EXPECT_EQ (buffer[0], 9);
}
