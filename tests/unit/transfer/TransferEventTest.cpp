// How a transfer ended, in the words klvupd's JSON events, lines and log
// write (docs/klvupd-json.md): scripts match on them, so they stay.

#include "controller/transfer/TransferEvent.h"

#include <gtest/gtest.h>

#include <string>

TEST (TransferEvent, EachOutcomeHasTheWordScriptsRead)
{
    struct Case
    {
        TransferOutcome outcome;
        std::string word;
    };
    for (const auto& c :
         {Case{TransferOutcome::success, "completed"}, Case{TransferOutcome::failure, "failed"},
          Case{TransferOutcome::aborted, "interrupted"}})
    {
        SCOPED_TRACE (c.word);
        EXPECT_EQ (outcomeName (c.outcome), c.word);
    }
}
