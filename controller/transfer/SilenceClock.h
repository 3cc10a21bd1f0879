#pragma once

#include <chrono>

// Measures how long the controller has been silent, for a wait with a time
// limit that is made of short waits. Only the time in which the program
// itself could have seen an answer counts: a short wait that took far longer
// than it asked for (the process was stopped with SIGSTOP or Ctrl-Z, or the
// machine slept) counts as what it asked for and a little slack, so a
// program that resumes takes the answer that waits for it instead of calling
// the controller silent. AnswerHandOff's waits for an answer run on it.
// Belongs to the one thread that waits.
class SilenceClock
{
public:
    // limitMs < 0: no limit.
    explicit SilenceClock (int limitMs);

    // Starts a short wait: how long it may take (0 once the limit is reached).
    int startWait();
    // Ends it, whatever ended it: counts its time.
    void endWait();

    bool expired() const;

    static constexpr int stepMs = 200;  // the longest short wait
    static constexpr int slackMs = 100; // what a busy machine may add to one

private:
    using Clock = std::chrono::steady_clock;

    const int limit;
    int countedMs = 0;
    int askedMs = 0;
    Clock::time_point started;
};
