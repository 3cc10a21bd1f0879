#include "controller/transfer/AnswerHandOff.h"

#include "controller/transfer/SilenceClock.h"

// ---- The receiving side ---------------------------------------------------

void AnswerHandOff::answersArrived (const std::vector<Answer>& answers)
{
    if (answers.empty())
        return;
    {
        const std::lock_guard<std::mutex> l (lock);
        keep (answers);
    }
    wakeWorker();
}

void AnswerHandOff::inputAnnounced()
{
    {
        const std::lock_guard<std::mutex> l (lock);
        announced = true;
    }
    wakeWorker();
}

void AnswerHandOff::deviceChanged()
{
    {
        const std::lock_guard<std::mutex> l (lock);
        deviceGone = true;
    }
    wakeWorker();
}

void AnswerHandOff::stop()
{
    {
        const std::lock_guard<std::mutex> l (lock);
        stopping = true;
    }
    wakeWorker();
}

bool AnswerHandOff::isStopping() const
{
    const std::lock_guard<std::mutex> l (lock);
    return stopping;
}

// ---- The worker -----------------------------------------------------------

void AnswerHandOff::beginTransfer()
{
    const std::lock_guard<std::mutex> l (lock);
    untaken.clear();
    announced = false;
    answerTakenSinceWrite = false; // so the first write drops what the library holds
}

void AnswerHandOff::beforeWrite (HeldInput& held)
{
    // The read that brought the last answer emptied the library: unless more
    // was announced since, only the first report and one after a wait that
    // took no answer find anything there. The announcement is cleared before
    // the library is: input queued meanwhile is then either dropped with it
    // or announced again, and its read finds nothing.
    bool libraryMayHoldInput = false;
    {
        const std::lock_guard<std::mutex> l (lock);
        libraryMayHoldInput = !answerTakenSinceWrite || announced;
        announced = false;
    }
    if (libraryMayHoldInput)
        held.drop();

    // After the library: what its dropping brought in goes too.
    const std::lock_guard<std::mutex> l (lock);
    untaken.clear();
    answerTakenSinceWrite = false;
}

AnswerHandOff::Wait AnswerHandOff::waitForAnswer (int timeoutMs, Answer& answer, HeldInput& held)
{
    SilenceClock silence (timeoutMs);
    std::unique_lock<std::mutex> l (lock);
    for (;;)
    {
        if (stopping)
            return Wait::stopping;

        // Even when the wait ran out: what arrived meanwhile is the answer.
        if (!untaken.empty())
        {
            answer = untaken.front();
            untaken.pop_front();
            answerTakenSinceWrite = true;
            return Wait::answered;
        }
        if (announced)
        {
            announced = false;
            l.unlock();
            std::vector<Answer> read;
            held.read (read);
            l.lock();
            keep (read);
            continue;
        }
        if (deviceGone)
        {
            answer = {};
            return Wait::deviceGone;
        }
        if (silence.expired())
            return Wait::timedOut;

        changed.wait_for (l, std::chrono::milliseconds (silence.startWait()),
                          [this] { return workerHasNews(); });
        silence.endWait();
    }
}

AnswerHandOff::Wait AnswerHandOff::waitForDeviceChange (std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> l (lock);
    changed.wait_until (l, deadline, [this] { return stopping || deviceGone; });
    return stopping ? Wait::stopping : deviceGone ? Wait::deviceGone : Wait::timedOut;
}

bool AnswerHandOff::pause (int milliseconds)
{
    std::unique_lock<std::mutex> l (lock);
    changed.wait_for (l, std::chrono::milliseconds (milliseconds), [this] { return stopping; });
    return !stopping;
}

// ---- Helpers --------------------------------------------------------------

void AnswerHandOff::keep (const std::vector<Answer>& answers)
{
    // Queued, not overwritten: a late copy of an earlier answer that comes
    // right ahead of the answer must not take its place.
    for (const auto& a : answers)
    {
        if (untaken.size() == maxUntaken)
            untaken.pop_front();
        untaken.push_back (a);
    }
}

bool AnswerHandOff::workerHasNews() const
{
    return stopping || !untaken.empty() || announced || deviceGone;
}

void AnswerHandOff::wakeWorker()
{
    // After the lock is let go: the worker wakes to a lock it can take.
    changed.notify_all();
}
