#pragma once

// The update controller's screen number. Complete, Failed, and every state
// past SelectLanguage without a valid update file, are final.
enum UpdateState : int
{
    SelectLanguage = 0,
    NotConnected = 1,
    Ready = 2,
    Updating = 3,
    Complete = 4,
    Failed = 5
};

// The pending-state slot holds an UpdateState or this.
constexpr int noPendingState = -1;
