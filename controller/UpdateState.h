#pragma once

// The update controller's screen state. Complete, Failed, and every state
// past SelectLanguage without a valid update file, are final.
enum class UpdateState
{
    SelectLanguage,
    NotConnected,
    Ready,
    Updating,
    Complete,
    Failed
};
